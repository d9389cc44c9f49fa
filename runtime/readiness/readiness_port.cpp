/*
 * Forwards the readiness round's calls to the coordinator's and the Steam group's functions, so
 * the round itself works against the port alone. Most methods hand on the shared coordinator or
 * the Steam port together with their arguments. step_processes differs: it runs two steps on the
 * whole coordinator state under one lock.
 */
#include "runtime/readiness/readiness_port.h"

#include "runtime/async/spawn.h"
#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/documents/programs_and_documents.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/network/link_watch.h"
#include "runtime/steam/mods_request.h"
#include "runtime/steam/steam_restart_for_mods.h"

namespace kovra::runtime {

asio::awaitable<void> ReadinessRoundPort::reload_server_list() const {
  return await_blocking_job(shared());
}

std::pair<GameRunStep, LaunchWatchStep> ReadinessRoundPort::step_processes(
    const std::optional<std::vector<std::string>>& processes, std::uint64_t unix_now,
    async::Clock::time_point now) const {
  // The run is stepped before the watch, and one lock section covers both, so no other holder of
  // the state lock sees the game run updated while the launch watch still stands at the previous
  // round. An empty `processes` goes to both steps as it is.
  Coordinator& c = coordinator();
  return c.with_state([&](CoordinatorState& state) {
    auto run = step_game_run(c, state, processes, unix_now);
    auto watch = step_launch_watch(game_area(state), c.config, processes, now);
    return std::pair(std::move(run), std::move(watch));
  });
}

void ReadinessRoundPort::start_task(const asio::any_io_executor& ex, asio::awaitable<void> task,
                                    std::string_view name) const {
  // The name is copied into a string because the spawned task can outlive the text behind the
  // caller's view.
  async::spawn(ex, std::move(task), std::string(name), fault_log());
}

asio::awaitable<void> ReadinessRoundPort::watch_link(std::uint64_t run) const {
  return runtime::watch_link(shared(), run);
}

ModsTaskStart ReadinessRoundPort::start_mods_download(
    std::string_view server_id, bool missing, std::optional<core::ModKeyList> automatic) const {
  return start_mods_download_task(steam(), server_id, missing, std::move(automatic));
}

asio::awaitable<void> ReadinessRoundPort::request_mods(std::string server_id, core::ModKeyList mods,
                                                       ModsTaskCount count) const {
  return mods_request_task(steam(), std::move(server_id), std::move(mods), std::move(count));
}

std::optional<core::ModKeyList> ReadinessRoundPort::offer_steam_restart(
    std::optional<core::ModKeyList> awaiting, bool battleye_absent) const {
  // The namespace is spelled out because the method's own name hides the free function inside the
  // class.
  return runtime::offer_steam_restart(steam(), std::move(awaiting), battleye_absent);
}

asio::awaitable<void> ReadinessRoundPort::restart_steam_for_mods(
    core::ModKeyList restart_list) const {
  return runtime::restart_steam_for_mods(steam(), std::move(restart_list));
}

}  // namespace kovra::runtime
