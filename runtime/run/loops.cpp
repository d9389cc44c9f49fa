/*
 * Runs the launcher's background loops side by side until the coordinator is cancelled. A loop
 * counts its round, runs it, picks the pause and waits; a cancelled wait ends it. Six of them
 * share waking_loop and differ in their round, period and wake signal. The catalog, auto-update
 * and played loops are written out because their pause depends on the round's result or on a
 * separate calculation, and they end at once when their feature is not configured.
 */
#include "runtime/run/loops.h"

#include "core/records/settings.h"
#include "runtime/async/waits.h"
#include "runtime/auto_update/update_worker.h"
#include "runtime/catalog/catalog_worker.h"
#include "runtime/community/admission_worker.h"
#include "runtime/community/news_worker.h"
#include "runtime/community/played_worker.h"
#include "runtime/community/weather_worker.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/instance_docs_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/sign_in_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/live_servers/live_servers_worker.h"
#include "runtime/readiness/readiness_round.h"
#include "runtime/steam/steam_watch.h"

#include <algorithm>
#include <utility>
#include <variant>
#include <vector>

namespace kovra::runtime {

namespace {

using async::WaitResult;

// The wait between two rounds of a loop with a wake signal.
asio::awaitable<WaitResult> between_rounds(const std::shared_ptr<Coordinator>& c, Duration period,
                                           async::WakeSignal wake) {
  // Built before the co_await: g++ 12 mishandles temporaries inside a co_await expression.
  auto wait = async::wait_round(c->clock(), c->cancel, period, std::move(wake));
  const auto result = co_await std::move(wait);
  co_return result;
}

// The wait of a loop without a wake signal.
asio::awaitable<WaitResult> pause(const std::shared_ptr<Coordinator>& c, Duration period) {
  // Nothing but cancellation cuts this wait short, so a loop that uses it cannot be hurried by a
  // user action.
  auto wait = async::sleep_or_cancel(c->clock(), c->cancel, period);
  const auto result = co_await std::move(wait);
  co_return result;
}

using Round = asio::awaitable<void> (*)(std::shared_ptr<Coordinator>);
using PeriodOf = Duration (*)(const Coordinator&, const CoordinatorState&);

// A loop with a wake signal: a round, then its period (read under the state lock at the end of the
// round) or its wake, until the cancel signal.
asio::awaitable<void> waking_loop(std::shared_ptr<Coordinator> c, LoopId id, Round round,
                                  PeriodOf period_of, async::WakeSignal wake) {
  // The first round runs without a wait before it. Cancellation is looked at in the wait alone, so
  // this loop does not break off a round that is under way.
  for (;;) {
    c->count_round(id);
    auto running = round(c);
    co_await std::move(running);
    // Asking after the round lets the state that the round has just changed decide the pause. A
    // change during the wait does not shorten it; that takes the wake signal.
    const auto period = c->with_state([&](const CoordinatorState& s) { return period_of(*c, s); });
    // `wake` is copied for this wait because between_rounds moves its own copy away, and the loop
    // needs the signal again next time.
    auto waiting = between_rounds(c, period, wake);
    const auto result = co_await std::move(waiting);
    if (result == WaitResult::Cancelled) {
      co_return;
    }
  }
}

// True when the last admission reading says that the selected server is not accepting. The reading
// counts only if its target is that server: after a switch from A to B, a closed reading of A
// gives false until B has been read. A missing server, target or record gives false as well.
bool admission_closed(const CoordinatorState& state) {
  const auto& docs = instance_docs_area(state);
  const auto* server = effective_server(server_list_area(state), settings_area(state));
  if (server == nullptr || !docs.admission_target || !docs.admission_record ||
      docs.admission_target->instance_id != server->id) {
    return false;
  }
  return std::holds_alternative<core::AdmissionReading::NotAccepting>(docs.admission_record->state);
}

}  // namespace

// Needs the state lock held by the caller, as waking_loop does, because it reads the game area. A
// resting launcher gets the unfocused period.
Duration readiness_period(const Coordinator& coordinator, const CoordinatorState& state) {
  return resting(game_area(state)) ? coordinator.config.readiness_period_unfocused
                                   : coordinator.config.readiness_period;
}

// Also called under the state lock. With A selected and last read as not accepting, the closed
// period applies; with B selected and no reading of B yet, the normal one does.
Duration admission_period(const Coordinator& coordinator, const CoordinatorState& state) {
  return admission_closed(state) ? coordinator.config.admission_period_closed
                                 : coordinator.config.admission_period;
}

asio::awaitable<void> readiness_round(std::shared_ptr<Coordinator> c) {
  // The shared pointer converts to a ReadinessRoundPort here, so the round sees the coordinator
  // through its port.
  co_await run_readiness_round(std::move(c));
}
asio::awaitable<void> live_servers_round(std::shared_ptr<Coordinator> c) {
  auto round = run_live_servers_round(std::move(c));
  co_await std::move(round);
}
asio::awaitable<void> steam_watch_round(std::shared_ptr<Coordinator> c) {
  co_await steam_watch_once(std::move(c));
}
// The result tells catalog_loop whether the round went well, which selects the length of its next
// pause.
asio::awaitable<bool> catalog_round(std::shared_ptr<Coordinator> c) {
  auto round = run_catalog_round(std::move(c));
  const bool good = co_await std::move(round);
  co_return good;
}
asio::awaitable<void> auto_update_round(std::shared_ptr<Coordinator> c) {
  auto round = run_auto_update_round(std::move(c));
  co_await std::move(round);
}
asio::awaitable<void> news_round(std::shared_ptr<Coordinator> c) {
  co_await news_turn(std::move(c));
}
asio::awaitable<void> weather_round(std::shared_ptr<Coordinator> c) {
  co_await weather_once(std::move(c));
}
asio::awaitable<void> admission_round(std::shared_ptr<Coordinator> c) {
  co_await admission_once(std::move(c));
}
// Hands back the time when the next round is due, or nothing when no time is set.
asio::awaitable<std::optional<async::Clock::time_point>> played_signin_round(
    std::shared_ptr<Coordinator> c) {
  auto round = played_round(std::move(c));
  const auto due = co_await std::move(round);
  co_return due;
}

asio::awaitable<void> readiness_loop(std::shared_ptr<Coordinator> c) {
  // The signal is copied out before `c` is moved. Reading it inside the call would be wrong, since
  // the order in which arguments are evaluated is not fixed and `c` could already be empty. The
  // other loops built on waking_loop do the same.
  auto wake = c->wake;
  co_await waking_loop(std::move(c), LoopId::Readiness, readiness_round, readiness_period,
                       std::move(wake));
}

asio::awaitable<void> live_servers_loop(std::shared_ptr<Coordinator> c) {
  auto wake = c->wake_live_servers;
  // The period is a lambda without captures, because PeriodOf is a plain function pointer. This
  // one ignores the state, so the pause is the configured value whatever the round found.
  co_await waking_loop(
      std::move(c), LoopId::LiveServers, live_servers_round,
      [](const Coordinator& co, const CoordinatorState&) { return co.config.live_servers_period; },
      std::move(wake));
}

asio::awaitable<void> steam_watch_loop(std::shared_ptr<Coordinator> c) {
  auto wake = c->wake_steam_watch;
  co_await waking_loop(
      std::move(c), LoopId::SteamWatch, steam_watch_round,
      [](const Coordinator& co, const CoordinatorState&) { return co.config.steam_watch_period; },
      std::move(wake));
}

asio::awaitable<void> catalog_loop(std::shared_ptr<Coordinator> c) {
  // Checked once, before the first round: with the worker disabled this loop ends and the others
  // carry on.
  if (!catalog_worker_enabled(c->config)) {
    co_return;
  }
  for (;;) {
    c->count_round(LoopId::Catalog);
    const bool good = co_await catalog_round(c);
    // A failed round is repeated after catalog_retry instead of the regular catalog_period.
    const auto period = good ? c->config.catalog_period : c->config.catalog_retry;
    const auto result = co_await pause(c, period);
    if (result == WaitResult::Cancelled) {
      co_return;
    }
  }
}

asio::awaitable<void> auto_update_loop(std::shared_ptr<Coordinator> c) {
  if (!c->config.updater) {
    co_return;
  }
  for (;;) {
    c->count_round(LoopId::AutoUpdate);
    co_await auto_update_round(c);
    // Asked anew after each round, so what the round did can change the length of the pause.
    const auto period = auto_update_pause(c);
    const auto result = co_await pause(c, period);
    if (result == WaitResult::Cancelled) {
      co_return;
    }
  }
}

asio::awaitable<void> news_loop(std::shared_ptr<Coordinator> c) {
  auto wake = c->wake_news;
  co_await waking_loop(
      std::move(c), LoopId::News, news_round,
      [](const Coordinator& co, const CoordinatorState&) { return co.config.news_period; },
      std::move(wake));
}

asio::awaitable<void> weather_loop(std::shared_ptr<Coordinator> c) {
  auto wake = c->wake_weather;
  co_await waking_loop(
      std::move(c), LoopId::Weather, weather_round,
      [](const Coordinator& co, const CoordinatorState&) { return co.config.weather_period; },
      std::move(wake));
}

asio::awaitable<void> admission_loop(std::shared_ptr<Coordinator> c) {
  auto wake = c->wake_admission;
  // Uses admission_period instead of a fixed value, so the pace follows the last reading of the
  // selected server.
  co_await waking_loop(std::move(c), LoopId::Admission, admission_round, admission_period,
                       std::move(wake));
}

asio::awaitable<void> played_signin_loop(std::shared_ptr<Coordinator> c) {
  // Played time comes from the community site: a build without one never asks.
  if (!c->config.site_url) {
    co_return;
  }
  for (;;) {
    c->count_round(LoopId::PlayedSignin);
    auto round = played_signin_round(c);
    const auto due = co_await std::move(round);
    // The due time is turned into a wait from now, and a time already past becomes zero. Due in 30
    // seconds gives a wait of 30 seconds; due 5 seconds ago gives minus 5, raised to 0, so the
    // next round follows at once. Without a due time the idle period applies, and the wake signal
    // can end it early.
    const Duration period =
        due ? std::max(Duration::zero(), *due - c->clock().now()) : Duration(kPlayedIdlePeriod);
    // Built before the co_await: g++ 12 mishandles temporaries inside a co_await expression.
    auto waiting = between_rounds(c, period, c->wake_played);
    const auto result = co_await std::move(waiting);
    if (result == WaitResult::Cancelled) {
      co_return;
    }
  }
}

asio::awaitable<void> run_coordinator(std::shared_ptr<Coordinator> c) {
  // Calling a loop only creates its coroutine; an asio awaitable does not run until it is awaited,
  // so nothing starts while the list is being filled. Each loop gets its own shared pointer and so
  // keeps the coordinator alive for as long as it runs.
  std::vector<asio::awaitable<void>> loops;
  loops.reserve(9);
  loops.push_back(readiness_loop(c));
  loops.push_back(live_servers_loop(c));
  loops.push_back(steam_watch_loop(c));
  loops.push_back(catalog_loop(c));
  loops.push_back(auto_update_loop(c));
  loops.push_back(news_loop(c));
  loops.push_back(weather_loop(c));
  loops.push_back(admission_loop(c));
  loops.push_back(played_signin_loop(c));
  // One await covers the whole list. A loop that returns early, such as auto_update_loop without
  // an updater, needs no special handling here.
  auto all = async::join_all(std::move(loops));
  co_await std::move(all);
}

}  // namespace kovra::runtime
