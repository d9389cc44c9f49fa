#pragma once

// The coordinator run, above everything else of the runtime: nine background loops side by side
// until the cancel signal. Each loop runs its round, then waits for the first of the cancel signal
// (it ends), its period and, for seven of them, its own wake signal.

#include "runtime/async/clock.h"
#include "runtime/coordinator/config/coordinator_config.h"

#include <asio/awaitable.hpp>

#include <memory>
#include <optional>

namespace kovra::runtime {

class Coordinator;
struct CoordinatorState;

// Joins the nine loops, in this order: readiness, live servers, Steam watcher, catalog, automatic
// update, news, weather, admission, played time and sign-in key. Ends when all nine have ended;
// the catalog loop ends at once in a build without a catalog address or trusted key, the
// automatic update loop in a build without an updater.
asio::awaitable<void> run_coordinator(std::shared_ptr<Coordinator> coordinator);

asio::awaitable<void> readiness_loop(std::shared_ptr<Coordinator> coordinator);
asio::awaitable<void> live_servers_loop(std::shared_ptr<Coordinator> coordinator);
asio::awaitable<void> steam_watch_loop(std::shared_ptr<Coordinator> coordinator);
asio::awaitable<void> catalog_loop(std::shared_ptr<Coordinator> coordinator);
asio::awaitable<void> auto_update_loop(std::shared_ptr<Coordinator> coordinator);
asio::awaitable<void> news_loop(std::shared_ptr<Coordinator> coordinator);
asio::awaitable<void> weather_loop(std::shared_ptr<Coordinator> coordinator);
asio::awaitable<void> admission_loop(std::shared_ptr<Coordinator> coordinator);
asio::awaitable<void> played_signin_loop(std::shared_ptr<Coordinator> coordinator);

// One round of each loop.
asio::awaitable<void> readiness_round(std::shared_ptr<Coordinator> coordinator);
asio::awaitable<void> live_servers_round(std::shared_ptr<Coordinator> coordinator);
asio::awaitable<void> steam_watch_round(std::shared_ptr<Coordinator> coordinator);
// True when the round ended without an error.
asio::awaitable<bool> catalog_round(std::shared_ptr<Coordinator> coordinator);
// Checks for a launcher update when the check is due, then installs one without asking when
// allowed.
asio::awaitable<void> auto_update_round(std::shared_ptr<Coordinator> coordinator);
asio::awaitable<void> news_round(std::shared_ptr<Coordinator> coordinator);
asio::awaitable<void> weather_round(std::shared_ptr<Coordinator> coordinator);
asio::awaitable<void> admission_round(std::shared_ptr<Coordinator> coordinator);
// When the next played-time request is due; none when nothing is due.
asio::awaitable<std::optional<async::Clock::time_point>> played_signin_round(
    std::shared_ptr<Coordinator> coordinator);

// The periods that depend on the state, read at the end of a round (the caller holds the state
// lock).
[[nodiscard]] Duration readiness_period(const Coordinator& coordinator,
                                        const CoordinatorState& state);
[[nodiscard]] Duration admission_period(const Coordinator& coordinator,
                                        const CoordinatorState& state);
// The played-time loop's wait when nothing is due.
inline constexpr auto kPlayedIdlePeriod = std::chrono::seconds(3600);

}  // namespace kovra::runtime
