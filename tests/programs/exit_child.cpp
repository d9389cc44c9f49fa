// A program that ends as the launcher does, with platform::end_this_process, while a thread runs
// that the code of an orderly exit waits for: on Windows a library's worker, which its detach code
// stops and waits for after the system has ended every other thread; elsewhere a thread holding a
// lock that an exit handler takes. It ends with the code of its argument, or never where that code
// runs.
//
//   kovra_exit_child CODE

#include "platform/os/process_ids.h"

#include <cstdlib>

#ifdef _WIN32
extern "C" __declspec(dllimport) bool kovra_start_library_worker();
#else
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32
pthread_mutex_t held = PTHREAD_MUTEX_INITIALIZER;
sem_t holding;

void take_held() {
  ::pthread_mutex_lock(&held);
}

void* hold(void*) {
  take_held();
  ::sem_post(&holding);
  for (;;)
    ::pause();
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2)
    return 2;
#ifdef _WIN32
  if (!kovra_start_library_worker())
    return 3;
#else
  std::atexit(take_held);
  ::sem_init(&holding, 0, 0);
  pthread_t holder;
  if (::pthread_create(&holder, nullptr, hold, nullptr) != 0)
    return 3;
  while (::sem_wait(&holding) != 0) {
  }
#endif
  kovra::platform::end_this_process(std::atoi(argv[1]));
}
