#include "runtime/steam/steam_address.h"

#include "core/steam/helper_protocol.h"
#include "runtime/coordinator/action_failures.h"
#include "runtime/ops/program_starts.h"
#include "runtime/steam/steam_process.h"

#include <filesystem>
#include <utility>

namespace kovra::runtime {

// The address is built from the value the parser gave back, not from the raw `id`, so text that
// fails the check never reaches Steam.
std::optional<SteamAddress> SteamAddress::workshop_page(std::string_view id) {
  auto checked = core::parse_workshop_id(id);
  if (!checked) {
    return std::nullopt;
  }
  return SteamAddress("steam://url/CommunityFilePage/" + *checked);
}

SteamAddress SteamAddress::validate_game() {
  return SteamAddress("steam://validate/" + std::string(kGameAppId));
}

SteamAddress SteamAddress::downloads() {
  return SteamAddress("steam://open/downloads");
}

asio::awaitable<std::expected<void, core::Problem>> open_steam_url(SteamPort port,
                                                                   SteamAddress address,
                                                                   core::Action action) {
  // From before the look-up until the start has returned: two actions never start Steam at once.
  auto locking = port.lock_steam_start();
  const std::optional<async::AsyncMutex::Guard> guard = co_await std::move(locking);
  if (!guard) {
    co_return std::unexpected(lock_wait_cancelled());
  }
  auto finding = find_steam_for_action(port, action);
  const std::expected<std::filesystem::path, core::Problem> steam_dir = co_await std::move(finding);
  // Passed on unchanged, because find_steam_for_action has already built this problem and logged
  // it where due; a failed start below still has to go through action_failed.
  if (!steam_dir) {
    co_return std::unexpected(steam_dir.error());
  }
  auto opening = retry_open_steam_url(port.env(), port.platform(), *steam_dir, address.text());
  const ActionOutcome opened = co_await std::move(opening);
  if (!opened.is_ok()) {
    co_return std::unexpected(port.action_failed(action, steam_failure_detail(opened)));
  }
  co_return std::expected<void, core::Problem>{};
}

}  // namespace kovra::runtime
