#include "tests/support/manual_runtime.h"

namespace kovra::test {

std::size_t ManualRuntime::drain() {
  std::size_t ran = 0;
  for (;;) {
    io.restart();
    const std::size_t n = io.poll();
    if (n == 0) {
      return ran;
    }
    ran += n;
  }
}

void ManualRuntime::advance(ManualClock::duration d) {
  const auto target = clock.now() + d;
  drain();
  for (;;) {
    const auto next = clock.next_deadline();
    if (!next || *next > target) {
      break;
    }
    clock.advance_to(*next);
    drain();
  }
  clock.advance_to(target);
  drain();
}

}  // namespace kovra::test
