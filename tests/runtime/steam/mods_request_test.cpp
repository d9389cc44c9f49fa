/*
 * Drives the task that asks Steam for mods against a scripted child process, on a clock and a
 * worker pool that the tests move by hand. ScriptedHelpers takes over the start of piped children,
 * so a test can speak as the child. A test records the request in the back-off record, starts the
 * task, feeds it lines and advances the clock so that the watcher acts on them. The outcome is
 * read from the coordinator's state, the log lines and the last snapshot. Lines have to be taken
 * by the reader before the clock moves, or the poll would miss them.
 */
#include "runtime/steam/mods_request.h"

#include "core/records/settings.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/mods_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/steam/mods_restart_ops.h"
#include "runtime/steam/steam_process.h"

#include "tests/runtime/steam/scripted_helper.h"
#include "tests/runtime/steam/steam_tasks_fixture.h"
#include "tests/support/fake_os_services.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kovra::test {

// Every start of a piped child gets the next script (a new one when none is left).
class ScriptedHelpers {
 public:
  // The hook keeps a pointer to this object, so the object must stay where it is until its
  // destructor takes the hook away. The hook and the reading methods share the list of scripts,
  // hence the mutex.
  explicit ScriptedHelpers(FakePrograms& programs) : programs_(programs) {
    programs.on_start_piped =
        [this](const Command& command) -> std::expected<platform::PipedChild, PlatformError> {
      std::lock_guard lock(mutex_);
      // A refusal stays in force for each later start as well, and a refused start leaves no
      // script behind, so count() does not grow.
      if (refusal_) {
        return std::unexpected(*refusal_);
      }
      // The process, its input and its output share one script, and the list keeps it too. A test
      // can therefore still ask about a child after the parent has let go of it.
      auto script = std::make_shared<HelperScript>();
      script->started(command.args);
      started_.push_back(script);
      return platform::PipedChild{std::make_unique<ScriptedProcess>(script),
                                  std::make_unique<ScriptedInput>(script),
                                  std::make_unique<ScriptedOutput>(script)};
    };
  }

  // A copy would leave the hook pointing at the first object, and the end of either one would take
  // the hook from both. Deleting the copy also rules out a move.
  ScriptedHelpers(const ScriptedHelpers&) = delete;
  ScriptedHelpers& operator=(const ScriptedHelpers&) = delete;
  // Without this a later start would call into a destroyed object. The programs have to outlive
  // this object, since the hook is cleared through the reference.
  ~ScriptedHelpers() { programs_.on_start_piped = nullptr; }

  void refuse(PlatformError error) {
    std::lock_guard lock(mutex_);
    refusal_ = std::move(error);
  }

  [[nodiscard]] std::size_t count() const {
    std::lock_guard lock(mutex_);
    return started_.size();
  }
  // Throws when nothing was started, so a test that expected a child fails with a clear message
  // instead of using a null pointer.
  [[nodiscard]] std::shared_ptr<HelperScript> last() const {
    std::lock_guard lock(mutex_);
    if (started_.empty()) {
      throw std::logic_error("no helper was started");
    }
    return started_.back();
  }

 private:
  FakePrograms& programs_;
  mutable std::mutex mutex_;
  std::optional<PlatformError> refusal_;
  std::vector<std::shared_ptr<HelperScript>> started_;
};

}  // namespace kovra::test

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using core::HelperMessage;
using core::ModsJobProblem;
using test::SteamTasksFixture;

using Answer = std::expected<void, core::Problem>;

// Creates the coordinator with Steam's client library and the game in place and mods 11 and 22
// missing.
Coordinator& ready_for_mods(SteamTasksFixture& t) {
  Coordinator& c = t.create();
  t.f.state([](CoordinatorState& s) {
    evaluation_area(s).steam_api_present = true;
    evaluation_area(s).game_install = core::GameInstall{};
    evaluation_area(s).game_install->library_dir = "/games/steam";
    // The request must match what readiness reports as missing: the tests that also ask for 33
    // replace this list first.
    evaluation_area(s).readiness = SteamTasksFixture::missing({"11", "22"});
  });
  return c;
}

class ModsRequestTest : public ::testing::Test {
 protected:
  void SetUp() override { c = &ready_for_mods(t); }

