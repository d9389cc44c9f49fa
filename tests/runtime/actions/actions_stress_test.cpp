// Bounded runs with real threads, for ThreadSanitizer: many setting and server-choice commands at
// once, each on a strand of its own over a multi-threaded context and a real blocking pool, against
// a coordinator on a temporary data directory. Every change must end in the state and in the file,
// and every flag a body sets must be cleared when the bodies have answered.

#include "core/records/settings.h"
#include "platform/context/context.h"
#include "runtime/actions/mod_files_commands.h"
#include "runtime/actions/mods_download.h"
#include "runtime/actions/server_choice.h"
#include "runtime/actions/settings_commands.h"
#include "runtime/actions/steam_commands.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/mods_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/coordinator/state/steam_state.h"
#include "tests/support/temp_dir.h"
#include "tests/support/threaded_run.h"

#include <gtest/gtest.h>
#include <asio/io_context.hpp>

#include <atomic>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace kovra::runtime {
namespace {

// Throws instead of asserting, because gtest's ASSERT macros need a function returning void and
// this one is called from a constructor's initialiser list.
std::shared_ptr<const platform::PlatformContext> system_context(const test::TempDir& dir) {
  auto context = platform::init_logs_and_http(dir.path());
  if (!context) {
    throw std::runtime_error("no platform context");
  }
  return *context;
}

// A coordinator over the real system, a real blocking pool and clocks, on a temporary data
// directory, with "eu-1" and "eu-2" listed; bodies spawned on strands of their own run on four
// threads.
class StressRun {
 public:
  // dir_ is declared before run_, so the directory exists by the time system_context reads its
  // path. The servers are added before a body is spawned, so select_server finds both ids from the
  // first round on.
  StressRun() : run_(system_context(dir_), test::threaded_run_config(), 4, 16) {
    coordinator = run_.coordinator;
    coordinator->with_state([](CoordinatorState& state) {
      for (const char* id : {"eu-1", "eu-2"}) {
        core::Server server;
        server.id = id;
        server.name = id;
        server.host = "203.0.113.5";
        server.port = 2302;
        server_list_area(state).servers.push_back(server);
      }
    });
  }
  StressRun(const StressRun&) = delete;
  StressRun& operator=(const StressRun&) = delete;
  // coordinator is declared first and would otherwise be destroyed last, after the directory and
  // run_. Dropping it here releases this reference while both still exist.
  ~StressRun() { coordinator.reset(); }

  // Only queues the body: io_ has no thread until run() gives it four, so the bodies queued by a
  // test compete from the start.
  void spawn(asio::awaitable<ActionResult> body) {
    test::spawn_on_strand(io_, count(std::move(body)));
  }
  void run() { test::run_on_threads(io_, 4); }

  [[nodiscard]] const std::filesystem::path& dir() const { return dir_.path(); }

  std::shared_ptr<Coordinator> coordinator;
  // Atomic because bodies on different strands finish on different threads at the same time.
  std::atomic<int> answered{0};
  std::atomic<int> failed{0};

 private:
  // Takes the body by value so that the coroutine frame owns it until it ends. A body that throws
  // reaches neither counter, which leaves answered short of the expected total.
  asio::awaitable<void> count(asio::awaitable<ActionResult> body) {
    const ActionResult result = co_await std::move(body);
    if (!result) {
      failed.fetch_add(1);
    }
    answered.fetch_add(1);
  }

