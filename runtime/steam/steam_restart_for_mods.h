#pragma once

// The Steam restart the launcher makes by itself so that Steam fetches mod updates it holds back:
// started once the player was warned, it checks again at the last moment that the restart is still
// wanted and still harmless.

#include "core/steam/steam_restart.h"
#include "runtime/steam/steam_port.h"

#include <asio/awaitable.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::runtime {

inline constexpr std::string_view kSelfRestartLine =
    "restarting Steam by itself: mods wait for Steam to fetch them";
inline constexpr std::string_view kSelfRestartCalledOffLine =
    "Steam restart for mod updates: called off, things changed meanwhile";

// The mods of the shown server that wait for a Steam restart, from its readiness record.
[[nodiscard]] std::optional<core::ModKeyList> mods_waiting_for_restart(const SteamAreas& areas);

// Whether the restart for `restart_list` may go ahead: every check in turn, the first that fails
// ends the look. `processes` is the list taken for the task, none when it could not be taken.
[[nodiscard]] bool steam_restart_still_wanted(
    const SteamAreas& areas, const core::ModKeyList& restart_list,
    const std::optional<std::vector<std::string>>& processes, Duration uptime);

// The detached task; holds the process lock throughout.
[[nodiscard]] asio::awaitable<void> restart_steam_for_mods(SteamPort port,
                                                           core::ModKeyList restart_list);

}  // namespace kovra::runtime