  // As the spawn decision or the download command does first, the back-off record takes the
  // request in.
  std::shared_ptr<test::Finished<Answer>> ask(const std::vector<std::string>& ids,
                                              bool automatic = false) {
    // Without this step the back-off record would not have the request in flight. The returned
    // answer is filled in only as the runtime runs, so callers settle or drain before they read
    // it.
    t.f.state([&](CoordinatorState& s) {
      core::start_mods_request(mods_area(s).mods_backoff, "eu-1", SteamTasksFixture::keys(ids));
    });
    return t.f.rt.start(
        ask_steam_for_mods(t.f.shared(), "eu-1", SteamTasksFixture::keys(ids), automatic));
  }

  // A running request for 11 and 22; its child is helpers.last().
  void start_request() {
    auto answer = ask({"11", "22"});
    t.settle();
    // A failed ASSERT leaves only this method and not the test that called it; the same holds for
    // the other helpers here.
    ASSERT_TRUE(answer->done());
    ASSERT_TRUE(answer->value->has_value());
    ASSERT_EQ(helpers.count(), 1u);
  }

  // Another request for 11 and 22 after the last one ended.
  void start_again() {
    auto answer = ask({"11", "22"});
    t.settle();
    ASSERT_TRUE(answer->done());
    ASSERT_TRUE(answer->value->has_value());
  }

  // The child says these lines; the watcher's next poll comes a period later.
  void child_says(const std::vector<HelperMessage>& lines) {
    auto script = helpers.last();
    for (const auto& line : lines) {
      script->say(line);
    }
    // Waiting here closes a race: the reader takes the lines on its own time, and a clock moved
    // too early would let the poll run before they have arrived.
    script->wait_read();
  }
  void next_poll() {
    // Advancing the clock makes the watcher's poll due, and settling lets the work that follows
    // from it finish before the test looks at the state.
    t.f.rt.advance(1s);
    t.settle();
  }
  void child_ends() {
    auto script = helpers.last();
    // The end has to be announced before the waits, since they wait for it. Two waits are needed:
    // one for the script being read out, one for the parent having noted the end.
    script->end_output();
    script->wait_read();
    wait_output_end(t);
  }
  // The parent's reader has seen the end of the output.
  static void wait_output_end(SteamTasksFixture& fixture) {
    // The helper is only fetched inside the state access; the wait comes after it, so the state is
    // not held meanwhile. With no request left there is no helper and nothing to wait for.
    const auto helper = fixture.f.state([](const CoordinatorState& s) {
      return mods_area(s).mods_request ? mods_area(s).mods_request->helper : nullptr;
    });
    if (helper) {
      helper->wait_for_output_end();
    }
  }

  bool running() {
    return t.f.state(
        [](const CoordinatorState& s) { return mods_area(s).mods_request.has_value(); });
  }
  // Empty while no problem is recorded, which is also the result of a request that was done or was
  // stopped before anything went wrong.
  std::optional<ModsJobProblem> job_problem() {
    return t.f.state([](const CoordinatorState& s) { return mods_area(s).mods_problem; });
  }
  // Returns a copy, so a test can compare several fields of one moment without holding the state.
  core::ModsRequest backoff() {
    return t.f.state([](const CoordinatorState& s) { return mods_area(s).mods_backoff; });
  }
  // Fits only tests that began with a request for two mods, as the dropped first line names that
  // number.
  std::vector<std::string> lines_after_start() {
    auto lines = t.lines();
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "asking Steam for 2 mod(s)");
    lines.erase(lines.begin());
    return lines;
  }

  // The order of these members matters: helpers is built from t, and it is destroyed before t, so
  // the hook is removed while the programs still exist.
  SteamTasksFixture t;
  test::ScriptedHelpers helpers{*t.f.os.programs};
  Coordinator* c = nullptr;
};

