#pragma once

// Drives one coroutine of the VPN-bypass tests to its end: runs, in order, the pool jobs submitted
// since it started, oldest first unless told otherwise. Jobs held from before (a waiter for an
// unfinished elevated run) stay held.

#include "tests/support/manual_runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>

namespace kovra::test {

template <class T>
std::shared_ptr<Finished<T>> run_with_own_jobs(ManualRuntime& rt, asio::awaitable<T> op,
                                               bool newest_first = false) {
  const std::size_t first = rt.pool.submitted();
  auto r = rt.start(std::move(op));
  for (int step = 0; step < 200 && !r->done(); ++step) {
    rt.drain();
    auto held = rt.pool.held();
    if (newest_first) {
      std::ranges::reverse(held);
    }
    for (const std::size_t job : held) {
      if (job >= first) {
        rt.pool.run(job);
        break;
      }
    }
    rt.drain();
  }
  EXPECT_TRUE(r->done());
  return r;
}

}  // namespace kovra::test
