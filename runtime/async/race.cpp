#include "runtime/async/race.h"

#include <random>

namespace kovra::runtime::async::detail {

namespace {

// splitmix64: tiny, fast, and every seed (small ones too) gives well-spread values at once.
struct SplitMix {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
};

SplitMix& generator() {
  thread_local SplitMix gen{(static_cast<std::uint64_t>(std::random_device{}()) << 32) ^
                            std::random_device{}()};
  return gen;
}

}  // namespace

std::size_t random_start(std::size_t n) {
  if (n <= 1) {
    return 0;
  }
  // The bias of a modulo over 2^64 is nothing for a handful of branches.
  return static_cast<std::size_t>(generator().next() % n);
}

void seed_random_start(std::uint32_t seed) {
  generator().state = seed;
}

void ChildBase::abandon() {
  if (abandoned_.exchange(true, std::memory_order_acq_rel) || done()) {
    return;
  }
  stop_.emit(asio::cancellation_type::terminal);
}

}  // namespace kovra::runtime::async::detail