TEST_F(ModsRequestTest, AStartClearsTheProgressAndStartsTheChildInTheSteamFolder) {
  // Leaves remains of an earlier request behind, under an id that the new one does not ask for, so
  // that the clearing can be seen.
  t.f.state([](CoordinatorState& s) {
    mods_area(s).mods_progress["5"] = ModProgress{1, 2, 1, false};
    mods_area(s).mods_problem = ModsJobProblem::HelperFailed{};
  });
  start_request();
  // The child gets the mode flag, then the Steam folder, then the ids in the order asked.
  EXPECT_EQ(helpers.last()->args(),
            (std::vector<std::string>{"--workshop-helper", t.steam_dir().string(), "11", "22"}));
  t.f.state([](const CoordinatorState& s) {
    EXPECT_TRUE(mods_area(s).mods_progress.empty());
    EXPECT_FALSE(mods_area(s).mods_problem);
    EXPECT_EQ(mods_area(s).mods_server_id, "eu-1");
    // The number goes up from 0 with each request that really starts; a failed start leaves it as
    // it was.
    EXPECT_EQ(mods_area(s).mods_request_seq, 1u);
    ASSERT_TRUE(mods_area(s).mods_request);
    EXPECT_EQ(mods_area(s).mods_request->seq, 1u);
    EXPECT_TRUE(mods_area(s).mods_backoff.in_flight);
  });
  EXPECT_EQ(t.lines(), std::vector<std::string>{"asking Steam for 2 mod(s)"});
  EXPECT_TRUE(t.f.last_snapshot().body.mods_job.running);
}

TEST_F(ModsRequestTest, HelperThatDoesNotStartIsRecordedAndAnswered) {
  // The progress belongs to a mod of the new request. If it were cleared before the child is known
  // to run, the check for kept progress below would fail.
  t.f.state([](CoordinatorState& s) {
    mods_area(s).mods_progress["11"] = ModProgress{5, 10, 17, false};
  });
  helpers.refuse(test::PlatformError::other("access denied"));
  auto answer = ask({"11", "22"});
  t.settle();
  ASSERT_TRUE(answer->done());
  // The platform's own text is passed on unchanged, both as the detail of the answer and at the
  // end of the log line.
  EXPECT_EQ(*answer->value, std::unexpected(core::action_failed_from_str(core::Action::DownloadMods,
                                                                         "access denied")));
  EXPECT_EQ(t.lines(), std::vector<std::string>{"Workshop helper did not start: access denied"});
  EXPECT_EQ(job_problem(), ModsJobProblem{ModsJobProblem::HelperFailed{}});
  t.f.state([](const CoordinatorState& s) {
    EXPECT_EQ(mods_area(s).mods_progress.size(), 1u) << "progress is kept";
    EXPECT_FALSE(mods_area(s).mods_backoff.in_flight);
    // A start that fails counts as a round, and the record is released so that a later round can
    // ask again.
    EXPECT_EQ(mods_area(s).mods_backoff.attempts, 1u);
    EXPECT_EQ(mods_area(s).mods_request_seq, 0u);
  });
}

TEST_F(ModsRequestTest, HelperStartThatTakesTooLongIsTimedOutAndACancelledOneSaysSo) {
  // The jobs are run one at a time here, because settling would also run the start itself. Only
  // the folder lookup is let through; the start stays held in the pool until 10 s have passed.
  auto answer = ask({"11", "22"});
  t.f.rt.drain();
  ASSERT_TRUE(t.f.rt.pool.run_next());  // the Steam folder
  t.f.rt.drain();
  t.f.rt.advance(10s);  // the start never returns
  ASSERT_TRUE(answer->done());
  EXPECT_EQ(*answer->value,
            std::unexpected(core::action_failed_from_str(core::Action::DownloadMods, "timed out")));
  EXPECT_TRUE(t.f.logged("Workshop helper did not start: timed out"));

  auto cancelled = ask({"11", "22"});
  t.f.rt.drain();
  // The start that timed out is still held in the pool, so the newest job is picked instead of the
  // next one in line.
  ASSERT_TRUE(t.f.rt.pool.run(t.f.rt.pool.held().back()));  // its Steam folder
  t.f.rt.drain();
  c->cancel.raise();
  t.f.rt.drain();
  ASSERT_TRUE(cancelled->done());
  EXPECT_EQ(*cancelled->value,
            std::unexpected(core::action_failed_from_str(core::Action::DownloadMods, "cancelled")));
  EXPECT_TRUE(t.f.logged("Workshop helper did not start: cancelled"));
}

