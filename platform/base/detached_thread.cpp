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

}  // namespace

void start_detached_thread(Body body) {
  auto owned = std::make_unique<Body>(std::move(body));
  pthread_attr_t attributes;
  int failure = ::pthread_attr_init(&attributes);
  if (failure == 0) {
    failure = ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread{};
    if (failure == 0)
      failure = ::pthread_create(&thread, &attributes, run_detached, owned.get());
    ::pthread_attr_destroy(&attributes);
  }
  if (failure != 0)
    throw std::system_error(failure, std::generic_category(), "start a thread");
  (void)owned.release();  // the thread owns it now
}

}  // namespace kovra::platform
