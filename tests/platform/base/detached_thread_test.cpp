#include "platform/base/detached_thread.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/thread_runs.h"
#include "tests/support/thread_state.h"

namespace kovra::platform {
namespace {

TEST(DetachedThread, EachThreadRunsItsOwnBodyOnceAndOwnsWhatItTakes) {
  auto runs = std::make_shared<test::ThreadRuns>();
  std::vector<int> expected;
  for (int i = 0; i < 64; ++i) {
    // A body that can only be moved, as a promise is.
    auto mine = std::make_unique<int>(i);
    start_detached_thread([runs, mine = std::move(mine)] { runs->add(*mine); });
    expected.push_back(i);
  }
  EXPECT_EQ(runs->wait_for(expected.size()), expected);
}

// Nobody joins these threads: only a detached thread gives its record back when it ends. Each
// started joinable and never joined would keep its record, and on Linux its 8 MiB of stack, for
// the process's life: one for every look-up and every child's reader the launcher starts.
TEST(DetachedThread, EachThreadIsDetachedWhileItsBodyRuns) {
  auto runs = std::make_shared<test::ThreadRuns>();
  std::vector<int> expected;
  for (int i = 0; i < 16; ++i) {
    // A thread that is not detached adds its number as a negative one.
    start_detached_thread(
        [runs, i] { runs->add(test::running_thread_is_detached() ? i : -1 - i); });
    expected.push_back(i);
  }
  EXPECT_EQ(runs->wait_for(expected.size()), expected);
}

}  // namespace
}  // namespace kovra::platform
