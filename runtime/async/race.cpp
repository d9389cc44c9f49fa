#include "runtime/async/race.h"

#include <random>

namespace kovra::runtime::async::detail {

namespace {
std::minstd_rand& generator() {
  thread_local std::minstd_rand gen{std::random_device{}()};
  return gen;
}
}  // namespace

std::size_t random_start(std::size_t n) {
  if (n <= 1) {
    return 0;
  }
  std::uniform_int_distribution<std::size_t> dist(0, n - 1);
  return dist(generator());
}

void seed_random_start(std::uint32_t seed) {
  generator().seed(seed);
}

void ChildBase::abandon() {
  if (abandoned_.exchange(true, std::memory_order_acq_rel) || done()) {
    return;
  }
  stop_.emit(asio::cancellation_type::terminal);
}

}  // namespace kovra::runtime::async::detail
