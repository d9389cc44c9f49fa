#pragma once

// The port of the route past the VPN and of its setting: the bypass status they keep, the game's
// state a switch-off waits out, the route lock, the administrator flag of an elevated change and
// the settings' save.

#include "core/snapshot/internal_states.h"
#include "platform/context/admin_actions.h"
#include "runtime/actions/command_frame.h"
#include "runtime/async/async_mutex.h"
#include "runtime/async/blocking_pool.h"
#include "runtime/coordinator/settings_port.h"
#include "runtime/coordinator/worker_port.h"

#include <asio/awaitable.hpp>

#include <optional>

namespace kovra::runtime {

struct VpnAreas {
  NetworkState& network;
  const GameState& game;
  static VpnAreas of(CoordinatorState& s) { return {network_area(s), game_area(s)}; }
};

class VpnPort : public WorkerPort<VpnAreas> {
 public:
  using WorkerPort::WorkerPort;

  // The route lock, which also guards the file of the routes this launcher added.
  [[nodiscard]] asio::awaitable<std::optional<async::AsyncMutex::Guard>> lock_routes() const;

  // The settings' save, as the settings commands make it.
  [[nodiscard]] SettingsPort settings() const { return shared(); }
};

}  // namespace kovra::runtime
