/*
 * Gives the Steam tasks awaitable access to four of the coordinator's locks. A lock is held as
 * long as its guard lives; an empty optional means it was not obtained, so the caller must not go
 * on.
 */
#include "runtime/steam/steam_port.h"

#include "runtime/coordinator/coordinator.h"
#include "runtime/steam/mods_restart_ops.h"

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

}  // namespace kovra::runtime