TEST_F(ModsRequestTest, CalledOffWhenNothingIsToBeAskedOrTheRunningRequestCoversIt) {
  // Readiness now speaks of another server than the request does, which is enough to call the
  // request off before a child is started.
  t.f.state([](CoordinatorState& s) { evaluation_area(s).readiness->server_id = "eu-2"; });
  auto answer = ask({"11", "22"});
  t.settle();
  EXPECT_EQ(*answer->value, std::unexpected(core::Problem{core::Problem::Changed{}}));
  EXPECT_EQ(t.lines(), std::vector<std::string>{
                           "asking Steam for mods: called off, things changed meanwhile"});
  EXPECT_EQ(helpers.count(), 0u);

  t.f.state([](CoordinatorState& s) { evaluation_area(s).readiness->server_id = "eu-1"; });
  // This helper expects one child in total, which holds only because the request called off above
  // started none.
  start_request();
  auto again = ask({"11", "22"});
  t.settle();
  EXPECT_EQ(*again->value, std::unexpected(core::Problem{core::Problem::Changed{}}));
  EXPECT_EQ(helpers.count(), 1u) << "the running request already asks for both";
  EXPECT_TRUE(running());
}

// How one script of the child ends the request.
struct ScriptRow {
  const char* name;
  std::vector<HelperMessage> lines;
  // When false, the child keeps its output open, and the request has to end through the lines
  // alone.
  bool output_ends = true;
  // Empty means that the request ended well.
  std::optional<ModsJobProblem> problem;
  // One log line is expected for each, in the order reported. Item errors produce them; a Fail
  // line does not.
  std::vector<std::string> refusals;
};

