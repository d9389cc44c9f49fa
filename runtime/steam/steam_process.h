#pragma once

// What the launcher does to the Steam client itself: find it for an action, shut it down and wait
// for it to go, restart it, and note what it last did so the sign-in debounce reads Steam's
// readings around those moments fairly.

#include "core/snapshot/problem.h"
#include "core/steam/steam_logs.h"
#include "runtime/ops/retry.h"
#include "runtime/steam/steam_port.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace kovra::runtime {

inline constexpr std::string_view kModRemovalText = "Steam is closed while a mod is removed";
inline constexpr std::chrono::milliseconds kSteamClosePoll{500};

// The detail of a failed side effect or read: its own text, and "timed out" for a limit, a
// cancellation or a failure that gave no text.
template <class T>
[[nodiscard]] std::string steam_failure_detail(const RetryOutcome<T, std::string>& outcome) {
  auto text = action_failure_text(outcome);
  if (!text || text->empty()) {
    return std::string(kTimedOutText);
  }
  return std::move(*text);
}

// The updates of the tracker's phase.
enum class SteamPhaseUpdate : std::uint8_t { Closed, Started };
inline constexpr SteamPhaseUpdate steam_phase_closed = SteamPhaseUpdate::Closed;
inline constexpr SteamPhaseUpdate steam_phase_started = SteamPhaseUpdate::Started;

// Only the phase changes.
void apply_steam_phase(core::SteamSignInTracker& tracker, SteamPhaseUpdate update);

// Under the Steam phase lock, so that no readiness evaluation sits between its reading of Steam's
// sign-in state and the debounce of that reading.
[[nodiscard]] asio::awaitable<void> mark_steam_phase(SteamPort port, SteamPhaseUpdate update);

// The Steam folder for a Steam action on behalf of `action`. Every action but a re-download is
// refused while a re-download keeps Steam closed (logged); no Steam is STEAM_NOT_FOUND (not
// logged); a look-up that gave nothing fails with its own words, "timed out" only for the limit
// (logged).
[[nodiscard]] asio::awaitable<std::expected<std::filesystem::path, core::Problem>>
find_steam_for_action(SteamPort port, core::Action action);

// Shuts Steam down and waits, up to the configured close wait, for "steam.exe" to leave the
// process list: true when it left, false when the wait ran out (no failure). A failed or late
// shut-down command fails at once, logged.
[[nodiscard]] asio::awaitable<std::expected<bool, core::Problem>> close_steam(
    SteamPort port, std::filesystem::path steam_dir, core::Action action);

// Withdraws a pending restart offer, ends a running mods request, closes Steam and starts it
// again. The snapshot shows `steam_restarting` for the whole sequence, whichever way it ends. The
// caller holds the process lock.
[[nodiscard]] asio::awaitable<std::expected<void, core::Problem>> restart_steam_now(SteamPort port);

}  // namespace kovra::runtime
