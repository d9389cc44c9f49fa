/*
 * Passes the catalog loop's two calls on to the coordinator's document jobs, each given shared().
 * store_catalog() moves the download along, so it is handed over, not copied.
 */
#include "runtime/catalog/catalog_port.h"

#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/coordinator_ops.h"
#include "runtime/coordinator/documents/programs_and_documents.h"
#include "runtime/ops/document_jobs.h"

#include <utility>

namespace kovra::runtime {

asio::awaitable<OpResult<CatalogStoreResult>> CatalogPort::store_catalog(
    platform::SignedFile download) const {
  return retry_store_catalog(shared(), std::move(download));
}

asio::awaitable<void> CatalogPort::reload_server_list() const {
  return await_blocking_job(shared());
}

}  // namespace kovra::runtime
