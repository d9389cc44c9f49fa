/*
 * Carries out commands on the Steam client as coroutines that answer with success or a Problem.
 * Starting and restarting wait for a lock first, and a cancelled wait ends the command before it
 * acts on Steam. The page commands take no lock here and pass on what open_steam_url answers for
 * their address. Declining a warning changes shared state alone.
 */
#include "runtime/actions/steam_commands.h"

#include "core/steam/steam_restart.h"
#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/state/steam_state.h"
#include "runtime/ops/program_starts.h"
#include "runtime/steam/steam_address.h"
#include "runtime/steam/steam_process.h"

#include <algorithm>
#include <optional>

namespace kovra::runtime {

asio::awaitable<ActionResult> start_steam(SteamPort port) {
  ActionResult started;
  {
    auto locking = port.lock_steam_start();
    const std::optional<async::AsyncMutex::Guard> guard = co_await std::move(locking);
    if (!guard) {
      co_return std::unexpected(lock_wait_cancelled());
    }
    auto finding = find_steam_for_action(port, core::Action::StartSteam);
    const auto steam_dir = co_await std::move(finding);
    // Leaving here skips the phase mark below: without a Steam folder no start was attempted.
    if (!steam_dir) {
      co_return std::unexpected(steam_dir.error());
    }
    auto starting = retry_start_steam_in_start_steam(port.env(), port.platform(), *steam_dir);
    const ActionOutcome outcome = co_await std::move(starting);
    started = side_effect_answer(port, core::Action::StartSteam, outcome);
    // Also after a failed start: Steam may still come up, and its sign-in readings are judged
    // as those of a Steam the launcher started.
    co_await mark_steam_phase(port, steam_phase_started);
    if (started) {
      port.log_line("started Steam");
    }
  }
  // The inner block has ended, so the start lock is already released when the readiness loop
  // wakes.
  if (started) {
    port.wake_readiness();
  }
  co_return started;
}

asio::awaitable<ActionResult> restart_steam(SteamPort port) {
  // install_launcher_update holds this same lock through its download, so a restart asked for
  // meanwhile waits until that install ends.
  auto locking = port.lock_process();
  const std::optional<async::AsyncMutex::Guard> guard = co_await std::move(locking);
  if (!guard) {
    co_return std::unexpected(lock_wait_cancelled());
  }
  auto restarting = restart_steam_now(port);
  const ActionResult restarted = co_await std::move(restarting);
  co_return restarted;
}

asio::awaitable<ActionResult> decline_steam_restart(SteamPort port) {
  const bool declined = port.with_areas([](SteamAreas& areas) {
    return core::decline_restart_warning(areas.steam.steam_restart_watch);
  });
  // With nothing to decline there is no log line and no publish, yet the command still succeeds.
  if (declined) {
    port.log_line("Steam restart for mod updates: declined");
    port.publish();
  }
  co_return ActionResult{};
}

bool is_workshop_id(std::string_view text) {
  // The empty test is needed because all_of is true for an empty range. The limit counts
  // characters, not value: twenty nines pass although they exceed 64 bits.
  return !text.empty() && text.size() <= 20 &&
         std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

asio::awaitable<ActionResult> open_workshop(SteamPort port, std::string mod_id) {
  // Stays empty for an id such as "12a", which is then refused before Steam is asked for anything.
  std::optional<SteamAddress> address;
  if (is_workshop_id(mod_id)) {
    address = SteamAddress::workshop_page(mod_id);
  }
  if (!address) {
    co_return std::unexpected(core::Problem{core::Problem::BadWorkshopId{}});
  }
  auto opening = open_steam_url(port, *address, core::Action::OpenWorkshop);
  const ActionResult opened = co_await std::move(opening);
  co_return opened;
}

asio::awaitable<ActionResult> validate_game(SteamPort port) {
  auto opening = open_steam_url(port, SteamAddress::validate_game(), core::Action::ValidateGame);
  const ActionResult opened = co_await std::move(opening);
  if (opened) {
    port.log_line("asked Steam to verify DayZ");
  }
  co_return opened;
}

asio::awaitable<ActionResult> open_downloads(SteamPort port) {
  auto opening = open_steam_url(port, SteamAddress::downloads(), core::Action::OpenDownloads);
  const ActionResult opened = co_await std::move(opening);
  co_return opened;
}

}  // namespace kovra::runtime
