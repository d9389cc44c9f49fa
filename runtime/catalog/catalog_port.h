#pragma once

// The catalog loop's port.

#include "platform/storage/data_dir.h"
#include "runtime/coordinator/documents/catalog_commit.h"
#include "runtime/coordinator/worker_port.h"
#include "runtime/ops/call_site_run.h"

#include <asio/awaitable.hpp>

namespace kovra::runtime {

// The catalog round keeps the two catalog flags of the server list.
struct CatalogAreas {
  ServerListState& server_list;
  static CatalogAreas of(CoordinatorState& s) { return {server_list_area(s)}; }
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

}  // namespace kovra::runtime
