#pragma once

// The live-servers loop's port.

#include "runtime/coordinator/worker_port.h"

namespace kovra::runtime {

// The live-servers round stores its answers by the listed servers and the relay setting, and
// rests while the game runs with the window in the background.
struct LiveServersAreas {
  ServerListState& server_list;
  const core::Settings& settings;
  const GameState& game;
  static LiveServersAreas of(CoordinatorState& s) {
    return {server_list_area(s), settings_area(s), game_area(s)};
  }
};

class LiveServersPort : public WorkerPort<LiveServersAreas> {
 public:
  using WorkerPort::WorkerPort;
};

}  // namespace kovra::runtime
