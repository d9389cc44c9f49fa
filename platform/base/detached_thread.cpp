#include "platform/base/detached_thread.h"

#include <pthread.h>

#include <memory>
#include <system_error>
#include <utility>

namespace kovra::platform {

namespace {

using Body = std::move_only_function<void()>;

// An exception cannot pass through the thread library's C frames: it ends the process here.
void run_body(Body& body) noexcept {
  body();
}

extern "C" void* run_detached(void* argument) {
  const std::unique_ptr<Body> body(static_cast<Body*>(argument));
  run_body(*body);
  return nullptr;
}

// The attributes of a thread detached from its start.
class DetachedAttributes {
 public:
  DetachedAttributes() {
    failure_ = ::pthread_attr_init(&attributes_);
    if (failure_ == 0) {
      failure_ = ::pthread_attr_setdetachstate(&attributes_, PTHREAD_CREATE_DETACHED);
      if (failure_ != 0)
        ::pthread_attr_destroy(&attributes_);
    }
  }
  ~DetachedAttributes() {
    if (failure_ == 0)
      ::pthread_attr_destroy(&attributes_);
  }
  DetachedAttributes(const DetachedAttributes&) = delete;
  DetachedAttributes& operator=(const DetachedAttributes&) = delete;

  [[nodiscard]] int failure() const { return failure_; }
  [[nodiscard]] const pthread_attr_t* get() const { return &attributes_; }

 private:
  pthread_attr_t attributes_{};
  int failure_ = 0;
};

}  // namespace

void start_detached_thread(Body body) {
  const DetachedAttributes attributes;
  if (attributes.failure() != 0)
    throw std::system_error(attributes.failure(), std::generic_category(), "start a thread");
  auto owned = std::make_unique<Body>(std::move(body));
  pthread_t thread{};
  if (const int failure = ::pthread_create(&thread, attributes.get(), run_detached, owned.get());
      failure != 0) {
    throw std::system_error(failure, std::generic_category(), "start a thread");
  }
  (void)owned.release();  // the thread owns it now
}

}  // namespace kovra::platform
