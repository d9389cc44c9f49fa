#include "runtime/steam/steam_watch.h"

#include "runtime/community/site_requests.h"
#include "runtime/community/staff_refresh.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/sign_in_state.h"
#include "runtime/coordinator/state/steam_state.h"
#include "runtime/ops/steam_reads.h"

#include <asio/this_coro.hpp>

#include <optional>
#include <utility>

namespace kovra::runtime {

namespace {

// The account read this round; none inside when Steam or its users are missing; nothing at all
// when a read failed, so the stored account stays.
asio::awaitable<std::optional<std::optional<core::SteamAccount>>> read_local_account(
    AccountPort port) {
  auto finding = retry_find_steam_dir_in_steam_watch(port.env(), port.platform());
  auto dir = co_await std::move(finding);
  if (!dir) {
    co_return std::nullopt;
  }
  if (!*dir) {
    co_return std::optional<core::SteamAccount>{};
  }
  auto listing = retry_list_steam_accounts(port.env(), port.platform(), **dir);
  auto account = co_await std::move(listing);
  if (!account) {
    co_return std::nullopt;
  }
  co_return std::move(*account);
}

}  // namespace

asio::awaitable<void> steam_watch_once(AccountPort port) {
  if (port.with_areas([](const AccountAreas& a) { return resting(a.game); })) {
    co_return;  // the player plays: no reads and no site jobs this round
  }
  auto reading = read_local_account(port);
  auto account = co_await std::move(reading);
  if (account) {
    const bool changed = port.with_areas([&](AccountAreas& a) {
      const bool differs = a.steam.steam_watch != *account;
      a.steam.steam_watch = std::move(*account);
      return differs;
    });
    if (changed) {
      port.publish();
    }
  }
  const auto ex = co_await asio::this_coro::executor;
  spawn_signin_confirm(port, ex);
  spawn_staff_refresh(port, ex);
}

}  // namespace kovra::runtime
