#include "runtime/async/blocking_pool.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace kovra::runtime::async {

asio::awaitable<std::expected<BoxedValue, std::string>> run_boxed_job(BlockingPool& pool,
                                                                      BoxedJob job) {
  auto [ec, result] = co_await async_run_job(pool, std::move(job),
                                             asio::experimental::as_tuple(asio::use_awaitable));
  (void)ec;
  if (!result) {
    co_return std::unexpected(std::move(result.error()));
  }
  co_return std::move(*result);
}

std::string job_failure_text(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return fmt::format("blocking job failed: {}", e.what());
  } catch (...) {
    return "blocking job failed";
  }
}

ThreadBlockingPool::ThreadBlockingPool(std::size_t kept, std::size_t most)
    : shared_(std::make_shared<Shared>()), most_(std::max<std::size_t>(most, 1)) {
  MutexLock lock(shared_->mutex);
  // Short of threads the pool still works: it starts them as jobs come.
  while (threads_.size() < std::min(kept, most_) && start_thread()) {
  }
}

ThreadBlockingPool::~ThreadBlockingPool() {
  std::deque<Job> dropped;
  std::vector<std::thread> finishing;
  {
    MutexLock lock(shared_->mutex);
    shared_->stopping = true;
    dropped.swap(shared_->line);
    for (std::size_t i = 0; i < threads_.size(); ++i) {
      if (shared_->busy[i]) {
        threads_[i].detach();  // it holds the shared state and ends after its job
      } else {
        finishing.push_back(std::move(threads_[i]));
      }
    }
    threads_.clear();
  }
  shared_->wake.notify_all();
  dropped.clear();  // outside the lock: a dropped job reports to its waiter
  for (auto& t : finishing) {
    t.join();
  }
}

void ThreadBlockingPool::submit(Job job) {
  MutexLock lock(shared_->mutex);
  if (shared_->stopping) {
    lock.unlock();
    return;  // `job` ends here unrun and reports itself dropped
  }
  shared_->line.push_back(std::move(job));
  if (shared_->line.size() > shared_->idle && threads_.size() < most_) {
    // Without a new thread the job waits for one of those there are.
    (void)start_thread();
  }
  lock.unlock();
  shared_->wake.notify_one();
}

std::size_t ThreadBlockingPool::threads() const {
  MutexLock lock(shared_->mutex);
  return threads_.size();
}

bool ThreadBlockingPool::start_thread() {
  const std::size_t index = threads_.size();
  // A thread counts as free from its start, so that no job submitted before it first waits
  // starts another.
  shared_->busy.push_back(false);
  ++shared_->idle;
  try {
    threads_.emplace_back([shared = shared_, index] { work(shared, index); });
    return true;
  } catch (const std::system_error&) {
    shared_->busy.pop_back();
    --shared_->idle;
    return false;
  }
}

thread_local ThreadBlockingPool::Current ThreadBlockingPool::current_;

void ThreadBlockingPool::job_ending() {
  if (current_.shared == nullptr || current_.freed) {
    return;
  }
  MutexLock lock(current_.shared->mutex);
  set_free(*current_.shared, current_.index);
  current_.freed = true;
}

void ThreadBlockingPool::set_free(Shared& shared, std::size_t index) {
  shared.busy[index] = false;
  ++shared.idle;
}

void ThreadBlockingPool::work(const std::shared_ptr<Shared>& shared, std::size_t index) {
  current_ = {.shared = shared.get(), .index = index, .freed = false};
  MutexLock lock(shared->mutex);
  for (;;) {
    while (!shared->stopping && shared->line.empty()) {
      shared->wake.wait(lock);
    }
    --shared->idle;
    if (shared->stopping) {
      return;
    }
    Job job = std::move(shared->line.front());
    shared->line.pop_front();
    shared->busy[index] = true;
    lock.unlock();
    job();
    job = nullptr;  // the job's captures end on this thread, outside the lock
    lock.lock();
    if (!std::exchange(current_.freed, false)) {
      set_free(*shared, index);
    }
  }
}

}  // namespace kovra::runtime::async
