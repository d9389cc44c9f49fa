#pragma once

// The Steam tasks' part of the coordinator: what the launcher does to the Steam client (find it,
// close it, restart it, hand it an address) and the mods request it makes to Steam.

#include "core/steam/steam_restart.h"
#include "runtime/async/async_mutex.h"
#include "runtime/coordinator/settings_port.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/coordinator/worker_port.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <optional>

namespace kovra::runtime {

// The tasks write Steam's and the mods request's areas; the last check before a restart the
// launcher makes by itself reads the others.
struct SteamAreas {
  const core::Settings& settings;
  const ServerListState& server_list;
  const EvaluationState& evaluation;
  const GameState& game;
  const UpdatesState& updates;
  SteamState& steam;
  ModsState& mods;

  static SteamAreas of(CoordinatorState& s) {
    return {settings_area(s), server_list_area(s), evaluation_area(s), game_area(s),
            updates_area(s),  steam_area(s),       mods_area(s)};
  }
};

class SteamPort : public WorkerPort<SteamAreas> {
 public:
  using WorkerPort::WorkerPort;

  // The Steam phase lock: a Steam start or close that the launcher records cannot fall between
  // the readiness evaluation's reading of Steam's sign-in and its debounce.
  [[nodiscard]] asio::awaitable<std::optional<async::AsyncMutex::Guard>> lock_steam_phase() const;
  // Held from before Steam is looked up until a start has returned.
  [[nodiscard]] asio::awaitable<std::optional<async::AsyncMutex::Guard>> lock_steam_start() const;
  [[nodiscard]] asio::awaitable<std::optional<async::AsyncMutex::Guard>> lock_process() const;
  [[nodiscard]] asio::awaitable<std::optional<async::AsyncMutex::Guard>> lock_mods() const;

  // The settings' save, for the player's consent to mods downloads.
  [[nodiscard]] SettingsPort settings() const { return shared(); }

  // The time since the coordinator's creation, as the Steam restart watch and the mods request's
  // back-off count it.
  [[nodiscard]] core::SinceStart since_start() const {
    return std::chrono::duration_cast<core::SinceStart>(uptime());
  }
};

}  // namespace kovra::runtime
