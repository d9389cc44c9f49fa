/*
 * Checks what reaches the operating system when a prepared game launch, a web address or a Steam
 * address is to be opened. The scripted system records the programs spawned, and a test lets the
 * coroutine queue its job, runs the pool and reads that record or the outcome. A launch also
 * passes a check inside the job, just before the start, which can compare the request with the
 * coordinator's current server list.
 */
#include "runtime/ops/program_starts.h"

#include "runtime/coordinator/coordinator_ops.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/runtime/ops/ops_fixture.h"

#include <gtest/gtest.h>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using StartOutcome = RetryOutcome<bool, GameStartError>;

GameStartRequest prepared_launch(std::uint64_t generation = 0) {
  GameStartRequest request;
  request.launch.game_dir = "/games/DayZ";
  request.launch.arguments = {"-connect=203.0.113.5", "-port=2302", "-password=pw", "-name=Me"};
  request.launch.mod_dirs = {"/workshop/1559212036", "/workshop/1564026768"};
  request.server_id = "eu-1";
  request.generation = generation;
  return request;
}

// A check with a fixed answer, for tests that need no coordinator behind it.
LaunchCheck holds(bool value) {
  return [value](const GameStartRequest&) { return value; };
}

// Takes one start from queuing to its result without moving the clock, so the time limit cannot
// pass here. If the operation is not done, the expectation records that and a timed-out outcome is
// returned, since there is no value to read.
StartOutcome run_start(test::OpsFixture& fx, GameStartRequest request, LaunchCheck check) {
  auto r = fx.rt.start(retry_start_game(fx.rt.env(), fx.ctx, std::move(request), std::move(check)));
  fx.rt.drain();
  fx.rt.pool.run_all();
  fx.rt.drain();
  EXPECT_TRUE(r->done());
  return r->done() ? *r->value : StartOutcome::timed_out();
}

// The start receives the whole prepared plan: the folder it runs in, every argument and the mods.
TEST(GameStart, StartsTheWholePreparedLaunch) {
  test::OpsFixture fx;
  const StartOutcome outcome = run_start(fx, prepared_launch(), holds(true));
  EXPECT_EQ(outcome, StartOutcome::ok(true));
  const auto spawned = fx.os.programs->spawned();
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0].program, fs::path("/games/DayZ") / "DayZ_BE.exe");
  EXPECT_EQ(spawned[0].working_dir, fs::path("/games/DayZ"));
  // The prepared arguments keep their order, and the mod folders follow as one last argument,
  // joined with semicolons.
  EXPECT_EQ(spawned[0].args, (std::vector<std::string>{
                                 "-connect=203.0.113.5", "-port=2302", "-password=pw", "-name=Me",
                                 "-mod=/workshop/1559212036;/workshop/1564026768"}));
}

TEST(GameStart, NoModsGiveNoModArgument) {
  test::OpsFixture fx;
  GameStartRequest request = prepared_launch();
  request.launch.mod_dirs.clear();
  request.launch.arguments = {"-connect=203.0.113.5", "-port=2302"};
  EXPECT_EQ(run_start(fx, std::move(request), holds(true)), StartOutcome::ok(true));
  EXPECT_EQ(fx.os.programs->spawned().at(0).args,
            (std::vector<std::string>{"-connect=203.0.113.5", "-port=2302"}));
}

// A check that says no is not an error: the outcome is Ok with the value false. Callers must
// therefore read the value, as the Ok status alone does not mean that the game started.
TEST(GameStart, LaunchThatNoLongerHoldsStartsNothing) {
  test::OpsFixture fx;
  EXPECT_EQ(run_start(fx, prepared_launch(), holds(false)), StartOutcome::ok(false));
  EXPECT_TRUE(fx.os.programs->spawned().empty());
}

