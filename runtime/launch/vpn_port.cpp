#include "runtime/launch/vpn_port.h"

#include "runtime/actions/admin_runs.h"
#include "runtime/coordinator/coordinator.h"

#include <utility>

namespace kovra::runtime {

asio::awaitable<std::optional<async::AsyncMutex::Guard>> VpnPort::lock_routes() const {
  return coordinator().vpn_lock.lock();
}

void VpnPort::release_admin_flag(AdminActionGuard guard,
                                 const async::JobResult<platform::AdminResult>& job) const {
  runtime::release_admin_flag(coordinator(), std::move(guard), job);
}

}  // namespace kovra::runtime
