#pragma once

// What the Play button does: refuses while something else owns the game or the launcher, brings
// the readiness record up to date for the selected server, holds the VPN-bypass route when the
// player asked for it, marks the launch as pending, writes the launch journal, ends a running
// Workshop request and starts the game. The readiness round settles the launch afterwards.

#include "core/snapshot/problem.h"
#include "platform/context/steam_handle.h"
#include "runtime/launch/play_port.h"
#include "runtime/readiness/readiness_evaluation.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace kovra::runtime {

[[nodiscard]] asio::awaitable<std::expected<void, core::Problem>> play(PlayPort port);

// The game start of a plan. "-mod=" joins the folders with ';', so a folder holding one cannot be
// given to the game: refused with a text. Mods without a folder are not installed and left out.
[[nodiscard]] std::expected<platform::GameLaunch, std::string> game_launch_of(
    const LaunchPlan& plan);

}  // namespace kovra::runtime
