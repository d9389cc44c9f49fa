#include "tests/support/manual_pool.h"

namespace kovra::test {

void ManualPool::submit(Job job) {
  std::lock_guard lock(mutex_);
  jobs_.emplace(next_++, std::move(job));
}

std::vector<std::size_t> ManualPool::held() const {
  std::lock_guard lock(mutex_);
  std::vector<std::size_t> out;
  for (const auto& entry : jobs_) {
    out.push_back(entry.first);
  }
  return out;
}

std::size_t ManualPool::pending() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

std::size_t ManualPool::submitted() const {
  std::lock_guard lock(mutex_);
  return next_;
}

std::optional<ManualPool::Job> ManualPool::take(std::size_t number) {
  std::lock_guard lock(mutex_);
  const auto it = jobs_.find(number);
  if (it == jobs_.end()) {
    return std::nullopt;
  }
  Job job = std::move(it->second);
  jobs_.erase(it);
  return job;
}

bool ManualPool::run(std::size_t number) {
  auto job = take(number);
  if (!job) {
    return false;
  }
  (*job)();
  return true;
}

bool ManualPool::run_next() {
  std::size_t number = 0;
  {
    std::lock_guard lock(mutex_);
    if (jobs_.empty()) {
      return false;
    }
    number = jobs_.begin()->first;
  }
  return run(number);
}

std::size_t ManualPool::run_all() {
  std::size_t ran = 0;
  while (run_next()) {
    ++ran;
  }
  return ran;
}

bool ManualPool::drop(std::size_t number) {
  // The job ends here unrun, outside the lock, and reports itself dropped.
  return take(number).has_value();
}

}  // namespace kovra::test
