#include <pthread.h>

#include "tests/support/thread_state.h"

namespace kovra::test {

// winpthreads closes a detached thread's handle at its start; a joinable thread's record holds it
// for the join.
bool running_thread_is_detached() {
  return ::pthread_gethandle(::pthread_self()) == nullptr;
}

}  // namespace kovra::test
