#include "runtime/ops/own_thread.h"

namespace kovra::runtime {

async::BlockingPool& own_threads() {
  // Never destroyed: the asynchronous workers may still hand it jobs while the program ends.
  // Requests end when their waiter gives up, so few of its threads stay inside a job for long.
  static auto* const threads = new async::ThreadBlockingPool(2, 64);
  return *threads;
}

}  // namespace kovra::runtime
