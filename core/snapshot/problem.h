#pragma once

// Problem: the one user-facing failure value (why the game cannot start yet, why a launch went
// wrong, why a command failed), with Action (the user action that failed) and Closed (why a
// server does not admit players).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/json/value.h"
#include "core/snapshot/errors.h"
#include "core/snapshot/tagged.h"

namespace kovra::core {

enum class Action : std::uint8_t {
  Launch,
  StartSteam,
  RestartSteam,
  OpenWorkshop,
  OpenConfig,
  OpenLog,
  ValidateGame,
  OpenDownloads,
  DownloadMods,
  CheckModFiles,
  RedownloadMod,
  CheckConnection,
  FixAsAdmin,
  SaveSettings,
  UpdateLauncher,
  CheckUpdate,
  OpenNews,
  OpenCommunity,
  SignIn,
  SignOut,
};

enum class Closed : std::uint8_t { Restart, Starting, ByAdmin, Down, Other };

// Tagged "code". The cases stand in their declared order.
struct Problem {
  struct Config {
    ConfigError error;
    bool operator==(const Config&) const = default;
  };
  struct ServerNotFound {
    std::string id;
    bool operator==(const ServerNotFound&) const = default;
  };
  struct SteamNotFound : UnitCase<SteamNotFound, "STEAM_NOT_FOUND"> {};
  struct DayzNotFound : UnitCase<DayzNotFound, "DAYZ_NOT_FOUND"> {};
  struct SteamNotRunning : UnitCase<SteamNotRunning, "STEAM_NOT_RUNNING"> {};
  struct SteamSignedOut : UnitCase<SteamSignedOut, "STEAM_SIGNED_OUT"> {};
  struct DayzUpdateQueued : UnitCase<DayzUpdateQueued, "DAYZ_UPDATE_QUEUED"> {};
  struct DayzDownloading {
    std::uint64_t size = 0;
    bool operator==(const DayzDownloading&) const = default;
  };
  struct DayzApplying : UnitCase<DayzApplying, "DAYZ_APPLYING"> {};
  struct DayzUpdatePaused : UnitCase<DayzUpdatePaused, "DAYZ_UPDATE_PAUSED"> {};
  struct DayzValidating : UnitCase<DayzValidating, "DAYZ_VALIDATING"> {};
  struct DayzFilesBroken : UnitCase<DayzFilesBroken, "DAYZ_FILES_BROKEN"> {};
  struct DayzStateUnknown : UnitCase<DayzStateUnknown, "DAYZ_STATE_UNKNOWN"> {};
  struct BattleyeMissing : UnitCase<BattleyeMissing, "BATTLEYE_MISSING"> {};
  struct MapCountLow {
    std::uint64_t have = 0;
    std::uint64_t need = 0;
    bool operator==(const MapCountLow&) const = default;
  };
  struct PassportRejected {
    DocumentError error;
    bool operator==(const PassportRejected&) const = default;
  };
  struct LauncherUpdateRequired : UnitCase<LauncherUpdateRequired, "LAUNCHER_UPDATE_REQUIRED"> {};
  struct LauncherBelowMinimum {
    std::string min;  // a dotted version
    bool operator==(const LauncherBelowMinimum&) const = default;
  };
  struct LauncherUpdating : UnitCase<LauncherUpdating, "LAUNCHER_UPDATING"> {};
  struct ServerUnavailable : UnitCase<ServerUnavailable, "SERVER_UNAVAILABLE"> {};
  struct ServerClosed {
    Closed reason = Closed::Other;
    std::optional<std::uint64_t> open_at;  // Unix seconds
    bool operator==(const ServerClosed&) const = default;
  };
  struct ServerUnreachable : UnitCase<ServerUnreachable, "SERVER_UNREACHABLE"> {};
  struct GameVersionMismatch {
    std::string client;
    std::string server;
    bool operator==(const GameVersionMismatch&) const = default;
  };
  struct ServerGameUpdating {
    std::string client;
    std::string server;
    bool operator==(const ServerGameUpdating&) const = default;
  };
  struct ModListIncomplete : UnitCase<ModListIncomplete, "MOD_LIST_INCOMPLETE"> {};
  struct PassportStale : UnitCase<PassportStale, "PASSPORT_STALE"> {};
  struct Changed : UnitCase<Changed, "CHANGED"> {};
  struct ModsMissing {
    std::uint32_t count = 0;
    bool operator==(const ModsMissing&) const = default;
  };
  struct ModsDownloading {
    std::uint32_t count = 0;
    bool operator==(const ModsDownloading&) const = default;
  };
  struct ModsUpdatePending {
    std::uint32_t count = 0;
    bool operator==(const ModsUpdatePending&) const = default;
  };
  struct ModsUnknown {
    std::uint32_t count = 0;
    bool operator==(const ModsUnknown&) const = default;
  };
  struct ModsMismatch {
    std::uint32_t count = 0;
    bool operator==(const ModsMismatch&) const = default;
  };
  struct ServerUpdating {
    std::uint32_t count = 0;
    bool operator==(const ServerUpdating&) const = default;
  };
  struct ServerRejectedUpdate {
    std::uint32_t count = 0;
    bool operator==(const ServerRejectedUpdate&) const = default;
  };
  struct Running : UnitCase<Running, "RUNNING"> {};
  struct Launching : UnitCase<Launching, "LAUNCHING"> {};
  struct Ready : UnitCase<Ready, "READY"> {};
  struct LaunchTimedOut : UnitCase<LaunchTimedOut, "LAUNCH_TIMED_OUT"> {};
  struct BattleyeFailed : UnitCase<BattleyeFailed, "BATTLEYE_FAILED"> {};
  struct GameExitedEarly {
    std::uint32_t after_secs = 0;  // a longer time is held at the largest value
    bool operator==(const GameExitedEarly&) const = default;
  };
  struct GameCrashed {
    std::optional<CrashCause> cause;
    bool operator==(const GameCrashed&) const = default;
  };
  struct AlreadyLaunching : UnitCase<AlreadyLaunching, "ALREADY_LAUNCHING"> {};
  struct AntivirusBlocked : UnitCase<AntivirusBlocked, "ANTIVIRUS_BLOCKED"> {};
  struct ActionFailed {
    Action action = Action::Launch;
    std::string detail;
    bool operator==(const ActionFailed&) const = default;
  };
  struct BadWorkshopId : UnitCase<BadWorkshopId, "BAD_WORKSHOP_ID"> {};
  struct NewsNotFound : UnitCase<NewsNotFound, "NEWS_NOT_FOUND"> {};
  struct BadProfileName {
    ProfileNameError error = ProfileNameError::Empty;
    bool operator==(const BadProfileName&) const = default;
  };