TEST_F(ModsRequestTest, ScriptsOfTheChildToTheirFinalProblem) {
  const ModsJobProblem item9 = ModsJobProblem::ItemFailed{"11", 9};
  // The rows fix which problem wins. Result 9 of an item beats a Fail line in either order and
  // replaces an earlier result 2; of two results 9 the first stays. An end of the output with
  // neither Done nor a problem before it counts as a failed helper.
  const std::vector<ScriptRow> rows = {
      {"fail steam, then error 9",
       {HelperMessage::Fail{ModsJobProblem::SteamUnavailable{}}, HelperMessage::Error{"11", 9}},
       true,
       item9,
       {"11: Steam result 9"}},
      {"error 9, then fail steam",
       {HelperMessage::Error{"11", 9}, HelperMessage::Fail{ModsJobProblem::SteamUnavailable{}}},
       true,
       item9,
       {"11: Steam result 9"}},
      {"error 2, then error 9 of another item",
       {HelperMessage::Error{"11", 2}, HelperMessage::Error{"22", 9}},
       true,
       ModsJobProblem::ItemFailed{"22", 9},
       {"11: Steam result 2", "22: Steam result 9"}},
      {"error 9 twice",
       {HelperMessage::Error{"11", 9}, HelperMessage::Error{"22", 9}},
       true,
       item9,
       {"11: Steam result 9", "22: Steam result 9"}},
      {"done, then the end", {HelperMessage::Done{}}, true, std::nullopt, {}},
      {"done while the child still runs", {HelperMessage::Done{}}, false, std::nullopt, {}},
      {"the end alone", {}, true, ModsJobProblem::HelperFailed{}, {}},
      {"signed out",
       {HelperMessage::Fail{ModsJobProblem::SignedOut{}}},
       true,
       ModsJobProblem::SignedOut{},
       {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets a fresh fixture, since the whole log is compared and must hold nothing from
    // the row before.
    SteamTasksFixture local;
    test::ScriptedHelpers scripted{*local.f.os.programs};
    ready_for_mods(local);
    auto answer = local.f.rt.start(
        ask_steam_for_mods(local.f.shared(), "eu-1", SteamTasksFixture::keys({"11", "22"}), false));
    local.settle();
    ASSERT_TRUE(answer->value->has_value());
    auto script = scripted.last();
    for (const auto& line : row.lines) {
      script->say(line);
    }
    if (row.output_ends) {
      script->end_output();
    }
    script->wait_read();
    // For a child that keeps its output open this wait would be for an end that does not come.
    if (row.output_ends) {
      wait_output_end(local);
    }
    local.f.rt.advance(1s);
    local.settle();

    local.f.state([&](const CoordinatorState& s) {
      EXPECT_FALSE(mods_area(s).mods_request);
      EXPECT_EQ(mods_area(s).mods_problem, row.problem);
      EXPECT_FALSE(mods_area(s).mods_backoff.in_flight);
    });
    // Closed input is how the script shows that the parent let go of the child; this is expected
    // even where the child's output had not ended.
    EXPECT_TRUE(script->input_closed()) << "the child was stopped";
    std::vector<std::string> want = {"asking Steam for 2 mod(s)"};
    for (const auto& refusal : row.refusals) {
      want.push_back("Steam refused a mod: " + refusal);
    }
    // The closing line is built from the expected problem, so the row checks which end is logged
    // and not how it is worded.
    want.push_back(core::mods_request_end_log_line(row.problem));
    EXPECT_EQ(local.lines(), want);
    EXPECT_TRUE(local.f.coordinator().wake.pending());
    EXPECT_EQ(local.f.last_snapshot().body.mods_job.problem, row.problem);
  }
}

TEST_F(ModsRequestTest, ProgressIsShownItemByItem) {
  start_request();
  // Byte counts and state bits together give the phase: 50 of 100 with these bits is Downloading,
  // while 100 of 100 with the same bits is Installing further down. No bits at all is Subscribing.
  child_says({HelperMessage::Ready{}, HelperMessage::Item{"11", 50, 100, 0x1 | 0x10},
              HelperMessage::Item{"22", 0, 0, 0}});
  next_poll();
  auto items = t.f.last_snapshot().body.mods_job.items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], (core::ModsJobItem{"11", core::ModsJobPhase::Downloading, 50, 100}));
  EXPECT_EQ(items[1], (core::ModsJobItem{"22", core::ModsJobPhase::Subscribing, 0, 0}));

  // The error for 22 comes before another item line for it. The byte counts follow that later
  // line, 7 of 9, but the phase stays Failed, and the refusal of one mod does not end the request
  // for the other.
  child_says({HelperMessage::Item{"11", 100, 100, 0x1 | 0x10}, HelperMessage::Error{"22", 2},
              HelperMessage::Item{"22", 7, 9, 0x1 | 0x4}});
  next_poll();
  items = t.f.last_snapshot().body.mods_job.items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].phase, core::ModsJobPhase::Installing);
  EXPECT_EQ(items[1], (core::ModsJobItem{"22", core::ModsJobPhase::Failed, 7, 9}))
      << "a later item line keeps the refusal";
  EXPECT_TRUE(running());
  EXPECT_TRUE(t.f.logged("Steam refused a mod: 22: Steam result 2"));

  // Installed with nothing pending is done; an update needed or a download pending is queued.
  child_says({HelperMessage::Item{"11", 100, 100, 0x1 | 0x4}});
  next_poll();
  EXPECT_EQ(t.f.last_snapshot().body.mods_job.items[0].phase, core::ModsJobPhase::Done);
  // The last value has only the lowest bit set and is Queued even with sizes of 0 and 0, unlike
  // the line without any bits above, which was Subscribing.
  for (const std::uint32_t bits : {0x1u | 0x4u | 0x8u, 0x1u | 0x4u | 0x20u, 0x1u}) {
    child_says({HelperMessage::Item{"11", 0, 0, bits}});
    next_poll();
    EXPECT_EQ(t.f.last_snapshot().body.mods_job.items[0].phase, core::ModsJobPhase::Queued) << bits;
  }
}

TEST_F(ModsRequestTest, ForeignIdsChangeNothingAndAreNoProgress) {
  start_request();
  // The foreign lines arrive at 899 s and the next poll comes at 900 s. Had they counted as
  // progress, the clock would have started again and the request would still run.
  t.f.rt.advance(899s);
  t.settle();
  child_says({HelperMessage::Item{"999", 1, 2, 1}, HelperMessage::Error{"998", 9}});
  next_poll();
  t.f.state([](const CoordinatorState& s) {
    EXPECT_TRUE(mods_area(s).mods_progress.empty());
    EXPECT_FALSE(mods_area(s).mods_request) << "no progress for 900 s: stalled";
    EXPECT_EQ(mods_area(s).mods_problem, ModsJobProblem{ModsJobProblem::Stalled{}});
  });
  // The single closing line also shows that the error for the foreign id was neither logged as a
  // refusal nor kept as the problem.
  EXPECT_EQ(lines_after_start(), std::vector<std::string>{"asking Steam for mods ended: Stalled"});
}