  test::TempDir dir_;
  test::RealTimeCoordinator run_;
  asio::io_context io_;
};

TEST(ActionsStress, SettersAndServerChoicesAtOnceKeepEveryChange) {
  StressRun run;
  constexpr int kRounds = 20;
  for (int i = 0; i < kRounds; ++i) {
    // Even rounds ask for true and odd ones for false, so the last writer decides and the test
    // does not assert this value.
    run.spawn(set_auto_update(run.coordinator, i % 2 == 0));
    run.spawn(set_language(run.coordinator, core::Language::Pl));
    run.spawn(select_server(run.coordinator, i % 2 == 0 ? "eu-1" : "eu-2"));
    run.spawn(set_ru_relay(run.coordinator, true));
    run.spawn(set_profile_name(run.coordinator, "  Ivan "));
    run.spawn(decline_steam_restart(run.coordinator));
  }
  run.run();

  // 20 rounds of 6 commands make 120 answers; a lost or hanging body would show up here.
  EXPECT_EQ(run.answered.load(), kRounds * 6);
  EXPECT_EQ(run.failed.load(), 0);
  // The lambda returns a copy, so the checks below read it without holding the state.
  const core::Settings settings = run.coordinator->with_state(
      [](const CoordinatorState& state) { return settings_area(state); });
  EXPECT_EQ(settings.language, core::Language::Pl);
  EXPECT_TRUE(settings.ru_relay);
  EXPECT_EQ(settings.profile_name, "Ivan");
  // Which choice lands last depends on scheduling, so both ids are accepted.
  EXPECT_TRUE(settings.server_id == "eu-1" || settings.server_id == "eu-2");
  // Compares the file with the text of the final state: a save that overtook a newer one would
  // leave an older setting on disk.
  EXPECT_EQ(test::whole_file(run.dir() / "settings.json"), core::settings_file_text(settings));
}

TEST(ActionsStress, ChecksRepairsAndSteamCommandsAtOnceLeaveNoFlagSet) {
  StressRun run;
  const auto library = run.dir() / "library";
  // Mod 11 gets a folder on disk while 12 is listed without one, so the checks meet both a present
  // and an absent mod.
  std::filesystem::create_directories(library / "steamapps/workshop/content/221100/11/addons");
  run.coordinator->with_state([&](CoordinatorState& state) {
    core::GameInstall install;
    install.library_dir = library.string();
    install.game_dir = (library / "steamapps/common/DayZ").string();
    evaluation_area(state).game_install = install;
    core::Readiness readiness;
    readiness.server_id = "eu-1";
    readiness.state = core::ReadinessState::Ready;
    readiness.notice = core::Problem::Ready{};
    for (const char* id : {"11", "12"}) {
      core::ModEntry mod;
      mod.id = id;
      mod.state = core::ModState::Ready;
      mod.local = "1";
      readiness.mods.push_back(mod);
    }
    evaluation_area(state).readiness = readiness;
    // Matches readiness.server_id, so the prepared readiness belongs to the chosen server.
    settings_area(state).server_id = "eu-1";
  });
  constexpr int kRounds = 10;
  for (int i = 0; i < kRounds; ++i) {
    run.spawn(check_mod_files(run.coordinator, i % 2 == 0 ? "11" : "12"));
    run.spawn(redownload_mod(run.coordinator, "11"));
    run.spawn(start_steam(run.coordinator));
    run.spawn(open_workshop(run.coordinator, "11"));
    run.spawn(download_mods(run.coordinator));
  }
  run.run();

  // Counts answers, not successes: commands that compete for the same mod or for Steam may answer
  // with a problem.
  EXPECT_EQ(run.answered.load(), kRounds * 5);
  run.coordinator->with_state([](const CoordinatorState& state) {
    EXPECT_FALSE(steam_area(state).steam_restarting);
    EXPECT_FALSE(steam_area(state).mod_removal_active);
    EXPECT_EQ(mods_area(state).mods_tasks_running, 0U);
    // No check at all is fine, but one that is present must be Done; another phase would mean a
    // check left behind.
    EXPECT_TRUE(!mods_area(state).mod_files_check ||
                mods_area(state).mod_files_check->phase == core::ModCheckPhase::Done);
  });
  // With the bodies ended, a lock still held here would block the commands that come after.
  EXPECT_FALSE(run.coordinator->process_lock.locked());
  EXPECT_FALSE(run.coordinator->steam_start_lock.locked());
  EXPECT_FALSE(run.coordinator->settings_lock.locked());
}

}  // namespace
}  // namespace kovra::runtime
