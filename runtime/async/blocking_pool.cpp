#include "runtime/async/blocking_pool.h"

#include <fmt/format.h>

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

ThreadBlockingPool::ThreadBlockingPool(std::size_t max_threads)
    : shared_(std::make_shared<Shared>()), max_threads_(max_threads == 0 ? 1 : max_threads) {}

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
  if (shared_->line.size() > shared_->idle && threads_.size() < max_threads_) {
    const std::size_t index = threads_.size();
    shared_->busy.push_back(true);
    threads_.emplace_back([shared = shared_, index] { work(shared, index); });
  }
  lock.unlock();
  shared_->wake.notify_one();
}

std::size_t ThreadBlockingPool::threads() const {
  MutexLock lock(shared_->mutex);
  return threads_.size();
}

void ThreadBlockingPool::work(const std::shared_ptr<Shared>& shared, std::size_t index) {
  MutexLock lock(shared->mutex);
  for (;;) {
    shared->busy[index] = false;
    ++shared->idle;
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
  }
}

}  // namespace kovra::runtime::async
