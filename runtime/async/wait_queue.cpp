#include "runtime/async/wait_queue.h"

#include <algorithm>

namespace kovra::runtime::async::detail {

void WaitQueue::add(Id id, Completion completion, std::int64_t key,
                    PendingWaits::Registration registration) {
  entries_.push_back(Entry{id, key, std::move(completion), std::move(registration)});
}

WaitQueue::Completion WaitQueue::take(Id id) {
  const auto it =
      std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
  if (it == entries_.end()) {
    return nullptr;
  }
  Completion completion = std::move(it->completion);
  entries_.erase(it);
  return completion;
}

std::vector<WaitQueue::Completion> WaitQueue::take_all() {
  std::vector<Completion> out;
  out.reserve(entries_.size());
  for (auto& e : entries_) {
    out.push_back(std::move(e.completion));
  }
  entries_.clear();
  return out;
}

std::vector<WaitQueue::Completion> WaitQueue::take_up_to(std::int64_t key) {
  // Earliest first, so that sleeps due at one advance of a clock resume in deadline order.
  // Equal deadlines keep their order of arrival (ids rise).
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return a.key != b.key ? a.key < b.key : a.id < b.id;
  });
  std::vector<Completion> out;
  auto it = entries_.begin();
  for (; it != entries_.end() && it->key <= key; ++it) {
    out.push_back(std::move(it->completion));
  }
  entries_.erase(entries_.begin(), it);
  return out;
}

std::optional<std::int64_t> WaitQueue::smallest_key() const {
  if (entries_.empty()) {
    return std::nullopt;
  }
  return std::min_element(entries_.begin(), entries_.end(),
                          [](const Entry& a, const Entry& b) { return a.key < b.key; })
      ->key;
}

void complete_all(std::vector<WaitQueue::Completion> waits, asio::error_code ec) {
  for (auto& w : waits) {
    w(ec);
  }
}

void drop_wait(const std::weak_ptr<WaitQueue>& queue, WaitQueue::Id id) {
  const auto q = queue.lock();
  if (!q) {
    return;
  }
  WaitQueue::Completion completion;
  {
    MutexLock lock(q->mutex);
    completion = q->take(id);
  }
  completion = nullptr;  // outside the lock: the handler's coroutines end here
}

void cancel_wait(WaitQueue& queue, WaitQueue::Id id) {
  WaitQueue::Completion completion;
  {
    MutexLock lock(queue.mutex);
    completion = queue.take(id);
  }
  if (completion) {
    completion(asio::error::operation_aborted);
  }
}

}  // namespace kovra::runtime::async::detail
