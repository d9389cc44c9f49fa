#include "platform/os/process_ids.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "tests/support/child_process.h"
#include "tests/support/programs.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

using namespace std::chrono_literals;

TEST(ProcessEnded, ARunningProcessRunsAtTheLimit) {
  EXPECT_EQ(process_ended(this_process_id(), 0ms), false);
  EXPECT_EQ(process_ended(this_process_id(), 50ms), false);
}

TEST(ProcessEnded, AnIdThatNamesNoProcessHasEnded) {
  const auto dead = static_cast<std::uint64_t>(test::dead_process_id());
  EXPECT_EQ(process_ended(dead, 0ms), true);
  EXPECT_EQ(process_ended(std::uint64_t{1} << 40, 0ms), true) << "no process has such an id";
}

// Its parent still holds the id: here the child is not yet collected, on Windows its handle is
// open.
TEST(ProcessEnded, AProcessThatEndedHasEndedWhileItsIdIsHeld) {
  const test::TempDir dir;
  test::Program child({KOVRA_SCRIPTED_CHILD}, {}, dir / "child.out");
  EXPECT_EQ(process_ended(static_cast<std::uint64_t>(child.pid()), 120s), true);
  EXPECT_EQ(process_ended(static_cast<std::uint64_t>(child.pid()), 0ms), true);
  EXPECT_EQ(child.wait(120s), 0) << "collected only now";
}

// The launcher ends so with its background threads running: one that holds a lock which the code of
// an orderly exit takes must not keep the process from ending.
TEST(EndThisProcess, EndsWithItsCodeWhileAThreadHoldsALockTheExitCodeTakes) {
  const test::TempDir dir;
  test::Program child({KOVRA_EXIT_CHILD, "7"}, {}, dir / "child.out");
  EXPECT_EQ(child.wait(120s), std::optional<int>(7)) << "it has not ended: " << child.output();
}

}  // namespace
}  // namespace kovra::platform
