#pragma once

// The ports of the catalog, live-servers and automatic update loops.

#include "platform/storage/data_dir.h"
#include "runtime/actions/update_commands.h"
#include "runtime/coordinator/catalog_commit.h"
#include "runtime/coordinator/worker_port.h"
#include "runtime/ops/call_site_run.h"
#include "runtime/ops/network_reads.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace kovra::runtime {

// The catalog round keeps the two catalog flags of the server list.
struct CatalogAreas {
  ServerListState& server_list;
  static CatalogAreas of(CoordinatorState& s) { return {s.server_list}; }
};

class CatalogPort : public WorkerPort<CatalogAreas> {
 public:
  using WorkerPort::WorkerPort;

  // Judges the downloaded catalog and keeps it when it is newer (retry_store_catalog).
  [[nodiscard]] asio::awaitable<OpResult<CatalogStoreResult>> store_catalog(
      platform::SignedFile download) const;
  // Reloads the server list on the blocking pool (await_blocking_job).
  [[nodiscard]] asio::awaitable<void> reload_server_list() const;
};

// The live-servers round stores its answers by the listed servers and the relay setting, and
// rests while the game runs with the window in the background.
struct LiveServersAreas {
  ServerListState& server_list;
  const core::Settings& settings;
  const GameState& game;
  static LiveServersAreas of(CoordinatorState& s) { return {s.server_list, s.settings, s.game}; }
};

class LiveServersPort : public WorkerPort<LiveServersAreas> {
 public:
  using WorkerPort::WorkerPort;
};

// The automatic update round reads when the next check is due; the check and the install are the
// update commands' own.
struct AutoUpdateAreas {
  const UpdatesState& updates;
  static AutoUpdateAreas of(CoordinatorState& s) { return {s.updates}; }
};

class AutoUpdatePort : public WorkerPort<AutoUpdateAreas> {
 public:
  using WorkerPort::WorkerPort;

  // Whether an available version may be installed without asking (auto_install_candidate).
  [[nodiscard]] bool auto_install_candidate() const;
  [[nodiscard]] asio::awaitable<std::expected<UpdateCheckEnd, core::Problem>>
  check_launcher_update() const;
  [[nodiscard]] asio::awaitable<ActionResult> install_launcher_update(bool automatic) const;
};

}  // namespace kovra::runtime
