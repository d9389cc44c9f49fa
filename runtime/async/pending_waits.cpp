#include "runtime/async/pending_waits.h"

#include <utility>
#include <vector>

namespace kovra::runtime::async::detail {

asio::execution_context::id PendingWaits::id;

PendingWaits::PendingWaits(asio::execution_context& context)
    : asio::execution_context::service(context) {}

PendingWaits::Registration::Registration(Registration&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), key_(other.key_) {}

PendingWaits::Registration& PendingWaits::Registration::operator=(Registration&& other) noexcept {
  if (this != &other) {
    if (owner_ != nullptr) {
      owner_->remove(key_);
    }
    owner_ = std::exchange(other.owner_, nullptr);
    key_ = other.key_;
  }
  return *this;
}

PendingWaits::Registration::~Registration() {
  if (owner_ != nullptr) {
    owner_->remove(key_);
  }
}

PendingWaits::Registration PendingWaits::add(std::move_only_function<void()> drop) {
  MutexLock lock(mutex_);
  if (shut_down_) {
    return {};
  }
  const auto entry = next_key_++;
  drops_.emplace(entry, std::move(drop));
  return Registration(this, entry);
}

void PendingWaits::remove(std::uint64_t entry) {
  MutexLock lock(mutex_);
  drops_.erase(entry);
}

void PendingWaits::shutdown() {
  std::unordered_map<std::uint64_t, std::move_only_function<void()>> drops;
  {
    MutexLock lock(mutex_);
    shut_down_ = true;
    drops.swap(drops_);
  }
  // Each drop may destroy coroutines whose own waits end here too; they find nothing left to do.
  for (auto& entry : drops) {
    entry.second();
  }
}

}  // namespace kovra::runtime::async::detail
