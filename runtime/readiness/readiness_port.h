#pragma once

// The ports of the readiness round and of the game crash watch it starts.
//
// The round reads the selected server, its profile name and the kept readiness record, and settles
// a launch in the game area. The step of its process list reads the whole state, because the game
// coming or going runs the selection's followers: that step is a port method. The round's mods
// and Steam follow-ups are the coordinator's and the Steam group's own steps, reached through the
// port as well.

#include "core/snapshot/mods.h"
#include "core/snapshot/readiness.h"
#include "runtime/async/clock.h"
#include "runtime/coordinator/launch_journal.h"
#include "runtime/coordinator/selection/selection.h"
#include "runtime/coordinator/worker_port.h"
#include "runtime/readiness/evaluation_port.h"
#include "runtime/readiness/launch_watch.h"
#include "runtime/steam/mods_restart_ops.h"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kovra::runtime {

struct CrashWatchAreas {
  GameState& game;
  const EvaluationState& evaluation;  // where the game is installed
  static CrashWatchAreas of(CoordinatorState& s) { return {game_area(s), evaluation_area(s)}; }
};

class CrashWatchPort : public WorkerPort<CrashWatchAreas> {
 public:
  using WorkerPort::WorkerPort;
};

struct ReadinessRoundAreas {
  const core::Settings& settings;
  const ServerListState& server_list;
  GameState& game;
  const EvaluationState& evaluation;
  static ReadinessRoundAreas of(CoordinatorState& s) {
    return {settings_area(s), server_list_area(s), game_area(s), evaluation_area(s)};
  }
};

class ReadinessRoundPort : public WorkerPort<ReadinessRoundAreas> {
 public:
  using WorkerPort::WorkerPort;

  [[nodiscard]] CrashWatchPort crash_watch() const { return shared(); }
  [[nodiscard]] EvaluationPort evaluation() const { return shared(); }
  [[nodiscard]] LaunchJournalPort launch_journal() const { return shared(); }
  [[nodiscard]] SteamPort steam() const { return shared(); }

  // Reloads the server list on the blocking pool (await_blocking_job).
  [[nodiscard]] asio::awaitable<void> reload_server_list() const;
  // In one section of the state lock: the game run from the process list (step_game_run), then
  // the launch watch's step.
  [[nodiscard]] std::pair<GameRunStep, LaunchWatchStep> step_processes(
      const std::optional<std::vector<std::string>>& processes, std::uint64_t unix_now,
      async::Clock::time_point now) const;
  // Runs `task` on its own; a fault is logged with `name`.
  void start_task(const asio::any_io_executor& ex, asio::awaitable<void> task,
                  std::string_view name) const;
  // The link watch over game run `run`.
  [[nodiscard]] asio::awaitable<void> watch_link(std::uint64_t run) const;
  // The mods task a stored readiness asks for (start_mods_download_task).
  [[nodiscard]] ModsTaskStart start_mods_download(std::string_view server_id, bool missing,
                                                  std::optional<core::ModKeyList> automatic) const;
  // The automatic mods request (mods_request_task).
  [[nodiscard]] asio::awaitable<void> request_mods(std::string server_id, core::ModKeyList mods,
                                                   ModsTaskCount count) const;
  // The Steam restart offer for mods awaiting an update, and the restart (offer_steam_restart,
  // restart_steam_for_mods).
  [[nodiscard]] std::optional<core::ModKeyList> offer_steam_restart(
      std::optional<core::ModKeyList> awaiting, bool battleye_absent) const;
  [[nodiscard]] asio::awaitable<void> restart_steam_for_mods(core::ModKeyList restart_list) const;
};

}  // namespace kovra::runtime
