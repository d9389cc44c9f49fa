#include "runtime/async/call_line.h"

#include "runtime/async/waits.h"
#include "tests/support/manual_runtime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kovra::runtime::async {
namespace {

using namespace std::chrono_literals;
using test::ManualRuntime;

// Waits for the place's turn, notes the name, and lets the place go.
asio::awaitable<bool> take_turn(CallLine::Place place, std::vector<std::string>* order,
                                std::string name) {
  auto waiting = place.turn();
  const bool turn = co_await std::move(waiting);
  order->push_back(turn ? name : name + " gave up");
  co_return turn;
}

// Places taken a, b, c; their tasks start in the reverse order and each one still waits for the
// places before it.
TEST(CallLine, TurnsComeInTheOrderThePlacesWereTaken) {
  ManualRuntime rt;
  const CallLine line;
  auto a = line.join();
  auto b = line.join();
  auto c = line.join();
  std::vector<std::string> order;
  auto third = rt.start(take_turn(std::move(c), &order, "c"));
  rt.drain();
  auto second = rt.start(take_turn(std::move(b), &order, "b"));
  rt.drain();
  EXPECT_TRUE(order.empty());
  auto first = rt.start(take_turn(std::move(a), &order, "a"));
  rt.drain();
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(first->done() && second->done() && third->done());
  // A place taken afterwards finds the line empty.
  auto later = rt.start(take_turn(line.join(), &order, "d"));
  rt.drain();
  EXPECT_TRUE(later->done());
}

// A place that goes before its turn, its task dropped or ended early, holds nobody up; the places
// behind it keep their order.
TEST(CallLine, APlaceThatGoesBeforeItsTurnHoldsNobodyUp) {
  ManualRuntime rt;
  const CallLine line;
  auto a = line.join();
  auto b = line.join();
  auto c = line.join();
  auto d = line.join();
  std::vector<std::string> order;
  auto last = rt.start(take_turn(std::move(d), &order, "d"));
  rt.drain();
  {
    const CallLine::Place gone = std::move(b);
  }
  {
    const CallLine::Place gone = std::move(c);
  }
  EXPECT_TRUE(order.empty());
  auto first = rt.start(take_turn(std::move(a), &order, "a"));
  rt.drain();
  EXPECT_EQ(order, (std::vector<std::string>{"a", "d"}));
  EXPECT_TRUE(last->done());
}

// A wait for a turn that is cancelled (a race it lost) leaves at once; its place still holds the
// places behind it until it goes.
TEST(CallLine, ACancelledWaitLeavesAndItsPlaceStillCounts) {
  ManualRuntime rt;
  const CallLine line;
  auto a = line.join();
  auto b = line.join();
  auto c = line.join();
  const CancelSignal cancel;
  auto quitter = rt.start(run_or_cancel(rt.clock, cancel, 2s, b.turn()));
  std::vector<std::string> order;
  auto after = rt.start(take_turn(std::move(c), &order, "c"));
  rt.advance(2s);
  ASSERT_TRUE(quitter->done());
  EXPECT_EQ(quitter->value->kind(), Raced<bool>::Kind::TimedOut);
  {
    const CallLine::Place gone = std::move(a);
  }
  rt.drain();
  EXPECT_TRUE(order.empty()) << "b's place was not let go yet";
  {
    const CallLine::Place gone = std::move(b);
  }
  rt.drain();
  EXPECT_EQ(order, (std::vector<std::string>{"c"}));
}

TEST(CallLine, NoPlaceMeansNowAndLinesOfOtherKindsDoNotWaitForEachOther) {
  ManualRuntime rt;
  CallLines lines;
  auto held = lines.join("set_language");
  std::vector<std::string> order;
  auto none = rt.start(take_turn(CallLine::Place{}, &order, "none"));
  auto other = rt.start(take_turn(lines.join("set_profile_name"), &order, "other kind"));
  auto same = rt.start(take_turn(lines.join("set_language"), &order, "same kind"));
  rt.drain();
  EXPECT_EQ(order, (std::vector<std::string>{"none", "other kind"}));
  {
    const CallLine::Place gone = std::move(held);
  }
  rt.drain();
  EXPECT_EQ(order, (std::vector<std::string>{"none", "other kind", "same kind"}));
  EXPECT_TRUE(none->done() && other->done() && same->done());
}

}  // namespace
}  // namespace kovra::runtime::async
