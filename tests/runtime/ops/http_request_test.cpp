#include "runtime/ops/http_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include "tests/support/https_fake.h"

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using platform::HttpAnswer;
using platform::HttpCancelled;
using platform::HttpOutcome;
using platform::HttpRequest;

// A real network peer on loopback, so the request runs on a real thread and io context.
class RuntimeHttpRequestTest : public ::testing::Test {
 protected:
  test::TestCa ca;
  test::HttpsFake fake{ca};
  std::shared_ptr<platform::HttpClient> client = [this] {
    platform::HttpClientOptions options;
    options.extra_ca_pem = {ca.pem()};
    return *platform::build_http_client(options);
  }();
  async::CancelSignal cancel;
  asio::io_context io;

  HttpRequest get(const std::string& path) {
    return HttpRequest{fake.url(path), false, {}, {}, 1 << 20};
  }

  HttpOutcome run(HttpRequest request) {
    std::optional<HttpOutcome> outcome;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
          outcome = co_await http_request(client, std::move(request), cancel);
        },
        asio::detached);
    io.run();
    return outcome.value();
  }
};

TEST_F(RuntimeHttpRequestTest, AnswerComesBack) {
  fake.set_reply("/news", test::FakeReply{}.with_body("[1]"));
  const HttpOutcome outcome = run(get("/news"));
  ASSERT_TRUE(std::holds_alternative<HttpAnswer>(outcome));
  EXPECT_EQ(std::get<HttpAnswer>(outcome).status, 200);
  EXPECT_EQ(std::get<HttpAnswer>(outcome).body, "[1]");
}

TEST_F(RuntimeHttpRequestTest, RaisingTheSignalInFlightCancelsTheRequest) {
  fake.set_reply("/stall", test::FakeReply{}.with_stall());
  std::thread raiser([&] {
    ASSERT_TRUE(fake.wait_for_requests(1));
    cancel.raise();
  });
  const HttpOutcome outcome = run(get("/stall"));
  raiser.join();
  EXPECT_TRUE(std::holds_alternative<HttpCancelled>(outcome));
}

TEST_F(RuntimeHttpRequestTest, SignalAlreadyRaisedSendsNothing) {
  cancel.raise();
  EXPECT_TRUE(std::holds_alternative<HttpCancelled>(run(get("/news"))));
  EXPECT_TRUE(fake.requests().empty());
}

// A deadline that wins an enclosing race ends the wait at once; the request is stopped with it
// rather than left to its own time-out.
TEST_F(RuntimeHttpRequestTest, WaiterThatGivesUpEndsTheRaceAtOnce) {
  using namespace asio::experimental::awaitable_operators;
  fake.set_reply("/stall", test::FakeReply{}.with_stall());
  std::optional<bool> deadline_won;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        asio::steady_timer deadline(io, 200ms);
        auto request = http_request(client, get("/stall"), cancel);
        auto timer = deadline.async_wait(asio::use_awaitable);
        auto result = co_await (std::move(request) || std::move(timer));
        deadline_won = std::holds_alternative<std::monostate>(result);  // the timer's branch
      },
      asio::detached);
  io.run();
  ASSERT_TRUE(deadline_won.has_value());
  EXPECT_TRUE(*deadline_won);
  EXPECT_EQ(fake.requests().size(), 1u);
}

}  // namespace
}  // namespace kovra::runtime
