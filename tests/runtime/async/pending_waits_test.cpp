/*
 * Checks that destroying an io_context frees coroutines still suspended on a signal, a wake or a
 * mutex that only their own frame keeps alive. Each frame also owns a marker whose destructor sets
 * a flag in the test. The flags must be false while the context lives, which shows that the waits
 * were pending, and true once it is gone.
 */
#include "runtime/async/pending_waits.h"

#include "runtime/async/async_mutex.h"
#include "runtime/async/cancel_signal.h"
#include "runtime/async/wake_signal.h"

#include <gtest/gtest.h>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <memory>

namespace kovra::runtime::async {
namespace {

// Notes when the coroutine frame that owns it is destroyed.
struct FrameGone {
  bool* gone;
  explicit FrameGone(bool* flag) : gone(flag) {}
  // No copies, since the end of a copy would set the flag while the frame still lives.
  FrameGone(const FrameGone&) = delete;
  FrameGone& operator=(const FrameGone&) = delete;
  ~FrameGone() { *gone = true; }
};

// Each waits on a primitive that only its own frame keeps alive.
asio::awaitable<void> wait_on_own_signal(CancelSignal signal, std::shared_ptr<FrameGone>) {
  co_await signal.wait();
}

asio::awaitable<void> wait_on_own_wake(std::shared_ptr<WakeSignal> wake,
                                       std::shared_ptr<FrameGone>) {
  (void)co_await wake->wait();
}

// The frame holds the guard of the very mutex it locks, so the lock cannot be granted and the wait
// stays pending.
asio::awaitable<void> wait_on_own_mutex(std::shared_ptr<AsyncMutex> mutex,
                                        std::shared_ptr<AsyncMutex::Guard> /*held*/,
                                        std::shared_ptr<FrameGone>) {
  (void)co_await mutex->lock();
}

TEST(PendingWaits, EndOfTheContextDestroysWaitsThatOwnWhatTheyWaitOn) {
  bool signal_frame_gone = false;
  bool wake_frame_gone = false;
  bool mutex_frame_gone = false;
  {
    asio::io_context io;
    asio::co_spawn(
        io, wait_on_own_signal(CancelSignal{}, std::make_shared<FrameGone>(&signal_frame_gone)),
        asio::detached);
    asio::co_spawn(io,
                   wait_on_own_wake(std::make_shared<WakeSignal>(),
                                    std::make_shared<FrameGone>(&wake_frame_gone)),
                   asio::detached);
    auto mutex = std::make_shared<AsyncMutex>();
    auto held = std::make_shared<AsyncMutex::Guard>(*mutex->try_lock());
    // Moving both pointers leaves the test no handle of its own that would keep the mutex or its
    // guard alive.
    asio::co_spawn(io,
                   wait_on_own_mutex(std::move(mutex), std::move(held),
                                     std::make_shared<FrameGone>(&mutex_frame_gone)),
                   asio::detached);
    // Runs each coroutine up to its wait, then returns because nothing more is ready.
    io.poll();
    EXPECT_FALSE(signal_frame_gone);
    EXPECT_FALSE(wake_frame_gone);
    EXPECT_FALSE(mutex_frame_gone);
  }
  EXPECT_TRUE(signal_frame_gone);
  EXPECT_TRUE(wake_frame_gone);
  EXPECT_TRUE(mutex_frame_gone);
}

}  // namespace
}  // namespace kovra::runtime::async
