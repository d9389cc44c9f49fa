/*
 * Checks the operations that write to the data folder: the launch journal, news read marks,
 * settings and news covers, plus two small list helpers. Most tests start an operation, drain the
 * runtime so that its job reaches the pool, run the pool, and drain again to deliver the result.
 * The gap between asking and running is what several tests use, to change state, let time pass or
 * line up a second job. Results are then compared with the files on disk.
 */
#include "runtime/ops/data_dir_ops.h"

#include "platform/storage/stored_records.h"
#include "runtime/coordinator/coordinator_ops.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/runtime/ops/ops_fixture.h"

#include <gtest/gtest.h>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;

struct ClearCase {
  const char* name;
  std::optional<std::string> journal;  // the file's text; none: no file
  // True means that no file may be there afterwards, so it also holds for the case that starts
  // without one.
  bool removed;
};

// The start time of 100 is the one the test asks to clear.
const std::string kThisLaunch = "{\n  \"server_id\": \"eu-1\",\n  \"started_unix\": 100\n}\n";

class ClearJournal : public testing::TestWithParam<ClearCase> {};

// The start time alone decides. A journal with 100 goes even if it names another server, one with
// 101 stays, and text that cannot be read as a journal goes too. In all cases the operation
// reports success.
TEST_P(ClearJournal, RemovedUnlessItRecordsAnotherLaunch) {
  const ClearCase& c = GetParam();
  test::OpsFixture fx;
  auto coordinator = fx.coordinator();
  if (c.journal) {
    fx.dir.write("data/state/launch.json", *c.journal);
  }
  auto r = fx.rt.start(retry_clear_launch_journal(coordinator, 100));
  // Brings the job into the pool, where it is held; the drain after `run_all` carries its result
  // back to the waiting operation.
  fx.rt.drain();
  fx.rt.pool.run_all();
  fx.rt.drain();
  ASSERT_TRUE(r->done());
  EXPECT_EQ(*r->value, OpResult<Done>(Done()));
  EXPECT_EQ(std::filesystem::exists(fx.dir / "data/state/launch.json"), !c.removed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClearJournal,
    testing::Values(ClearCase{"no_journal", std::nullopt, true},
                    ClearCase{"this_launch", kThisLaunch, true},
                    ClearCase{"same_time_other_server",
                              "{\n  \"server_id\": \"us-2\",\n  \"started_unix\": 100\n}\n", true},
                    ClearCase{"another_launch",
                              "{\n  \"server_id\": \"eu-1\",\n  \"started_unix\": 101\n}\n", false},
                    ClearCase{"not_json", "{", true},
                    ClearCase{"missing_field", "{\n  \"server_id\": \"eu-1\"\n}\n", true}),
    [](const auto& param) { return std::string(param.param.name); });

// A clear that comes after the next launch's write leaves the new journal in place.
TEST(LaunchJournal, ClearAfterANewerWriteKeepsIt) {
  test::OpsFixture fx;
  auto coordinator = fx.coordinator();
  auto write = fx.rt.start(retry_write_launch_journal(coordinator, {"eu-1", 200}));
  // Both jobs are in the pool before either runs. The clear asks for 100 and the new journal
  // records 200, so it must leave the file alone.
  auto clear = fx.rt.start(retry_clear_launch_journal(coordinator, 100));
  fx.rt.drain();
  fx.rt.pool.run_all();
  fx.rt.drain();
  ASSERT_TRUE(write->done() && clear->done());
  const auto kept = platform::read_launch_intent(fx.dir / "data");
  ASSERT_TRUE(kept && *kept);
  EXPECT_EQ(**kept, (core::LaunchIntent{"eu-1", 200}));
}

TEST(LaunchJournal, WriteStillRunningAtTenSecondsTimesOut) {
  test::OpsFixture fx;
  auto r = fx.rt.start(retry_write_launch_journal(fx.coordinator(), {"eu-1", 1}));
  // The job is still held unrun when the limit passes, so the caller gets its answer with nothing
  // written yet.
  fx.rt.advance(10s);
  ASSERT_TRUE(r->done());
  EXPECT_EQ(*r->value, OpResult<Done>(std::unexpect, OpFailure::timed_out()));
  // Abandoned, not withdrawn: the journal still appears.
  fx.rt.pool.run_all();
  EXPECT_TRUE(std::filesystem::exists(fx.dir / "data/state/launch.json"));
}

TEST(ReadMarks, WrittenAsTheyAreWhenTheJobRuns) {
  test::OpsFixture fx;
  auto coordinator = fx.coordinator();
  auto r = fx.rt.start(retry_write_news_read_state(coordinator));
  fx.rt.drain();
  // Marked after the write was asked for, before its job ran: the file has the newer marks.
  coordinator->with_state(
      [](CoordinatorState& state) { community_area(state).news.read_marks.read.insert("site:7"); });
  // The job has to read the marks from the coordinator's state now. A copy taken when the write
  // was asked for would lack the new mark.
  fx.rt.pool.run_all();
  fx.rt.drain();
  ASSERT_TRUE(r->done());
  EXPECT_EQ(*r->value, OpResult<Done>(Done()));
  EXPECT_EQ(platform::read_read_state(fx.dir / "data").read, (std::set<std::string>{"site:7"}));
}

TEST(SettingsSave, FailureIsTheWritesText) {
  test::OpsFixture fx;
  fx.dir.write("data/settings.json/blocker", "");  // a folder where the file should go
  auto r = fx.rt.start(save_settings(fx.rt.env(), fx.ctx, core::Settings{}));
  fx.rt.drain();
  fx.rt.advance(3600s);  // no limit of its own
  EXPECT_FALSE(r->done());
  fx.rt.pool.run_all();
  fx.rt.drain();
  ASSERT_TRUE(r->done());
  ASSERT_FALSE(r->value->has_value());
  // The wording depends on the system, so the test asks just for some text.
  EXPECT_FALSE(r->value->error().empty());
}

TEST(NewsCovers, CachedFilterKeepsOnlyCachedNames) {
  test::OpsFixture fx;
  auto write =
      fx.rt.start(retry_write_news_cover(fx.rt.env(), fx.ctx, "post-0123456789abcdef", "img"));
  fx.rt.drain();
  fx.rt.pool.run_all();
  fx.rt.drain();
  ASSERT_TRUE(write->done());
  // Asks for a cached name, a name of the same form that was never written, and a path leading out
  // of the folder. The last two are left out without making the operation fail.
  auto r = fx.rt.start(retry_filter_cached_covers(
      fx.rt.env(), fx.ctx, {"post-0123456789abcdef", "other-0123456789abcdef", "../x"}));
  fx.rt.drain();
  fx.rt.pool.run_all();
  fx.rt.drain();
  ASSERT_TRUE(r->done());
  ASSERT_TRUE(r->value->has_value());
  EXPECT_EQ(**r->value, (std::set<std::string>{"post-0123456789abcdef"}));
}

TEST(ListSteps, PairsNotInTheSetKeepTheirOrderAndDuplicates) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"b", "1"}, {"a", "2"}, {"b", "3"}, {"c", "4"}};
  // Compares the first half of each pair with the set: "a" is dropped, while both pairs with "b"
  // stay, in their old order.
  EXPECT_EQ(keep_pairs_not_in_set(pairs, {"a"}),
            (std::vector<std::pair<std::string, std::string>>{{"b", "1"}, {"b", "3"}, {"c", "4"}}));
  EXPECT_EQ(format_pairs({{"dns", "ok"}, {"ping", "12"}}),
            (std::vector<std::string>{"dns: ok", "ping: 12"}));
  EXPECT_TRUE(format_pairs({}).empty());
}

}  // namespace
}  // namespace kovra::runtime
