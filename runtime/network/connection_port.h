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
    return {s.network, s.game, s.settings, s.server_list, s.evaluation, s.instance_docs};
  }
};

class ConnectionPort : public WorkerPort<ConnectionAreas> {
 public:
  using WorkerPort::WorkerPort;
};

}  // namespace kovra::runtime
