/*
 * Connects the catalog and automatic update loops to the coordinator's operations: each method
 * hands its work to a free function, together with the shared coordinator state, and returns that
 * function's result unchanged.
 */
#include "runtime/readiness/loop_ports.h"

#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/coordinator_ops.h"
#include "runtime/coordinator/programs_and_documents.h"
#include "runtime/coordinator/update_state.h"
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

bool AutoUpdatePort::auto_install_candidate() const {
  return auto_install_candidate_locked(coordinator());
}

asio::awaitable<std::expected<UpdateCheckEnd, core::Problem>>
AutoUpdatePort::check_launcher_update() const {
  // The namespace is spelled out here and in the install below because the members hide the free
  // functions of the same name.
  return runtime::check_launcher_update(shared());
}

asio::awaitable<ActionResult> AutoUpdatePort::install_launcher_update(bool automatic) const {
  return runtime::install_launcher_update(shared(), automatic);
}

}  // namespace kovra::runtime
