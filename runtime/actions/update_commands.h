#pragma once

// The launcher's own update: one check for a newer version and one install of the offered version,
// shared by the commands `check_update` and `install_update` and by the automatic update loop.

#include "core/snapshot/problem.h"
#include "runtime/actions/command_frame.h"
#include "runtime/actions/update_port.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::runtime {

inline constexpr std::string_view kNoUpdaterText = "this build does not update itself";
inline constexpr std::string_view kNoUpdateFoundText = "no update found";
// The updater's check and its download each get this long.
inline constexpr auto kUpdateCheckLimit = std::chrono::seconds(60);
inline constexpr auto kUpdateInstallLimit = std::chrono::seconds(2400);

// How a check ended: recorded (with the failure's text when it failed), or cancelled before it
// ended (nothing recorded).
struct UpdateCheckEnd {
  bool cancelled = false;
  std::optional<std::string> failure;
};

// The check under the update-check lock: records the outcome, plans the next automatic check and
// publishes. ACTION_FAILED (CHECK_UPDATE) only for a build without an updater (logged).
[[nodiscard]] asio::awaitable<std::expected<UpdateCheckEnd, core::Problem>> check_launcher_update(
    UpdatePort port);

// The install of the offered version under the Steam process lock. Refusals (the game or a launch
// in the way, nothing offered, the running programs unknown) change nothing; a started install
// ends with `installing` cleared and `install_failed` set unless the game got in the way. With
// `automatic`, CHANGED when the version may no longer be installed without asking. On success the
// installer takes over and this launcher ends, so success is seen only when the install step
// returned without error.
[[nodiscard]] asio::awaitable<ActionResult> install_launcher_update(UpdatePort port,
                                                                    bool automatic);

// The command bodies.
[[nodiscard]] asio::awaitable<ActionResult> check_update(UpdatePort port);
[[nodiscard]] asio::awaitable<ActionResult> install_update(UpdatePort port);

}  // namespace kovra::runtime
