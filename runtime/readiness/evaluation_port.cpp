/*
 * Passes the evaluation's wider operations on to free functions and the coordinator's lock, so
 * that the evaluation itself needs only the port.
 */
#include "runtime/readiness/evaluation_port.h"

#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/coordinator_ops.h"
#include "runtime/steam/mods_request.h"

#include <memory>
#include <utility>

namespace kovra::runtime {

asio::awaitable<std::optional<async::AsyncMutex::Guard>> EvaluationPort::lock_steam_phase() const {
  return coordinator().steam_phase_lock.lock();
}

bool EvaluationPort::log_readiness(std::uint64_t generation, core::Readiness record) const {
  // The qualified name is needed: inside the member, a plain log_readiness would find the member
  // itself.
  return runtime::log_readiness(coordinator(), generation, std::move(record));
}

asio::awaitable<void> EvaluationPort::stop_mods_request() const {
  return runtime::stop_mods_request(steam());
}

}  // namespace kovra::runtime
