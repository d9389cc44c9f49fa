// The launch journal's jobs on real threads, for ThreadSanitizer: the clear of one launch and the
// write of the next meet in every order, and the journal that stays is always the next launch's.

#include "platform/storage/stored_records.h"
#include "runtime/ops/data_dir_ops.h"
#include "tests/runtime/ops/ops_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <latch>
#include <thread>

namespace kovra::runtime {
namespace {

TEST(LaunchJournalStress, ClearOfOneLaunchNeverRemovesTheNextLaunchsJournal) {
  test::OpsFixture fx;
  auto coordinator = fx.coordinator();
  int failed = 0;
  int lost = 0;
  for (std::uint64_t round = 0; round < 400; ++round) {
    const std::uint64_t ended = 2 * round + 1;
    const std::uint64_t next = ended + 1;
    ASSERT_TRUE(write_launch_journal_job(*coordinator, {"eu-1", ended}));
    std::latch start(2);
    Done cleared;
    Done written;
    std::thread clearer([&] {
      start.arrive_and_wait();
      cleared = clear_launch_journal_job(*coordinator, ended);
    });
    std::thread writer([&] {
      start.arrive_and_wait();
      written = write_launch_journal_job(*coordinator, {"eu-1", next});
    });
    clearer.join();
    writer.join();
    failed += (cleared ? 0 : 1) + (written ? 0 : 1);
    // Either order leaves the next launch's journal: written after the clear, or kept by it.
    const auto journal = platform::read_launch_intent(fx.dir / "data");
    if (!journal || !*journal || (*journal)->started_unix != next) {
      ++lost;
    }
  }
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(lost, 0);
}

}  // namespace
}  // namespace kovra::runtime
