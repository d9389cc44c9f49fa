#include "platform/net/signin_callback.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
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

// The right callback taken from a wait's result and answered: the page that the browser read.
std::string answered_page(std::expected<std::optional<CallbackConnection>, PlatformError> got,
                          int browser) {
  if (!got || !*got) {
    ADD_FAILURE() << "the browser's callback was not taken";
    return {};
  }
  EXPECT_EQ((*got)->query(), "code=c&state=right");
  answer_sign_in_browser(std::move(**got), true, core::Language::En);
  got->reset();
  return read_all(browser);
}

TEST_F(CallbackServerTest, AnotherAttemptsStateGets400AndTheWaitGoesOn) {
  const int wrong = connect_to(listener->port());
  send_text(wrong, good("other"));
  const int right = connect_to(listener->port());
  send_text(right, good("right"));
  const std::string page = answered_page(serve(10s), right);
  EXPECT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\n"));
  EXPECT_NE(page.find("Content-Security-Policy: default-src 'none'; style-src"), std::string::npos);
  // The wrong state was taken first when it was read first; either way it got a 400.
  ::shutdown(wrong, SHUT_WR);
  const std::string refused = read_all(wrong);
  EXPECT_TRUE(refused.empty() || refused.starts_with("HTTP/1.1 400 Bad Request\r\n"));
  ::close(wrong);
  ::close(right);
}

// Without a way to let connections go, idle ones would hold the table for good: the browser gets in
// only because each waiting connection makes the oldest unfinished one go. The flood stays within
// the listener's queue so that the kernel takes every connection at once.
TEST_F(CallbackServerTest, AFloodOfIdleConnectionsLetsTheBrowserIn) {
  limits.read_deadline = 10min;
  std::vector<int> idle;
  for (int i = 0; i < 120; ++i)
    idle.push_back(connect_to(listener->port()));
  const int browser = connect_to(listener->port());
  send_text(browser, good("right"));
  EXPECT_TRUE(answered_page(serve(60s), browser).starts_with("HTTP/1.1 200 OK\r\n"));
  // One let go per connection let in, oldest first, each without an answer; the newest still
  // hold their places.
  EXPECT_EQ(read_all(idle.front()), "");
  char byte = 0;
  const ssize_t newest = ::recv(idle.back(), &byte, 1, MSG_DONTWAIT);
  const int newest_error = errno;
  EXPECT_EQ(newest, -1);
  EXPECT_EQ(newest_error, EAGAIN);
  for (int fd : idle)
    ::close(fd);
  ::close(browser);
}

// Clients that send the start of a request and then nothing more, and come back as soon as they
// are let go, on a thread of their own while the server waits.
class SlowFlood {
 public:
  SlowFlood(std::uint16_t port, int clients) : port_(port) {
    EXPECT_EQ(::pipe(quit_), 0);
    for (int i = 0; i < clients; ++i)
      fds_.push_back(start_one());
    thread_ = std::thread([this] { run(); });
  }
  SlowFlood(const SlowFlood&) = delete;
  SlowFlood& operator=(const SlowFlood&) = delete;
  ~SlowFlood() {
    ::close(quit_[1]);
    thread_.join();
    ::close(quit_[0]);
    for (int fd : fds_)
      ::close(fd);
  }

 private:
  int start_one() const {
    const int fd = connect_to(port_);
    send_text(fd, "GET /callback?state=right HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                      "\r\nX-Slow: ");
    return fd;
  }
  void run() {
    for (;;) {
      std::vector<pollfd> watched{{quit_[0], POLLIN, 0}};
      for (int fd : fds_)
        watched.push_back({fd, POLLIN, 0});
      if (::poll(watched.data(), watched.size(), -1) < 0)
        continue;
      if (watched[0].revents != 0)
        return;
      for (std::size_t i = 1; i < watched.size(); ++i) {
        if (watched[i].revents == 0)
          continue;
        ::close(fds_[i - 1]);
        fds_[i - 1] = start_one();
      }
    }
  }
  std::uint16_t port_;
  int quit_[2] = {-1, -1};
  std::vector<int> fds_;
  std::thread thread_;
};

TEST_F(CallbackServerTest, SlowClientsThatComeBackLetTheBrowserIn) {
  limits.read_deadline = 10min;
  auto waiting = std::async(std::launch::async, [this] { return serve(60s); });
  const SlowFlood flood(listener->port(), 40);
  const int browser = connect_to(listener->port());
  send_text(browser, good("right"));
  EXPECT_TRUE(answered_page(waiting.get(), browser).starts_with("HTTP/1.1 200 OK\r\n"));
  ::close(browser);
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
