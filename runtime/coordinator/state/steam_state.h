#pragma once

// Steam's area of the coordinator state.

#include "core/snapshot/community.h"
#include "core/steam/steam_logs.h"
#include "core/steam/steam_restart.h"

#include <optional>

namespace kovra::runtime {

// Steam's process and account as the launcher sees them, and what it last did to Steam.
struct SteamState {
  bool steam_running = false;
  std::optional<core::SteamAccount> steam_watch;
  bool steam_restarting = false;
  // A re-download keeps Steam closed while it removes a mod: other Steam actions wait it out.
  bool mod_removal_active = false;
  // The sign-in debounce, and what the launcher last did to Steam (its phase).
  core::SteamSignInTracker steam_sign_in;
  core::SteamRestartWatch steam_restart_watch;
};

}  // namespace kovra::runtime
