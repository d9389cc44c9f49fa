#pragma once

// The weather and admission loops' part of the coordinator: the selected server's instance
// documents they keep, and what they read to find that server.

#include "runtime/coordinator/worker_port.h"
#include "runtime/ops/network_reads.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace kovra::runtime {

struct InstanceDocsAreas {
  InstanceDocsState& instance_docs;
  const GameState& game;  // whether the loops rest
  const core::Settings& settings;
  const ServerListState& server_list;

  static InstanceDocsAreas of(CoordinatorState& s) {
    return {instance_docs_area(s), game_area(s), settings_area(s), server_list_area(s)};
  }
};

class InstanceDocsPort : public WorkerPort<InstanceDocsAreas> {
 public:
  using WorkerPort::WorkerPort;
};

}  // namespace kovra::runtime