TEST_F(ModsRequestTest, SilenceFor900SecondsStallsButReadyResetsTheClock) {
  start_request();
  // Ready is taken in at 601 s. After 898 s more the request is 1499 s old but silent for only 898
  // s, so it goes on; 2 s later the silence has reached 900 s.
  t.f.rt.advance(600s);
  t.settle();
  child_says({HelperMessage::Ready{}});
  next_poll();
  t.f.rt.advance(898s);
  t.settle();
  EXPECT_TRUE(running());
  t.f.rt.advance(2s);
  t.settle();
  EXPECT_FALSE(running());
  EXPECT_EQ(job_problem(), ModsJobProblem{ModsJobProblem::Stalled{}});
  // A stall counts as a round, unlike a stop before anything went wrong.
  EXPECT_EQ(backoff().attempts, 1u);
}

TEST_F(ModsRequestTest, StoppedBeforeAnythingWentWrongSaysStoppedAndCountsNoRound) {
  start_request();
  auto stopped = t.start(stop_mods_request(t.f.shared()));
  t.settle();
  ASSERT_TRUE(stopped->done());
  EXPECT_FALSE(running());
  EXPECT_FALSE(job_problem());
  EXPECT_EQ(lines_after_start(), std::vector<std::string>{"asking Steam for mods: stopped"});
  // The record looks as if this request had not been made: no attempt, no last problem and nothing
  // in flight, so a stop does not delay the next request.
  const auto record = backoff();
  EXPECT_FALSE(record.in_flight);
  EXPECT_EQ(record.attempts, 0u);
  EXPECT_FALSE(record.last);
  EXPECT_TRUE(helpers.last()->input_closed());
}

TEST_F(ModsRequestTest, StoppedWithAProblemRecordsIt) {
  start_request();
  child_says({HelperMessage::Fail{ModsJobProblem::SteamUnavailable{}}});
  // The poll takes the reported failure in before the stop comes. The stop then records that
  // problem and logs it as the end, instead of the plain stopped line.
  next_poll();
  auto stopped = t.start(stop_mods_request(t.f.shared()));
  t.settle();
  EXPECT_EQ(job_problem(), ModsJobProblem{ModsJobProblem::SteamUnavailable{}});
  EXPECT_EQ(backoff().failures, 1u);
  EXPECT_TRUE(t.f.logged("asking Steam for mods ended: SteamUnavailable"));
}

TEST_F(ModsRequestTest, ReplacedRequestsWatcherEndsSilently) {
  start_request();
  // Kept now, because last() returns the new child once the second request has started.
  auto first_child = helpers.last();
  t.f.state([](CoordinatorState& s) {
    // Readiness has to list 33 as missing too before the wider request is made. As the running
    // request does not cover 33, it is replaced and not kept.
    evaluation_area(s).readiness = SteamTasksFixture::missing({"11", "22", "33"});
  });
  auto answer = ask({"11", "22", "33"});
  t.settle();
  ASSERT_TRUE(answer->value->has_value());
  EXPECT_TRUE(first_child->input_closed());
  child_says({HelperMessage::Item{"33", 1, 2, 1}});
  next_poll();
  // The polls give the watcher of the first request time to act. It must add no line and leave the
  // second request and its progress alone.
  next_poll();
  EXPECT_EQ(t.lines(),
            (std::vector<std::string>{"asking Steam for 2 mod(s)", "asking Steam for mods: stopped",
                                      "asking Steam for 3 mod(s)"}));
  t.f.state([](const CoordinatorState& s) {
    ASSERT_TRUE(mods_area(s).mods_request);
    EXPECT_EQ(mods_area(s).mods_request->seq, 2u);
    EXPECT_EQ(mods_area(s).mods_progress.size(), 1u);
  });
}

