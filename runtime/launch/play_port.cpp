/*
 * Hands the play flow's process lock and game start on to the coordinator, which the port reaches
 * through its base class.
 */
#include "runtime/launch/play_port.h"

#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/coordinator_ops.h"

#include <utility>

namespace kovra::runtime {

asio::awaitable<std::optional<async::AsyncMutex::Guard>> PlayPort::lock_process() const {
  return coordinator().process_lock.lock();
}

asio::awaitable<RetryOutcome<bool, GameStartError>> PlayPort::start_game(
    GameStartRequest request) const {
  return retry_start_game(shared(), std::move(request));
}

}  // namespace kovra::runtime
