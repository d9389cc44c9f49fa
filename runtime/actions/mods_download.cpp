/*
 * Asks Steam for the mods the selected server lacks, once the player's consent is stored. The
 * check runs twice, because saving the consent suspends and the state can change meanwhile; what
 * is fetched comes from the second check. That second pass also looks for running work and raises
 * the task count in one step.
 */
#include "runtime/actions/mods_download.h"

#include "runtime/coordinator/settings_port.h"
#include "runtime/coordinator/state/mods_state.h"
#include "runtime/steam/mods_request.h"
#include "runtime/steam/mods_restart_ops.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>

namespace kovra::runtime {

namespace {

using ModsToFetch = std::pair<std::string, core::ModKeyList>;

// Extra keys in the running request do no harm: one for A, B and C covers A and C, but not A and
// D.
bool request_covers(const ModsRequestRun& running, const ModsToFetch& wanted) {
  return running.server_id == wanted.first &&
         std::ranges::all_of(wanted.second, [&](const core::ModKey& key) {
           return std::ranges::find(running.mods, key) != running.mods.end();
         });
}

enum class Start : std::uint8_t { Covered, Busy, Go };

}  // namespace

asio::awaitable<ActionResult> download_mods(SteamPort port) {
  struct First {
    std::expected<ModsToFetch, core::Problem> check;
    bool consent = false;
  };
  First first = port.with_areas([&](const SteamAreas& a) {
    return First{check_mods_download(port, a), a.settings.mods_consent};
  });
  if (!first.check) {
    co_return std::unexpected(std::move(first.check.error()));
  }

  if (!first.consent) {
    auto saving = save_settings_change(
        port.settings(), [](core::Settings& settings) { settings.mods_consent = true; });
    const ActionResult saved = co_await std::move(saving);
    if (!saved) {
      co_return saved;
    }
  }

  // The state may have moved on during the save; the decision and the count are taken together.
  std::optional<ModsTaskCount> count;
  struct Second {
    std::expected<ModsToFetch, core::Problem> check;
    Start start = Start::Go;
  };
  Second second = port.with_areas([&](SteamAreas& a) {
    Second out{check_mods_download(port, a)};
    if (!out.check) {
      return out;
    }
    if (a.mods.mods_request && request_covers(*a.mods.mods_request, *out.check)) {
      out.start = Start::Covered;
    } else if (a.mods.mods_tasks_running > 0) {
      out.start = Start::Busy;
    } else {
      // Backoff and count change in the same with_areas call as the tests above, so a second
      // command arriving during the asking finds the count above zero and starts nothing.
      core::start_mods_request(a.mods.mods_backoff, out.check->first, out.check->second);
      ++a.mods.mods_tasks_running;
    }
    return out;
  });
  if (!second.check) {
    co_return std::unexpected(std::move(second.check.error()));
  }
  // Covered and Busy both answer success without asking Steam again.
  if (second.start != Start::Go) {
    co_return ActionResult{};
  }
  count.emplace(port);

  auto asking = ask_steam_for_mods(port, second.check->first, second.check->second, false);
  const ActionResult asked = co_await std::move(asking);
  count.reset();
  co_return asked;
}

}  // namespace kovra::runtime