// What changes while the replaced request's child is stopped is looked at again before the new
// child starts: the new request is called off and no child is left running.
TEST(AskSteamForMods, ChangesWhileTheReplacedRequestStopsCallTheNewOneOff) {
  struct Row {
    const char* name;
    // Applied at the moment when the first child is being stopped and the second is not started
    // yet.
    std::function<void(CoordinatorState&)> change;
  };
  const std::vector<Row> rows = {
      {"launch marked",
       [](CoordinatorState& s) {
         game_area(s).pending_launch = PendingLaunch{};
         game_area(s).pending_launch->server_id = "eu-1";
       }},
      {"another server selected", SteamTasksFixture::select_another_server},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SteamTasksFixture fixture;
    test::ScriptedHelpers children{*fixture.f.os.programs};
    ready_for_mods(fixture);
    // Sets readiness to just the ids asked for, so that the second call asks for more than the
    // running request covers.
    const auto ask_for = [&](const std::vector<std::string>& ids) {
      fixture.f.state([&](CoordinatorState& s) {
        evaluation_area(s).readiness = SteamTasksFixture::missing(ids);
        core::start_mods_request(mods_area(s).mods_backoff, "eu-1", SteamTasksFixture::keys(ids));
      });
      return fixture.f.rt.start(
          ask_steam_for_mods(fixture.f.shared(), "eu-1", SteamTasksFixture::keys(ids), false));
    };
    auto first = ask_for({"11", "22"});
    fixture.settle();
    ASSERT_TRUE(first->done() && first->value->has_value());

    auto second = ask_for({"11", "22", "33"});
    // Draining stops short of the pool's jobs, so the task is caught in the middle of the
    // replacement. Settling here would finish it before the change could be made.
    fixture.f.rt.drain();
    // The first request's child is being stopped.
    ASSERT_EQ(fixture.f.rt.pool.held().size(), 1u);
    fixture.f.state(row.change);
    fixture.settle();
    ASSERT_TRUE(second->done());
    EXPECT_EQ(*second->value, std::unexpected(core::Problem{core::Problem::Changed{}}));
    EXPECT_EQ(children.count(), 1u);
    EXPECT_TRUE(children.last()->input_closed());
    EXPECT_EQ(fixture.lines(), (std::vector<std::string>{
                                   "asking Steam for 2 mod(s)", "asking Steam for mods: stopped",
                                   "asking Steam for mods: called off, things changed meanwhile"}));
    fixture.f.state([](const CoordinatorState& s) {
      EXPECT_FALSE(mods_area(s).mods_request);
      // The record was put in flight for the second request; being called off has to release it,
      // though that request had no child.
      EXPECT_FALSE(mods_area(s).mods_backoff.in_flight);
    });
  }
}

TEST_F(ModsRequestTest, TheCancelSignalStopsTheRequest) {
  start_request();
  // The test does not advance the clock afterwards: the signal itself has to end the request,
  // without a further poll coming due.
  c->cancel.raise();
  t.settle();
  EXPECT_FALSE(running());
  EXPECT_TRUE(helpers.last()->input_closed());
}

TEST_F(ModsRequestTest, AutomaticTaskHoldsItsCountUntilItEnds) {
  const auto tasks = [&] {
    return t.f.state([](const CoordinatorState& s) { return mods_area(s).mods_tasks_running; });
  };
  t.f.state([](CoordinatorState& s) {
    // Set by hand because a ModsTaskCount only gives a count back when it ends; the adding is part
    // of the spawn decision, which this test leaves out.
    mods_area(s).mods_tasks_running = 1;
    settings_area(s).auto_download_mods = true;
    settings_area(s).mods_consent = true;
  });
  auto first = t.start(mods_request_task(
      t.f.shared(), "eu-1", SteamTasksFixture::keys({"11", "22"}), ModsTaskCount(t.f.shared())));
  t.f.rt.drain();
  EXPECT_FALSE(first->done());
  EXPECT_EQ(tasks(), 1u) << "held while the request starts";
  t.settle();
  ASSERT_TRUE(first->done());
  EXPECT_EQ(tasks(), 0u);
  // The task is over once the child has been asked, while the request goes on, so the count covers
  // the asking and not the download.
  EXPECT_TRUE(running());

  // Called off (the automatic setting is off now): the answer is dropped, the count stays at 0.
  t.f.state([](CoordinatorState& s) { settings_area(s).auto_download_mods = false; });
  // The count is 0 already when this task gives its own back, so this also checks that it stops at
  // zero.
  auto second = t.start(mods_request_task(
      t.f.shared(), "eu-1", SteamTasksFixture::keys({"11", "22"}), ModsTaskCount(t.f.shared())));
  t.settle();
  ASSERT_TRUE(second->done());
  EXPECT_EQ(tasks(), 0u);
  EXPECT_TRUE(t.f.logged("asking Steam for mods: called off, things changed meanwhile"));
}

