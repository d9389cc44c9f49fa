/*
 * Collects jobs under a mutex and wakes the window's thread with one posted message per batch;
 * signalled_ records that a message is pending.
 */
#include "app/win32/window_jobs.h"

#include <utility>

namespace kovra::app {

void WindowJobs::attach(HWND window) {
  std::lock_guard lock(mutex_);
  window_ = window;
  if (!queued_.empty() && !signalled_ && !closed_)
    signalled_ = ::PostMessageW(window_, kMessage, 0, 0) != FALSE;
}

void WindowJobs::post(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  if (closed_) {
    lock.unlock();
    return;  // the job and what it holds go here, outside the lock
  }
  queued_.push_back(std::move(job));
  // A failed PostMessageW leaves signalled_ false, so the next post tries again.
  if (!signalled_ && window_)
    signalled_ = ::PostMessageW(window_, kMessage, 0, 0) != FALSE;
}

void WindowJobs::run() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(queued_);
    // Cleared before the jobs run, unlocked, so a job that posts another gets a fresh message.
    signalled_ = false;
  }
  for (auto& job : batch)
    job();
}

void WindowJobs::close() {
  std::vector<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(queued_);
  }
}

}  // namespace kovra::app
