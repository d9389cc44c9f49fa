/*
 * Tells whether an ended game run crashed by comparing what it left with what was noted at its
 * start. note_game_dumps puts the earlier dump names and the process ids into the current run;
 * watch_game_crash takes a run by value, looks for a new dump and a matching record, logs a find
 * and tries to store it as the launch problem. Shared state is touched only inside with_areas,
 * never across an await, so both writers check the run number again before they write.
 */
#include "runtime/readiness/crash_watch.h"

#include "core/json/log_form.h"
#include "core/snapshot/errors_json.h"
#include "runtime/async/waits.h"
#include "runtime/ops/blocking_jobs.h"

#include <fmt/format.h>

#include <chrono>
#include <utility>

namespace kovra::runtime {

namespace {

using namespace std::chrono_literals;

// The pauses before the two looks at what the run left: the system writes its record and the game
// its dump a little after the process has gone.
constexpr std::array kLookPauses{async::Clock::duration(5s), async::Clock::duration(20s)};
// Waiting for the launch watch to settle the launch before the crash becomes its problem.
constexpr int kStoreTries = 30;
// No pause comes before the first try, so 30 tries wait at most 29 pauses, 58 seconds in all.
constexpr auto kStorePause = 2s;

std::string record_text(const std::optional<core::CrashRecord>& record) {
  if (!record) {
    return "none";
  }
  // A record without a code still names its module; a code is padded to eight digits, so 5 reads
  // 0x00000005.
  if (!record->exception_code) {
    return fmt::format("{} code ?", record->module);
  }
  return fmt::format("{} code {:#010x}", record->module, *record->exception_code);
}

asio::awaitable<std::optional<std::vector<core::CrashRecord>>> recent_crashes(
    const CrashWatchPort& port, std::uint64_t started_unix) {
  const auto now = port.wall().unix_now();
  // The query takes a span back from now: a start at 1000 and a clock at 1600 give 600. A clock
  // set back behind the start gives 0, where the unsigned subtraction would wrap to a huge span.
  const std::uint64_t span = now > started_unix ? now - started_unix : 0;
  auto job = run_app_crashes_job(port.env(), port.platform(), span);
  auto records = co_await std::move(job);
  if (!records) {
    co_return std::nullopt;
  }
  co_return std::move(*records);
}

// Only Wait leads to another try; Left gives the crash up for good, because the state has moved
// on.
enum class StoreStep : std::uint8_t { Stored, Left, Wait };

// One try at recording the crash of run `run` as the launch problem.
StoreStep store_crash(const CrashWatchPort& port, std::uint64_t run,
                      const std::optional<core::CrashCause>& cause) {
  return port.with_areas([&](const CrashWatchAreas& areas) {
    GameState& game = areas.game;
    if (game.game_run_counter != run || game.game_running) {
      return StoreStep::Left;
    }
    // The test is for presence alone, so a launch whose outcome is already set holds the crash
    // back too until it is taken away.
    if (game.pending_launch) {
      return StoreStep::Wait;
    }
    // An early exit is the one problem a crash replaces, being the closer account of the same end;
    // another problem stays.
    if (game.launch_problem && !game.launch_problem->is<core::Problem::GameExitedEarly>()) {
      return StoreStep::Left;
    }
    game.launch_problem = core::Problem{core::Problem::GameCrashed{cause}};
    return StoreStep::Stored;
  });
}

}  // namespace

std::string crash_line(const std::optional<std::string>& dump,
                       const std::optional<core::CrashRecord>& record,
                       const std::optional<core::CrashCause>& cause) {
  return fmt::format("game crashed: dump {}, Windows record {}, cause {}", dump.value_or("none"),
                     record_text(record), core::log_form(cause));
}

asio::awaitable<std::optional<std::vector<core::CrashDump>>> list_game_dumps(CrashWatchPort port) {
  const bool known = port.with_areas(
      [](const CrashWatchAreas& areas) { return areas.evaluation.game_install.has_value(); });
  if (!known) {
    co_return std::nullopt;
  }
  auto job = run_crash_dumps_job(port.env(), port.platform());
  auto dumps = co_await std::move(job);
  if (!dumps) {
    co_return std::nullopt;
  }
  co_return std::move(*dumps);
}

asio::awaitable<void> note_game_dumps(CrashWatchPort port, std::uint64_t run) {
  auto ids_job = run_game_process_ids_job(port.env(), port.platform());
  auto ids = co_await std::move(ids_job);
  std::optional<std::vector<std::uint32_t>> process_ids;
  // An empty id list is kept as none, which makes the crash watch skip the record query.
  if (ids && *ids && !(*ids)->empty()) {
    process_ids = std::move(**ids);
  }
  auto listing = list_game_dumps(port);
  auto dumps = co_await std::move(listing);
  // None means the listing failed, while an empty list means that there were no dumps before the
  // run.
  std::optional<std::vector<std::string>> names;
  if (dumps) {
    names.emplace();
    for (auto& dump : *dumps) {
      names->push_back(std::move(dump.name));
    }
  }
  port.with_areas([&](const CrashWatchAreas& areas) {
    auto& game_run = areas.game.game_run;
    if (game_run && game_run->run == run) {
      game_run->dumps_before = std::move(names);
      game_run->process_ids = std::move(process_ids);
    }
  });
}

asio::awaitable<void> watch_game_crash(CrashWatchPort port, GameRun run) {
  std::optional<std::string> dump;
  std::optional<core::CrashRecord> record;
  // The looks come about 5 and 25 seconds after the end; the second is skipped once both dump and
  // record are found.
  for (const auto pause : kLookPauses) {
    auto wait = async::sleep_or_cancel(port.clock(), port.cancel(), pause);
    const auto waited = co_await std::move(wait);
    if (waited == async::WaitResult::Cancelled) {
      co_return;
    }
    auto listing = list_game_dumps(port);
    auto dumps = co_await std::move(listing);
    if (dumps) {
      dump = core::new_crash_dump(run.dumps_before, *dumps, run.started_unix);
    }
    // Without process ids no record can be matched to this run, so only a dump can then show a
    // crash.
    if (run.process_ids) {
      auto query = recent_crashes(port, run.started_unix);
      auto records = co_await std::move(query);
      // A query that failed says nothing: a record an earlier look found stays, as a dump does.
      if (records) {
        record = core::find_game_crash_record(*records, *run.process_ids);
      }
    }
    if (dump && record) {
      break;
    }
  }
  if (!dump && !record) {
    co_return;
  }
  const auto cause = record ? core::crash_cause(*record) : std::nullopt;
  // Logged before the store tries, so the line stands even when the problem is never stored.
  port.log_line(crash_line(dump, record, cause));
  for (int attempt = 0; attempt < kStoreTries; ++attempt) {
    if (attempt > 0) {
      auto wait = async::sleep_or_cancel(port.clock(), port.cancel(), kStorePause);
      const auto waited = co_await std::move(wait);
      if (waited == async::WaitResult::Cancelled) {
        co_return;
      }
    }
    const auto step = store_crash(port, run.run, cause);
    if (step == StoreStep::Stored) {
      port.publish();
    }
    if (step != StoreStep::Wait) {
      co_return;
    }
  }
}

}  // namespace kovra::runtime
