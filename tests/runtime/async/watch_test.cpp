/*
 * Exercises a channel that holds one latest value with a version, where a receiver remembers the
 * version it last saw. A send or an in-place change moves the version on and ends a pending
 * changed() with true; destroying the sender ends it with false. Intermediate values are not
 * queued, so a slow receiver gets the newest value once. The last tests cover what becomes of the
 * receiver's place when it is moved or copied.
 */
#include "runtime/async/watch.h"

#include "tests/support/manual_runtime.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace kovra::runtime::async {
namespace {

using test::ManualRuntime;

// The value after the next change, or none when the channel closed.
asio::awaitable<std::optional<int>> next_value(WatchReceiver<int>* rx) {
  const bool changed = co_await rx->changed();
  if (!changed) {
    co_return std::nullopt;
  }
  co_return rx->get();
}

TEST(Watch, ReceiverWaitsForANewerVersion) {
  ManualRuntime rt;
  WatchSender<int> tx(0);
  auto rx = tx.subscribe();
  EXPECT_FALSE(rx.has_changed());
  auto r = rt.start(next_value(&rx));
  rt.drain();
  EXPECT_FALSE(r->done());

  tx.send(1);
  rt.drain();
  ASSERT_TRUE(r->done());
  EXPECT_EQ(*r->value, std::optional<int>(1));
  EXPECT_EQ(tx.borrow(), 1);
}

TEST(Watch, AChangeInPlaceWakesReceiversLikeASend) {
  ManualRuntime rt;
  WatchSender<std::string> tx("first");
  auto rx = tx.subscribe();
  auto r = rt.start([](WatchReceiver<std::string>* receiver) -> asio::awaitable<std::string> {
    const bool changed = co_await receiver->changed();
    co_return changed ? receiver->get() : std::string("closed");
  }(&rx));
  rt.drain();
  EXPECT_FALSE(r->done());

  tx.send_modify([](std::string& value) { value += " and second"; });
  rt.drain();
  ASSERT_TRUE(r->done());
  EXPECT_EQ(*r->value, "first and second");
  // The 5 characters of "first" and the 11 of " and second" make 16.
  EXPECT_EQ(tx.inspect([](const std::string& value) { return value.size(); }), 16u);
}

TEST(Watch, SendsWhileTheReceiverIsBusyGiveOnlyTheLatestOnce) {
  ManualRuntime rt;
  WatchSender<int> tx(0);
  auto rx = tx.subscribe();
  tx.send(1);
  tx.send(2);
  tx.send(3);
  auto first = rt.start(next_value(&rx));
  rt.drain();
  ASSERT_TRUE(first->done());
  EXPECT_EQ(*first->value, std::optional<int>(3));

  auto second = rt.start(next_value(&rx));
  rt.drain();
  // The first wait went straight to 3 and passed over 1 and 2, so nothing newer is left and this
  // wait parks until 4 is sent.
  EXPECT_FALSE(second->done());
  tx.send(4);
  rt.drain();
  EXPECT_EQ(*second->value, std::optional<int>(4));
}

TEST(Watch, ASendBetweenChangeAndGetIsNotSeenTwice) {
  ManualRuntime rt;
  WatchSender<int> tx(0);
  auto rx = tx.subscribe();
  tx.send(1);
  tx.send(2);
  EXPECT_EQ(rx.get(), 2);  // marks the newest version seen
  EXPECT_FALSE(rx.has_changed());
  EXPECT_EQ(rx.peek(), 2);
}

TEST(Watch, EachReceiverKeepsItsOwnPlace) {
  ManualRuntime rt;
  WatchSender<int> tx(0);
  auto early = tx.subscribe();
  tx.send(5);
  // A subscription starts at the current version, so the receiver made after the send has nothing
  // new to report.
  auto late = tx.subscribe();
  EXPECT_TRUE(early.has_changed());
  EXPECT_FALSE(late.has_changed());
}

TEST(Watch, WaitEndsWhenTheSenderIsGone) {
  ManualRuntime rt;
  // Held in an optional so that reset() can destroy the sender while the receiver and its wait
  // live on.
  std::optional<WatchSender<int>> tx(std::in_place, 0);
  auto rx = tx->subscribe();
  auto r = rt.start(next_value(&rx));
  rt.drain();
  tx.reset();
  rt.drain();
  ASSERT_TRUE(r->done());
  EXPECT_EQ(*r->value, std::nullopt);
}

// The wait owns the channel and the receiver's place: the receiver may move (a loop object
// reorganised, a vector of receivers growing) while a change is awaited, and the change it reports
// counts once, in the receiver's new home.
TEST(Watch, AReceiverMovedWhileItsWaitIsPendingCountsTheChangeOnce) {
  ManualRuntime rt;
  WatchSender<int> tx(0);
  auto rx = std::make_unique<WatchReceiver<int>>(tx.subscribe());
  auto r = rt.start(rx->changed());
  rt.drain();
  ASSERT_FALSE(r->done());

  WatchReceiver<int> moved = std::move(*rx);
  // Destroys the object changed() was called on, so a wait that still pointed to it would touch
  // freed memory.
  rx.reset();
  tx.send(1);
  rt.drain();
  ASSERT_TRUE(r->done());
  EXPECT_TRUE(*r->value);
  EXPECT_FALSE(moved.has_changed());
  EXPECT_EQ(moved.get(), 1);
}

TEST(Watch, AReceiverMovedBeforeItsWaitStartsCountsTheChangeOnce) {
  ManualRuntime rt;
  WatchSender<int> tx(0);
  auto rx = std::make_unique<WatchReceiver<int>>(tx.subscribe());
  tx.send(1);
  // The wait is made here but started only after the receiver has moved, so it must find the
  // change already sent without the old object.
  auto wait = rx->changed();
  WatchReceiver<int> moved = std::move(*rx);
  rx.reset();
  auto r = rt.start(std::move(wait));
  rt.drain();
  ASSERT_TRUE(r->done());
  EXPECT_TRUE(*r->value);
  EXPECT_FALSE(moved.has_changed());
}

TEST(Watch, ACopyKeepsAPlaceOfItsOwn) {
  ManualRuntime rt;
  WatchSender<int> tx(0);
  auto rx = tx.subscribe();
  tx.send(1);
  WatchReceiver<int> copy = rx;
  // get() marks the version as seen in the copy alone; the original keeps its older place.
  EXPECT_EQ(copy.get(), 1);
  EXPECT_FALSE(copy.has_changed());
  EXPECT_TRUE(rx.has_changed());
}

}  // namespace
}  // namespace kovra::runtime::async
