#pragma once

// The coordinator run: nine background loops side by side until the cancel signal. Each loop runs
// its round, then waits for the first of the cancel signal (it ends), its period and, for seven of
// them, its own wake signal.

#include "runtime/async/cancel_signal.h"
#include "runtime/async/clock.h"
#include "runtime/async/waits.h"
#include "runtime/coordinator/coordinator_config.h"

#include <asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <tuple>
#include <utility>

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
// The automatic update loop looks at least this often.
inline constexpr auto kAutoUpdateLookPeriod = std::chrono::seconds(30);
// The played-time loop's wait when nothing is due.
inline constexpr auto kPlayedIdlePeriod = std::chrono::seconds(3600);

// A document and its signature (the same address and ".sig"), fetched side by side: both outcomes.
template <class Document, class Signature>
asio::awaitable<std::pair<Document, Signature>> fetch_with_signature(
    asio::awaitable<Document> document, asio::awaitable<Signature> signature) {
  auto both = async::join_pair(std::move(document), std::move(signature));
  auto outcomes = co_await std::move(both);
  co_return outcomes;
}

// The two news feeds ("news" and "steam-news"), fetched side by side: both outcomes.
template <class Site, class Steam>
asio::awaitable<std::pair<Site, Steam>> fetch_news_pair(asio::awaitable<Site> site,
                                                        asio::awaitable<Steam> steam) {
  auto both = async::join_pair(std::move(site), std::move(steam));
  auto outcomes = co_await std::move(both);
  co_return outcomes;
}

// The six probes of the connection checkup side by side, or none when the cancel signal comes
// first (the probes are then abandoned; each owns what it uses).
template <class... Probe>
asio::awaitable<std::optional<std::tuple<Probe...>>> checkup_join(
    async::CancelSignal cancel, asio::awaitable<Probe>... probes) {
  static_assert(sizeof...(Probe) == 6, "the checkup has six probes");
  auto all = async::join_all(std::move(probes)...);
  auto raced = async::until_cancelled(std::move(cancel), std::move(all));
  auto results = co_await std::move(raced);
  co_return results;
}

// The body of the `refresh_news` command: wakes the news loop unless a load runs or, without
// `force`, the last load is younger than the minimum interval.
void request_news_refresh(Coordinator& coordinator, bool force);

}  // namespace kovra::runtime
