#include "runtime/ops/http_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/io_context.hpp>
#include <asio/use_awaitable.hpp>

#include "runtime/async/latch.h"
#include "tests/support/https_fake.h"

namespace kovra::runtime {
namespace {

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

// A branch that wins an enclosing race (a deadline, say) ends the wait at once; the request is
// stopped with it rather than left to its own time-out. The winning branch is the request's arrival
// at the peer, not a time budget, so a slow machine changes nothing: the peer never answers, and
// run() returns only because the race did not wait for the request.
TEST_F(RuntimeHttpRequestTest, WaiterThatGivesUpEndsTheRaceAtOnce) {
  using namespace asio::experimental::awaitable_operators;
  fake.set_reply("/stall", test::FakeReply{}.with_stall());
  async::Latch arrived;
  std::thread watcher([&] {
    EXPECT_TRUE(fake.wait_for_requests(1));
    arrived.set();
  });
  std::optional<bool> other_branch_won;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        auto request = http_request(client, get("/stall"), cancel);
        auto gives_up = arrived.wait();
        auto result = co_await (std::move(request) || std::move(gives_up));
        other_branch_won = std::holds_alternative<std::monostate>(result);  // the latch's branch
      },
      asio::detached);
  io.run();
  watcher.join();
  ASSERT_TRUE(other_branch_won.has_value());
  EXPECT_TRUE(*other_branch_won);
  EXPECT_EQ(fake.requests().size(), 1u);
}

}  // namespace
}  // namespace kovra::runtime
