#pragma once

// The commands that change one setting each. Every one saves the whole settings record first and
// answers null; the profile name is checked before anything is locked, and the relay switch also
// forgets what was learnt over the old network path.

#include "core/records/settings.h"
#include "runtime/actions/command_frame.h"
#include "runtime/coordinator/settings_port.h"

#include <asio/awaitable.hpp>

#include <optional>
#include <string>

namespace kovra::runtime {

// Stored trimmed; none removes it. A name that fails the check answers BAD_PROFILE_NAME.
[[nodiscard]] asio::awaitable<ActionResult> set_profile_name(SettingsPort port,
                                                             std::optional<std::string> name);
[[nodiscard]] asio::awaitable<ActionResult> set_language(SettingsPort port,
                                                         std::optional<core::Language> language);
// Wakes the readiness loop, whose pass decides about a Steam restart for mod updates.
[[nodiscard]] asio::awaitable<ActionResult> set_auto_restart_steam(SettingsPort port, bool on);
[[nodiscard]] asio::awaitable<ActionResult> set_auto_download_mods(SettingsPort port, bool on);
[[nodiscard]] asio::awaitable<ActionResult> set_auto_update(SettingsPort port, bool on);
// Empties the live answers, drops readiness, moves the server-list generation on and clears the
// VPN-bypass status, also when the value stays; then logs and wakes the readiness, live-servers and
// Steam-watch loops.
[[nodiscard]] asio::awaitable<ActionResult> set_ru_relay(SettingsPort port, bool on);

}  // namespace kovra::runtime
