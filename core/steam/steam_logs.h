#pragma once

// Readers of Steam's content and connection logs, and the timing rules that turn their readings and
// the process list into steady decisions (sign-in debounce, launch verdicts). Everything is a pure
// function of its arguments; times come from the caller. The readings themselves (GameUpdateState,
// SteamSignInState) are records of the snapshot tree, which also gives them their log form.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "core/snapshot/internal_states.h"
#include "core/snapshot/tagged.h"

namespace kovra::core {

using SteadyInstant = std::chrono::steady_clock::time_point;
using SteadyDuration = std::chrono::steady_clock::duration;

// The debounced answer.
enum class SettledSignIn : std::uint8_t { SignedIn = 0, SignedOut = 1, Unknown = 2 };

struct SteamSignInTracker {
  std::optional<SteadyInstant> signed_out_since;  // first of an unbroken run of signed-out readings
  std::optional<SteadyInstant> undecided_since;   // first of an unbroken run of Unknown readings
  std::optional<SteadyInstant> watch_since;       // signed-out readings are held back from here
  bool steam_was_away = false;  // Steam was seen not running since the last SignedIn
  SettledSignIn last = SettledSignIn::Unknown;
  std::uint8_t phase = 0;  // 0 nothing, 1 the launcher closed Steam, 2 the launcher started Steam
  bool operator==(const SteamSignInTracker&) const = default;
};

inline constexpr std::uint8_t kSteamPhaseNone = 0;
inline constexpr std::uint8_t kSteamPhaseClosed = 1;
inline constexpr std::uint8_t kSteamPhaseStarted = 2;

struct LaunchWatchFacts {
  SteadyDuration since_launch{};                   // since the game was started
  SteadyDuration seen_for{};                       // first to latest sight of the game process
  std::optional<SteadyDuration> since_first_seen;  // none while the game was never seen
  bool launcher_seen = false;     // the anti-cheat starter appeared since the start
  bool launcher_running = false;  // the anti-cheat starter runs now
};

// What became of a launch under watch.
struct LaunchVerdict {
  struct Waiting {
    bool operator==(const Waiting&) const = default;
  };
  struct Started {
    bool operator==(const Started&) const = default;
  };
  struct TimedOut {
    bool launcher_seen = false;
    bool operator==(const TimedOut&) const = default;
  };
  struct ExitedEarly {
    SteadyDuration after{};
    bool operator==(const ExitedEarly&) const = default;
  };
  struct OutcomeUnknown {
    bool operator==(const OutcomeUnknown&) const = default;
  };

  using Case = std::variant<Waiting, Started, TimedOut, ExitedEarly, OutcomeUnknown>;
  Case value;

  LaunchVerdict() = default;
  template <CaseOf<Case> C>
  LaunchVerdict(C&& c) : value(std::in_place_type<std::remove_cvref_t<C>>, std::forward<C>(c)) {}

  bool operator==(const LaunchVerdict&) const = default;
};

struct LaunchExpiry {
  std::int64_t age_secs = 0;  // negative when the start lies in the future
  bool given_up = false;
  bool operator==(const LaunchExpiry&) const = default;
};

// The game's update state from the tail of "logs/content_log.txt". Only `UpdateQueued`,
// `Downloading` (size 0: the caller knows the amount), `Applying`, `UpdatePaused` and `Validating`
// come back; none when the log tells nothing about the current run of Steam.
[[nodiscard]] std::optional<GameUpdateState> read_content_log(std::string_view text,
                                                              std::string_view app_id);

// A sign-in reading from the tail of "logs/connection_log.txt".
[[nodiscard]] SteamSignInState read_connection_log(std::string_view text);

// The "[YYYY-MM-DD hh:mm:ss]" stamp at the start of a Steam log line, as seconds since 1970 (UTC).
[[nodiscard]] std::optional<std::int64_t> parse_log_time(std::string_view line);

// Combines two readings; a signed-out one wins, and of two the one that settles sooner.
[[nodiscard]] SteamSignInState earlier_sign_in_reading(const SteamSignInState& first,
                                                       const SteamSignInState& second);

[[nodiscard]] SettledSignIn debounce_steam_sign_in(SteamSignInTracker& tracker,
                                                   const SteamSignInState& reading,
                                                   bool steam_running, SteadyInstant now);

[[nodiscard]] LaunchExpiry launch_watch_expired(std::uint64_t started_unix, std::uint64_t now_unix,
                                                SteadyDuration wait, SteadyDuration hold);

[[nodiscard]] LaunchVerdict judge_launch_seen(const LaunchWatchFacts& facts, bool running_now,
                                              SteadyDuration wait, SteadyDuration hold);

[[nodiscard]] LaunchVerdict judge_launch_unseen(const LaunchWatchFacts& facts, SteadyDuration wait,
                                                SteadyDuration hold);

// Whole seconds of an early exit for the problem it becomes, capped at the largest 32-bit number.
[[nodiscard]] std::uint32_t exited_early_secs(SteadyDuration after);

}  // namespace kovra::core
