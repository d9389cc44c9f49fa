#pragma once

// The connection checkup's and the link watch's part of the coordinator: the network record they
// keep, and what they read of the chosen server, the game and the last readiness evaluation.

#include "runtime/coordinator/worker_port.h"

namespace kovra::runtime {

struct ConnectionAreas {
  NetworkState& network;
  const GameState& game;
  const core::Settings& settings;
  const ServerListState& server_list;
  const EvaluationState& evaluation;       // the mods to check, the game's install
  const InstanceDocsState& instance_docs;  // the chosen server's admission

  static ConnectionAreas of(CoordinatorState& s) {
    return {network_area(s),     game_area(s),       settings_area(s),
            server_list_area(s), evaluation_area(s), instance_docs_area(s)};
  }
};

class ConnectionPort : public WorkerPort<ConnectionAreas> {
 public:
  using WorkerPort::WorkerPort;
};

}  // namespace kovra::runtime
