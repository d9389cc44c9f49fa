#include <pthread.h>

#include "tests/support/thread_state.h"

namespace kovra::test {

bool running_thread_is_detached() {
  pthread_attr_t attributes;
  if (::pthread_getattr_np(::pthread_self(), &attributes) != 0)
    return false;
  int state = PTHREAD_CREATE_JOINABLE;
  const bool told = ::pthread_attr_getdetachstate(&attributes, &state) == 0;
  ::pthread_attr_destroy(&attributes);
  return told && state == PTHREAD_CREATE_DETACHED;
}

}  // namespace kovra::test