TEST(GameStart, ServerListReloadedSincePreparingStartsNothing) {
  test::OpsFixture fx;
  auto coordinator = fx.coordinator();
  // The generation is read before the reload, as a prepared request would carry it. The check
  // first holds for that number; after the increment the same request is out of date and starts
  // nothing.
  const std::uint64_t prepared = coordinator->with_state(
      [](const CoordinatorState& state) { return server_list_area(state).server_list_generation; });
  LaunchCheck check = launch_check_of(coordinator);
  EXPECT_TRUE(check(prepared_launch(prepared)));
  coordinator->with_state(
      [](CoordinatorState& state) { ++server_list_area(state).server_list_generation; });
  EXPECT_EQ(run_start(fx, prepared_launch(prepared), launch_check_of(coordinator)),
            StartOutcome::ok(false));
  EXPECT_TRUE(fx.os.programs->spawned().empty());
}

TEST(GameStart, AntivirusRefusalIsTold) {
  test::OpsFixture fx;
  fx.os.programs->on_spawn =
      [](const platform::Command&) -> std::expected<void, platform::PlatformError> {
    // The code 225 is what marks this refusal as coming from an antivirus; the kind is only
    // Uncategorized.
    return std::unexpected(platform::PlatformError{
        platform::ErrorKind::Uncategorized, 225, "virus (os error 225)", {}, {}});
  };
  const StartOutcome outcome = run_start(fx, prepared_launch(), holds(true));
  ASSERT_EQ(outcome.status(), RetryStatus::Failed);
  EXPECT_TRUE(outcome.error().antivirus);
  // rfind with position 0 looks at the very start only, so a result of 0 means that the text
  // begins with this prefix.
  EXPECT_EQ(display_text(outcome.error()).rfind("antivirus: ", 0), 0u);
}

TEST(GameStart, JobThatThrowsIsAFailureWithThePoolsText) {
  test::OpsFixture fx;
  // The check runs inside the pool's job, so its exception becomes a Failed outcome with the
  // pool's prefix before the message, and the antivirus flag stays false.
  const StartOutcome outcome =
      run_start(fx, prepared_launch(),
                [](const GameStartRequest&) -> bool { throw std::runtime_error("state gone"); });
  EXPECT_EQ(outcome, StartOutcome::failed({false, "blocking job failed: state gone"}));
}

TEST(GameStart, StartStillRunningAfterTwentySecondsTimesOut) {
  test::OpsFixture fx;
  auto r = fx.rt.start(retry_start_game(fx.rt.env(), fx.ctx, prepared_launch(), holds(true)));
  // The pool is not run before this, so the job is still queued when the limit passes.
  fx.rt.advance(20s);
  ASSERT_TRUE(r->done());
  EXPECT_EQ(r->value->status(), RetryStatus::TimedOut);
  // The job is not withdrawn: the game may still start afterwards.
  fx.rt.pool.run_all();
  EXPECT_EQ(fx.os.programs->spawned().size(), 1u);
}

TEST(ProgramOpenings, PlainHttpAddressIsRefusedAndNothingStarts) {
  test::OpsFixture fx;
  auto r =
      fx.rt.start(retry_open_https_url_in_open_news(fx.rt.env(), fx.ctx, "http://example.com/"));
  fx.rt.drain();
  fx.rt.pool.run_all();
  fx.rt.drain();
  ASSERT_TRUE(r->done());
  // The refusal comes back as the action's failure text, so the user can be told why nothing
  // opened.
  EXPECT_EQ(action_failure_text(*r->value), std::optional<std::string>("not an https address"));
  EXPECT_TRUE(fx.os.programs->spawned().empty());
}

TEST(ProgramOpenings, SteamAddressGoesToSteamAsItsOneArgument) {
  test::OpsFixture fx;
  auto r =
      fx.rt.start(retry_open_steam_url(fx.rt.env(), fx.ctx, "/steam", "steam://open/downloads"));
  fx.rt.drain();
  fx.rt.pool.run_all();
  fx.rt.drain();
  ASSERT_TRUE(r->done());
  EXPECT_TRUE(r->value->is_ok());
  const auto spawned = fx.os.programs->spawned();
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0].args, (std::vector<std::string>{"steam://open/downloads"}));
}

}  // namespace
}  // namespace kovra::runtime
