#include "platform/base/detached_thread.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/thread_runs.h"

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

}  // namespace
}  // namespace kovra::platform
