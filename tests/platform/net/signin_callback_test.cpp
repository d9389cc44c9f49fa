#include "platform/net/signin_callback.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

namespace kovra::platform {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kPort = 5123;

std::string read_all(int fd) {
  std::string out;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0)
      return out;
    out.append(buffer, static_cast<std::size_t>(got));
  }
}

struct Exchange {
  std::optional<std::string> query;  // handed over
  std::string answer;                // what the client read back
};

// The request's bytes through a socket pair: the server end is read, the answer collected.
Exchange exchange_bytes(std::string_view bytes, const CallbackLimits& limits = {}) {
  int pair[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_EQ(::send(pair[0], bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  Exchange out;
  if (auto connection = read_callback_request(pair[1], kPort, limits))
    out.query = connection->query();
  ::shutdown(pair[0], SHUT_WR);
  out.answer = read_all(pair[0]);
  ::close(pair[0]);
  return out;
}

std::string request(std::string_view line, std::string_view host_lines) {
  return std::string(line) + "\r\n" + std::string(host_lines) + "Accept: */*\r\n\r\n";
}

TEST(CallbackRequestTest, RawRequestsAndTheirAnswers) {
  const std::string host = "Host: 127.0.0.1:5123\r\n";
  struct Case {
    std::string bytes;
    std::optional<std::string> query;
    std::string_view status;  // empty: no answer
  };
  const Case cases[] = {
      {request("GET /callback?code=c&state=s HTTP/1.1", host), "code=c&state=s", ""},
      {request("GET /callback?code=c&state=s HTTP/1.1", "host:   127.0.0.1:5123  \r\n"),
       "code=c&state=s", ""},
      {request("GET /callback HTTP/1.0", host), "", ""},
      {request("GET /callback?state=s HTTP/1.1", "Host: localhost:5123\r\n"), std::nullopt,
       "400 Bad Request"},
      {request("GET /callback?state=s HTTP/1.1", host + host), std::nullopt, "400 Bad Request"},
      {request("GET /callback?state=s HTTP/1.1", ""), std::nullopt, "400 Bad Request"},
      {request("GET /callback?state=s HTTP/1.1", "Hosts: 127.0.0.1:5123\r\n"), std::nullopt,
       "400 Bad Request"},
      {request("POST /callback?state=s HTTP/1.1", host), std::nullopt, "405 Method Not Allowed"},
      {request("GET /other HTTP/1.1", host), std::nullopt, "404 Not Found"},
      {request("GET /callbackx HTTP/1.1", host), std::nullopt, "404 Not Found"},
      {request("GET /callback HTTP/1.1 extra", host), std::nullopt, "400 Bad Request"},
      {request("GET /callback HTTP/2", host), std::nullopt, "400 Bad Request"},
      {request("GET  /callback HTTP/1.1", host), std::nullopt, "400 Bad Request"},
      {"GET /callback HTTP/1.1\r\nHost: 127.0.0.1:5123\r\n\xFF\r\n\r\n", std::nullopt, ""},
      {"GET /callback HTTP/1.1\r\nHost: 127.0.0.1:5123\r\n", std::nullopt, ""},  // cut off
      {"GET /callback HTTP/1.1\r\nX: " + std::string(9000, 'a'), std::nullopt, ""},
  };
  for (const Case& c : cases) {
    CallbackLimits quick;
    quick.read_deadline = 200ms;
    const Exchange got = exchange_bytes(c.bytes, quick);
    EXPECT_EQ(got.query, c.query) << c.bytes.substr(0, 60);
    if (c.status.empty()) {
      EXPECT_EQ(got.answer, "") << c.bytes.substr(0, 60);
    } else {
      EXPECT_TRUE(got.answer.starts_with("HTTP/1.1 " + std::string(c.status) + "\r\n"))
          << got.answer;
      EXPECT_NE(got.answer.find("Content-Length: 0\r\n"), std::string::npos);
      EXPECT_NE(got.answer.find("Content-Security-Policy: default-src 'none'\r\n"),
                std::string::npos);
      EXPECT_TRUE(got.answer.ends_with("Connection: close\r\n\r\n"));
    }
  }
}

TEST(CallbackRequestTest, SilentAndBareLineFeedClientsAreClosedAtTheDeadline) {
  CallbackLimits quick;
  quick.read_deadline = 50ms;
  quick.receive_timeout = 10ms;
  EXPECT_EQ(exchange_bytes("", quick).answer, "");
  EXPECT_EQ(exchange_bytes("GET /callback HTTP/1.1\nHost: 127.0.0.1:5123\n\n", quick).answer, "");
}

int connect_to(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  return fd;
}

void send_text(int fd, const std::string& text) {
  EXPECT_EQ(::send(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
}

class CallbackServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto bound = bind_loopback_listener();
    ASSERT_TRUE(bound);
    EXPECT_GE(bound->port(), 1024);
    listener.emplace(std::move(*bound));
  }
  std::string good(std::string_view state) const {
    return "GET /callback?code=c&state=" + std::string(state) +
           " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(listener->port()) + "\r\n\r\n";
  }
  auto serve(std::chrono::milliseconds within) {
    return serve_sign_in_callback(
        *listener, std::chrono::steady_clock::now() + within, stop,
        [](std::string_view query) { return query.ends_with("state=right"); }, limits);
  }
  std::optional<LoopbackListener> listener;
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  CallbackLimits limits;
};

TEST_F(CallbackServerTest, AnotherAttemptsStateGets400AndTheWaitGoesOn) {
  const int wrong = connect_to(listener->port());
  send_text(wrong, good("other"));
  const int right = connect_to(listener->port());
  send_text(right, good("right"));
  auto got = serve(10s);
  ASSERT_TRUE(got && *got);
  EXPECT_EQ((*got)->query(), "code=c&state=right");
  answer_sign_in_browser(std::move(**got), true, core::Language::En);
  got->reset();
  const std::string page = read_all(right);
  EXPECT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\n"));
  EXPECT_NE(page.find("Content-Security-Policy: default-src 'none'; style-src"), std::string::npos);
  // The wrong state was taken first when it was read first; either way it got a 400.
  ::shutdown(wrong, SHUT_WR);
  const std::string refused = read_all(wrong);
  EXPECT_TRUE(refused.empty() || refused.starts_with("HTTP/1.1 400 Bad Request\r\n"));
  ::close(wrong);
  ::close(right);
}

TEST_F(CallbackServerTest, SixteenIdleConnectionsHoldBackTheSeventeenth) {
  limits.read_deadline = 30s;
  std::vector<int> idle;
  for (int i = 0; i < 16; ++i)
    idle.push_back(connect_to(listener->port()));
  const int late = connect_to(listener->port());
  send_text(late, good("right"));
  auto first = serve(400ms);
  ASSERT_TRUE(first);
  EXPECT_FALSE(*first);
  for (int fd : idle)
    ::close(fd);
  auto second = serve(10s);
  ASSERT_TRUE(second && *second);
  EXPECT_EQ((*second)->query(), "code=c&state=right");
  ::close(late);
}

TEST_F(CallbackServerTest, StopFlagEndsTheWaitWithNothing) {
  stop->store(true);
  auto at_once = serve(10s);
  ASSERT_TRUE(at_once);
  EXPECT_FALSE(*at_once);

  stop->store(false);
  auto waiting = std::async(std::launch::async, [this] { return serve(60s); });
  const int silent = connect_to(listener->port());
  stop->store(true);
  auto got = waiting.get();
  ASSERT_TRUE(got);
  EXPECT_FALSE(*got);
  ::close(silent);
}

TEST(CallbackJudgeTest, HostLineNamesThePortExactly) {
  EXPECT_EQ(judge_callback_request("GET /callback?a HTTP/1.1\r\nHost: 127.0.0.1:51230", kPort),
            CallbackRequest{400});
  EXPECT_EQ(judge_callback_request("GET /callback?a HTTP/1.1\r\nHOST:127.0.0.1:5123", kPort),
            CallbackRequest{std::string("a")});
}

}  // namespace
}  // namespace kovra::platform