// Twelve signed-out rounds are asked again after 10 s each without counting; then the rounds
// count and the waits grow. Each request is decided by the readiness round's spawn decision and
// run by the automatic task.
TEST_F(ModsRequestTest, SignedOutRoundsThroughTheSpawnDecision) {
  t.f.state([](CoordinatorState& s) {
    settings_area(s).auto_download_mods = true;
    settings_area(s).mods_consent = true;
  });
  const auto wanted = SteamTasksFixture::keys({"11", "22"});
  // Each call may change the state: a decision for a request counts a task and puts the record in
  // flight. It is therefore called once when a round is due, and its result has to be run.
  const auto decide = [&] { return start_mods_download_task(t.f.shared(), "eu-1", true, wanted); };
  // Takes the decision by value, because its count is moved into the task, which gives it back at
  // its end.
  const auto run_round = [&](ModsTaskStart start) {
    ASSERT_EQ(start.kind, ModsTaskStart::Kind::Request);
    const auto before = helpers.count();
    auto task = t.start(
        mods_request_task(t.f.shared(), start.server_id, start.mods, std::move(*start.count)));
    t.settle();
    ASSERT_TRUE(task->done());
    ASSERT_EQ(helpers.count(), before + 1);
    child_says({HelperMessage::Fail{ModsJobProblem::SignedOut{}}});
    child_ends();
    next_poll();
    ASSERT_FALSE(running());
  };

  run_round(decide());
  for (int round = 1; round <= 16; ++round) {
    SCOPED_TRACE(round);
    const auto record = backoff();
    EXPECT_EQ(record.failures, static_cast<std::uint32_t>(round));
    // Rounds 1 to 12 give 0 counted and a wait of 10 s. Round 13 gives 1 and waits 60 s, round 14
    // waits 120 s, round 15 waits 300 s and round 16 waits 900 s, the last entry.
    const std::uint32_t counted = round <= 12 ? 0u : static_cast<std::uint32_t>(round - 12);
    EXPECT_EQ(record.attempts, counted);
    const std::array<std::chrono::seconds, 4> waits = {60s, 120s, 300s, 900s};
    const auto wait = counted == 0 ? 10s : waits[std::min<std::size_t>(counted - 1, 3)];
    // Both sides of the limit are checked: one second early nothing is due, and at the full wait
    // the request is.
    t.f.rt.advance(wait - 1s);
    t.settle();
    EXPECT_EQ(decide().kind, ModsTaskStart::Kind::None) << "not yet";
    t.f.rt.advance(1s);
    t.settle();
    run_round(decide());
  }
}

TEST_F(ModsRequestTest, ARestartOfSteamEndsTheRunningRequest) {
  start_request();
  // The process list is given without Steam in it before the restart begins.
  t.running({"explorer.exe"});
  auto restarted = t.f.rt.start(restart_steam_now(t.f.shared()));
  t.settle();
  t.f.rt.advance(500ms);
  t.settle();
  ASSERT_TRUE(restarted->done());
  EXPECT_FALSE(running());
  EXPECT_TRUE(helpers.last()->input_closed());
  // The order of the lines is part of the check: the request is stopped before the restart is
  // reported.
  EXPECT_EQ(lines_after_start(),
            (std::vector<std::string>{"asking Steam for mods: stopped", "restarted Steam"}));
}

}  // namespace
}  // namespace kovra::runtime
