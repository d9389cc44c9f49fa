// The launch journal's jobs on real threads, for ThreadSanitizer: the clears of one launch and the
// write of the next meet in every order, and the journal that stays is always the next launch's.

#include "platform/storage/stored_records.h"
#include "runtime/ops/data_dir_ops.h"
#include "tests/runtime/ops/ops_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <latch>
#include <thread>

namespace kovra::runtime {
namespace {

TEST(LaunchJournalStress, ClearsOfOneLaunchNeverRemoveTheNextLaunchsJournal) {
  test::OpsFixture fx;
  auto coordinator = fx.coordinator();
  int failed = 0;
  int lost = 0;
  for (std::uint64_t round = 0; round < 50; ++round) {
    const std::uint64_t ended = 2 * round + 1;
    const std::uint64_t next = ended + 1;
    ASSERT_TRUE(write_launch_journal_job(coordinator->launch_journal_lock, coordinator->context(),
                                         {"eu-1", ended}));
    // The ended launch's clears run one after another for as long as the next launch's write
    // runs, so that one of them straddles the moment the new journal appears.
    std::latch start(2);
    std::atomic<bool> written{false};
    int clears_failed = 0;
    Done wrote;
    std::thread clearer([&] {
      start.arrive_and_wait();
      do {
        clears_failed += clear_launch_journal_job(coordinator->launch_journal_lock,
                                                  coordinator->context(), ended)
                             ? 0
                             : 1;
      } while (!written.load());
    });
    std::thread writer([&] {
      start.arrive_and_wait();
      wrote = write_launch_journal_job(coordinator->launch_journal_lock, coordinator->context(),
                                       {"eu-1", next});
      written.store(true);
    });
    clearer.join();
    writer.join();
    failed += clears_failed + (wrote ? 0 : 1);
    // Whatever the order, the next launch's journal stays: written after a clear, or kept by it.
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
