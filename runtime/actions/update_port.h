#pragma once

// The launcher's own update as the update commands and the automatic update loop work on it: what
// the last check found, which version may be installed without asking the player, and what an
// install must not disturb.

#include "runtime/async/async_mutex.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/coordinator/worker_port.h"
#include "runtime/steam/steam_port.h"

#include <asio/awaitable.hpp>

#include <expected>
#include <optional>
#include <string>

namespace kovra::runtime {

struct UpdateAreas {
  UpdatesState& updates;
  const GameState& game;           // a launch under way holds an install back
  const core::Settings& settings;  // whether updates install without asking
  static UpdateAreas of(CoordinatorState& s) {
    return {updates_area(s), game_area(s), settings_area(s)};
  }
};

class UpdatePort : public WorkerPort<UpdateAreas> {
 public:
  using WorkerPort::WorkerPort;

  // The update check's lock; none when the wait was cancelled.
  [[nodiscard]] asio::awaitable<std::optional<async::AsyncMutex::Guard>> lock_update_check() const;
  // The process lock an install takes, and the mods request it stops.
  [[nodiscard]] SteamPort steam() const { return shared(); }
};

// One update check: the newer version found (none: up to date), or the failure's text ("timed
// out" when the caller's deadline passed).
using UpdateCheckOutcome = std::expected<std::optional<std::string>, std::string>;

// Stores the outcome and logs it when something changed ("launcher update: none", "launcher
// update: <v> available", "launcher update: check failed: <text>"). Gives the failure's text back
// so the caller can answer with it; none after a successful check.
[[nodiscard]] std::optional<std::string> record_update_check(const UpdatePort& port,
                                                             UpdateCheckOutcome outcome);

// The available version when it may be installed without asking: automatic updates on, no launch
// pending, no install running, and not the version whose install was already tried. The caller
// holds the state lock.
[[nodiscard]] std::optional<std::string> auto_install_candidate(const UpdateAreas& areas);

// The same question from outside the state lock.
[[nodiscard]] bool auto_install_candidate_locked(const UpdatePort& port);

}  // namespace kovra::runtime
