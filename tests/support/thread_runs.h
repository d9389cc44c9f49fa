#pragma once

// What threads of a test ran: each adds its number once; the test waits for them all.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace kovra::test {

class ThreadRuns {
 public:
  void add(int which) {
    const std::lock_guard lock(mutex_);
    seen_.push_back(which);
    changed_.notify_all();
  }

  // The numbers seen, in order, once `count` were seen; the bound only ends a test whose threads
  // went wrong.
  [[nodiscard]] std::vector<int> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(60), [&] { return seen_.size() >= count; });
    std::vector<int> sorted = seen_;
    std::ranges::sort(sorted);
    return sorted;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> seen_;
};

}  // namespace kovra::test
