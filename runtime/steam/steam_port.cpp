#include "runtime/steam/steam_port.h"

#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/mods_restart_ops.h"

namespace kovra::runtime {

asio::awaitable<std::optional<async::AsyncMutex::Guard>> SteamPort::lock_steam_phase() const {
  return coordinator().steam_phase_lock.lock();
}

asio::awaitable<std::optional<async::AsyncMutex::Guard>> SteamPort::lock_steam_start() const {
  return coordinator().steam_start_lock.lock();
}

asio::awaitable<std::optional<async::AsyncMutex::Guard>> SteamPort::lock_process() const {
  return coordinator().process_lock.lock();
}

asio::awaitable<std::optional<async::AsyncMutex::Guard>> SteamPort::lock_mods() const {
  return coordinator().mods_lock.lock();
}

std::optional<core::GameInstall> SteamPort::build_mods_request(std::string_view server_id,
                                                               const core::ModKeyList& mods,
                                                               bool automatic,
                                                               bool check_running) const {
  return runtime::build_mods_request(coordinator(), server_id, mods, automatic, check_running);
}

}  // namespace kovra::runtime
