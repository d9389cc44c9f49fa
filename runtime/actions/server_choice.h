#pragma once

// The player's choice of server: stored in the settings, the previous choice's state dropped, a
// mods request of another server ended, and the readiness loop woken for the new one.

#include "runtime/actions/command_frame.h"
#include "runtime/coordinator/settings_port.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/steam/steam_port.h"

#include <asio/awaitable.hpp>

#include <string>

namespace kovra::runtime {

// The listed servers, and what belonged to the previous choice: the readiness record, the Steam
// restart offer, the VPN bypass's status and a mods request of another server.
struct ServerChoiceAreas {
  ServerListState& server_list;
  EvaluationState& evaluation;
  SteamState& steam;
  NetworkState& network;
  const ModsState& mods;
  static ServerChoiceAreas of(CoordinatorState& s) {
    return {server_list_area(s), evaluation_area(s), steam_area(s), network_area(s), mods_area(s)};
  }
};

class ServerChoicePort : public WorkerPort<ServerChoiceAreas> {
 public:
  using WorkerPort::WorkerPort;

  [[nodiscard]] SettingsPort settings() const { return shared(); }
  [[nodiscard]] SteamPort steam() const { return shared(); }
};

// `id` must name a listed server exactly (bytes, case and all); otherwise SERVER_NOT_FOUND, not
// logged. Choosing the server already chosen still saves and resets.
[[nodiscard]] asio::awaitable<ActionResult> select_server(ServerChoicePort port, std::string id);

}  // namespace kovra::runtime
