#pragma once

// Calls that must take effect in the order they were made, though each runs as a task of its own
// on a pool of threads, where two tasks started one after the other may reach their locks in
// either order. Each call takes its place in line when it is made, on the caller's thread; its task
// waits for its turn, which comes once every earlier place has ended. A place ends when it goes:
// after its task took its turn and finished, or early, when its task ends or is dropped before.

#include "runtime/async/mutex.h"
#include "runtime/async/wait_queue.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace kovra::runtime::async {

class CallLine {
  struct State;

 public:
  class Place {
   public:
    // No place: its turn is always now.
    Place() = default;
    Place(Place&& other) noexcept = default;
    Place& operator=(Place&& other) noexcept;
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    ~Place();

    // Completes with true once every earlier place has ended; with false when the awaiting
    // operation is cancelled first.
    [[nodiscard]] asio::awaitable<bool> turn() const;

   private:
    friend class CallLine;
    Place(std::shared_ptr<State> state, std::uint64_t number)
        : state_(std::move(state)), number_(number) {}
    void leave();
    std::shared_ptr<State> state_;
    std::uint64_t number_ = 0;
  };

  CallLine();

  // The next place, behind every place taken before.
  [[nodiscard]] Place join() const;

 private:
  struct State {
    detail::WaitQueue queue;
    std::uint64_t next KOVRA_GUARDED_BY(queue.mutex) = 0;
    // The place whose turn it is: every place before it has ended.
    std::uint64_t serving KOVRA_GUARDED_BY(queue.mutex) = 0;
    // Places after `serving` that ended before their turn came.
    std::set<std::uint64_t> ended KOVRA_GUARDED_BY(queue.mutex);
  };
  std::shared_ptr<State> state_;
};

// One line for each kind of call, made at its first call.
class CallLines {
 public:
  [[nodiscard]] CallLine::Place join(std::string_view kind);

 private:
  Mutex mutex_;
  std::map<std::string, CallLine, std::less<>> lines_ KOVRA_GUARDED_BY(mutex_);
};

}  // namespace kovra::runtime::async
