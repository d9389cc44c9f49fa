#pragma once

// The port of the play flow.

#include "core/records/state_files.h"
#include "core/snapshot/readiness.h"
#include "runtime/async/async_mutex.h"
#include "runtime/coordinator/launch_journal.h"
#include "runtime/coordinator/worker_port.h"
#include "runtime/launch/vpn_port.h"
#include "runtime/ops/call_site_run.h"
#include "runtime/ops/data_dir_ops.h"
#include "runtime/ops/program_starts.h"
#include "runtime/readiness/evaluation_port.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <optional>

namespace kovra::runtime {

struct PlayAreas {
  const core::Settings& settings;
  const ServerListState& server_list;
  GameState& game;
  EvaluationState& evaluation;
  const UpdatesState& updates;
  static PlayAreas of(CoordinatorState& s) {
    return {settings_area(s), server_list_area(s), game_area(s), evaluation_area(s),
            updates_area(s)};
  }
};

class PlayPort : public WorkerPort<PlayAreas> {
 public:
  using WorkerPort::WorkerPort;

  [[nodiscard]] EvaluationPort evaluation() const { return shared(); }
  [[nodiscard]] VpnPort vpn() const { return shared(); }
  [[nodiscard]] LaunchJournalPort journal() const { return shared(); }

  // The process lock: one launch, install or Steam action on the game's processes at a time.
  [[nodiscard]] asio::awaitable<std::optional<async::AsyncMutex::Guard>> lock_process() const;
  // Starts the game while the launch is still the one prepared (retry_start_game).
  [[nodiscard]] asio::awaitable<RetryOutcome<bool, GameStartError>> start_game(
      GameStartRequest request) const;
};

}  // namespace kovra::runtime