  using Case = std::variant<
      Config, ServerNotFound, SteamNotFound, DayzNotFound, SteamNotRunning, SteamSignedOut,
      DayzUpdateQueued, DayzDownloading, DayzApplying, DayzUpdatePaused, DayzValidating,
      DayzFilesBroken, DayzStateUnknown, BattleyeMissing, MapCountLow, PassportRejected,
      LauncherUpdateRequired, LauncherBelowMinimum, LauncherUpdating, ServerUnavailable,
      ServerClosed, ServerUnreachable, GameVersionMismatch, ServerGameUpdating, ModListIncomplete,
      PassportStale, Changed, ModsMissing, ModsDownloading, ModsUpdatePending, ModsUnknown,
      ModsMismatch, ServerUpdating, ServerRejectedUpdate, Running, Launching, Ready, LaunchTimedOut,
      BattleyeFailed, GameExitedEarly, GameCrashed, AlreadyLaunching, AntivirusBlocked,
      ActionFailed, BadWorkshopId, NewsNotFound, BadProfileName>;
  Case value;

  // Copying, moving, destroying and comparing a variant of this many cases costs seconds of
  // compilation wherever it is instantiated, so it is done once, in problem.cpp.
  Problem();
  template <CaseOf<Case> C>
  Problem(C&& c) : value(std::in_place_type<std::remove_cvref_t<C>>, std::forward<C>(c)) {}
  Problem(const Problem&);
  Problem(Problem&&) noexcept;
  Problem& operator=(const Problem&);
  Problem& operator=(Problem&&) noexcept;
  ~Problem();

  // The case held, for callers that branch on it.
  template <class C>
  [[nodiscard]] bool is() const {
    return std::holds_alternative<C>(value);
  }

  bool operator==(const Problem&) const;
};

// The log form (core/json/log_form.h), compiled once here for the same reason.
void log_form_append(std::string& out, const Problem& problem);

// The command error answer: a JSON value whose objects hold their keys in ascending byte order.
[[nodiscard]] json::Value problem_to_value(const Problem& problem);
[[nodiscard]] json::Value action_to_value(Action action);

// The log line of a failed action: its log name, " failed: " and the detail ("SaveSettings failed:
// timed out").
[[nodiscard]] std::string action_failed_log_line(Action action, std::string_view detail);

// ACTION_FAILED without a log line (the logging form belongs to the coordinator).
[[nodiscard]] Problem action_failed_from_string(Action action, std::string detail);
[[nodiscard]] Problem action_failed_from_str(Action action, std::string_view detail);
// The detail is the error's display text; the error is released.
template <class E>
[[nodiscard]] Problem action_failed_from_error(Action action, E&& error) {
  return Problem::ActionFailed{action, error_display_text(std::forward<E>(error))};
}

}  // namespace kovra::core
