#include "platform/net/signin_callback.h"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include <future>
#include <thread>

#include "platform/net/callback_socket.h"
#include "tests/support/sockets.h"

namespace kovra::platform {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kPort = 5123;

using Client = asio::ip::tcp::socket;

asio::io_context& clients() {
  static asio::io_context context;
  return context;
}

std::string read_all(Client& client) {
  std::string out;
  asio::error_code ended;
  (void)asio::read(client, asio::dynamic_buffer(out), ended);
  return out;
}

// What the client reads up to the connection's end; none when the end does not come within the
// limit (the server still holds the connection).
std::optional<std::string> read_to_end_within(Client& client, std::chrono::milliseconds limit) {
  test::start_sockets();
  std::string out;
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd readable{static_cast<test::SocketHandle>(client.native_handle()), POLLIN, 0};
    if (left.count() <= 0 || test::poll_sockets(&readable, 1, static_cast<int>(left.count())) <= 0)
      return std::nullopt;
    char chunk[4096];
    asio::error_code ended;
    const std::size_t got = client.read_some(asio::buffer(chunk), ended);
    if (ended)
      return out;
    out.append(chunk, got);
  }
}

Client connect_to(std::uint16_t port) {
  Client client(clients());
  asio::error_code error;
  client.connect({asio::ip::address_v4::loopback(), port}, error);
  EXPECT_FALSE(error) << error.message();
  return client;
}

void send_text(Client& client, const std::string& text) {
  asio::error_code error;
  EXPECT_EQ(asio::write(client, asio::buffer(text), error), text.size()) << error.message();
}

// The server's end of a new loopback connection, taken from the listener.
SocketHandle accept_one(const LoopbackListener& listener) {
  for (;;) {
    auto accepted = accept_connection(listener, std::chrono::milliseconds(100));
    if (!accepted) {
      ADD_FAILURE() << accepted.error().describe();
      return kNoSocket;
    }
    if (*accepted)
      return **accepted;
  }
}

struct Exchange {
  std::optional<std::string> query;  // handed over
  std::string answer;                // what the client read back
};

