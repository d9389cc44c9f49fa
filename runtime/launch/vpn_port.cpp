#include "runtime/launch/vpn_port.h"

#include "runtime/actions/admin_runs.h"
#include "runtime/coordinator/coordinator.h"

#include <utility>

namespace kovra::runtime {

asio::awaitable<std::optional<async::AsyncMutex::Guard>> VpnPort::lock_routes() const {
  return coordinator().vpn_lock.lock();
}

}  // namespace kovra::runtime
