/*
 * Asks the site for the played times when they are due and keeps the answer in the watch.
 * played_round lets decide choose between a wait and a fetch in one with_areas call, and a fetch
 * ends in played_fetched or played_failed. Both compare the sign-in counter with the one the
 * request began with, so the result of an earlier sign-in does not enter the watch.
 */
#include "runtime/community/played_worker.h"

#include "core/catalog/instance_documents.h"
#include "runtime/community/site_requests.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/sign_in_state.h"

#include <fmt/format.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kovra::runtime {

namespace {

using TimePoint = async::Clock::time_point;

// What step one of a round decided: wait (none: the idle look), or fetch with this key.
struct PlayedDecision {
  std::optional<TimePoint> wait_until;
  std::optional<CurrentSigninKey> fetch;
};

PlayedDecision decide(const CoordinatorConfig& config, AccountAreas& a, TimePoint now) {
  auto& watch = a.played_watch;
  // Nothing is asked while the player plays, nor before anyone knows whether the game runs.
  if (a.game.game_running || a.game.pending_launch || !a.game.process_list_seen) {
    // Returns before the refresh flag is touched, so a forced fetch stays pending until the game
    // has ended.
    return {};
  }
  auto key = current_signin_key(a.sign_in_key);
  if (!key) {
    watch.refresh = false;
    watch.next_fetch.reset();
    return {};
  }
  const bool wanted = watch.refresh || (watch.next_fetch && *watch.next_fetch <= now);
  if (!wanted) {
    return {.wait_until = watch.next_fetch, .fetch = std::nullopt};
  }
  // A forced fetch keeps the interval too: with 60 seconds and a last fetch at 100, a refresh at
  // 130 waits until 160. The flag stays set, so it is still wanted then.
  if (watch.last_fetch && *watch.last_fetch + config.played_min_interval > now) {
    return {.wait_until = *watch.last_fetch + config.played_min_interval, .fetch = std::nullopt};
  }
  // The request is used up in the same call that grants it, so a second look does not fetch again.
  watch.refresh = false;
  watch.next_fetch.reset();
  watch.last_fetch = now;
  return {.wait_until = std::nullopt, .fetch = std::move(key)};
}

void played_failed(const AccountPort& port, std::uint64_t generation, const std::string& text) {
  report_site_failure(
      port, port.config().played_period,
      [&](AccountAreas& a) -> std::optional<SiteJobRecord> {
        if (a.sign_in_key.sign_in_counter != generation) {
          return std::nullopt;
        }
        auto& watch = a.played_watch;
        // The old times go, but `loaded` and its counter stay as they were.
        watch.entries.clear();
        return SiteJobRecord{&watch.next_fetch, &watch.failure_reported, true};
      },
      fmt::format("time in the game: the site did not answer ({}); asking again later", text));
}

void played_fetched(const AccountPort& port, std::uint64_t generation,
                    std::vector<core::PlayedEntry> entries) {
  const bool stored = port.with_areas([&](AccountAreas& a) {
    if (a.sign_in_key.sign_in_counter != generation) {
      return false;
    }
    auto& watch = a.played_watch;
    watch.loaded = true;
    watch.loaded_counter = generation;
    watch.entries = std::move(entries);
    watch.failure_reported = false;
    return true;
  });
  if (stored) {
    port.publish();
  }
}

}  // namespace

asio::awaitable<std::optional<TimePoint>> played_round(AccountPort port) {
  const auto& site = port.config().site_url;
  if (!site) {
    co_return std::nullopt;
  }
  const auto now = port.clock().now();
  auto decision = port.with_areas([&](AccountAreas& a) { return decide(port.config(), a, now); });
  if (!decision.fetch) {
    co_return decision.wait_until;
  }
  // Read before the key is moved into the request below.
  const auto generation = decision.fetch->counter;
  auto asking =
      read_site_document(port, core::played_api_path(*site), std::move(*decision.fetch),
                         kPlayedAnswerLimit, &core::read_played_answer,
                         [&](const std::string& why) { played_failed(port, generation, why); });
  std::optional<std::vector<core::PlayedEntry>> entries = co_await std::move(asking);
  // After a success next_fetch is empty, so the following round ends in the idle look.
  if (entries) {
    played_fetched(port, generation, std::move(*entries));
  }
  // The next round comes at once and works out the real wait.
  co_return port.clock().now();
}

}  // namespace kovra::runtime