// The request's bytes through a loopback connection: the server end is read, the answer collected.
Exchange exchange_bytes(std::string_view bytes, const CallbackLimits& limits = {}) {
  auto listener = bind_loopback_listener();
  EXPECT_TRUE(listener);
  if (!listener)
    return {};
  Client client = connect_to(listener->port());
  const SocketHandle server = accept_one(*listener);
  send_text(client, std::string(bytes));
  Exchange out;
  if (auto connection = read_callback_request(server, kPort, limits))
    out.query = connection->query();
  client.shutdown(Client::shutdown_send);
  out.answer = read_all(client);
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

// Letting a connection go holds from its accept on, also when it comes before its reader has
// started: the reader gets what had come, then the end, instead of waiting for more (the wait
// lets the oldest connection go while its thread may still be starting).
TEST(CallbackSocketTest, AConnectionLetGoBeforeItsReaderStartsEndsAfterWhatCame) {
  auto listener = bind_loopback_listener();
  ASSERT_TRUE(listener);
  Client client = connect_to(listener->port());
  const SocketHandle server = accept_one(*listener);
  send_text(client, "GET /callback?state=s HTTP/1.1\r\nX-Slow: ");
  test::start_sockets();
  pollfd arrived{static_cast<test::SocketHandle>(server), POLLIN, 0};
  ASSERT_EQ(test::poll_sockets(&arrived, 1, 10'000), 1);

  stop_receiving(server);
  CallbackLimits limits;
  limits.receive_timeout = 50ms;
  ASSERT_TRUE(start_receiving(server, limits));
  std::string read;
  std::optional<std::size_t> got;
  char chunk[1024];
  while ((got = receive_some(server, chunk, limits)) && *got > 0)
    read.append(chunk, *got);
  EXPECT_EQ(read, "GET /callback?state=s HTTP/1.1\r\nX-Slow: ");
  EXPECT_EQ(got, std::optional<std::size_t>(0)) << "the reader waited for more";
  end_receiving(server);
  close_socket(server);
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
                          Client& browser) {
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
  Client wrong = connect_to(listener->port());
  send_text(wrong, good("other"));
  Client right = connect_to(listener->port());
  send_text(right, good("right"));
  const std::string page = answered_page(serve(10s), right);
  EXPECT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\n"));
  EXPECT_NE(page.find("Content-Security-Policy: default-src 'none'; style-src"), std::string::npos);
  // The wrong state was taken first when it was read first; either way it got a 400.
  wrong.shutdown(Client::shutdown_send);
  const std::string refused = read_all(wrong);
  EXPECT_TRUE(refused.empty() || refused.starts_with("HTTP/1.1 400 Bad Request\r\n"));
}

// Without a way to let connections go, idle ones would hold the table for good: the browser gets in
// only because each waiting connection makes the oldest unfinished one go. The flood stays within
// the listener's queue so that the kernel takes every connection at once.
TEST_F(CallbackServerTest, AFloodOfIdleConnectionsLetsTheBrowserIn) {
  limits.read_deadline = 10min;
  std::vector<Client> idle;
  for (int i = 0; i < 120; ++i)
    idle.push_back(connect_to(listener->port()));
  Client browser = connect_to(listener->port());
  send_text(browser, good("right"));
  // Without a connection let go the browser never gets in: the test ends at the wait's limit,
  // and never waits on the connections the server still holds.
  ASSERT_TRUE(answered_page(serve(60s), browser).starts_with("HTTP/1.1 200 OK\r\n"));
  // One let go per connection let in, oldest first, each without an answer; the newest still
  // hold their places.
  EXPECT_EQ(read_to_end_within(idle.front(), 30s), std::optional<std::string>(""));
  char byte = 0;
  asio::error_code newest;
  idle.back().non_blocking(true);
  EXPECT_EQ(idle.back().read_some(asio::buffer(&byte, 1), newest), 0U);
  EXPECT_EQ(newest, asio::error::would_block) << newest.message();
}

// Clients that send the start of a request and then nothing more, and come back as soon as they
// are let go, on a thread of their own while the server waits.
class SlowFlood {
 public:
  SlowFlood(std::uint16_t port, int clients) : port_(port) {
    for (int i = 0; i < clients; ++i) {
      clients_.push_back(std::make_unique<Client>(context_));
      start_one(*clients_.back());
    }
    thread_ = std::thread([this] { context_.run(); });
  }
  SlowFlood(const SlowFlood&) = delete;
  SlowFlood& operator=(const SlowFlood&) = delete;
  ~SlowFlood() {
    context_.stop();
    thread_.join();
  }

 private:
  // Connects, sends the start of a request and, once the server lets it go, starts over.
  void start_one(Client& client) {
    asio::error_code error;
    client.connect({asio::ip::address_v4::loopback(), port_}, error);
    EXPECT_FALSE(error) << error.message();
    send_text(client, "GET /callback?state=right HTTP/1.1\r\nHost: 127.0.0.1:" +
                          std::to_string(port_) + "\r\nX-Slow: ");
    client.async_wait(Client::wait_read, [this, &client](const asio::error_code& waited) {
      if (waited == asio::error::operation_aborted)
        return;
      asio::error_code ignored;
      client.close(ignored);
      start_one(client);
    });
  }
  std::uint16_t port_;
  asio::io_context context_;
  std::vector<std::unique_ptr<Client>> clients_;
  std::thread thread_;
};

TEST_F(CallbackServerTest, SlowClientsThatComeBackLetTheBrowserIn) {
  limits.read_deadline = 10min;
  auto waiting = std::async(std::launch::async, [this] { return serve(60s); });
  const SlowFlood flood(listener->port(), 40);
  Client browser = connect_to(listener->port());
  send_text(browser, good("right"));
  EXPECT_TRUE(answered_page(waiting.get(), browser).starts_with("HTTP/1.1 200 OK\r\n"));
}

TEST_F(CallbackServerTest, StopFlagEndsTheWaitWithNothing) {
  stop->store(true);
  auto at_once = serve(10s);
  ASSERT_TRUE(at_once);
  EXPECT_FALSE(*at_once);

  stop->store(false);
  auto waiting = std::async(std::launch::async, [this] { return serve(60s); });
  const Client silent = connect_to(listener->port());
  stop->store(true);
  auto got = waiting.get();
  ASSERT_TRUE(got);
  EXPECT_FALSE(*got);
}

TEST(CallbackJudgeTest, HostLineNamesThePortExactly) {
  EXPECT_EQ(judge_callback_request("GET /callback?a HTTP/1.1\r\nHost: 127.0.0.1:51230", kPort),
            CallbackRequest{400});
  EXPECT_EQ(judge_callback_request("GET /callback?a HTTP/1.1\r\nHOST:127.0.0.1:5123", kPort),
            CallbackRequest{std::string("a")});
}

}  // namespace
}  // namespace kovra::platform
