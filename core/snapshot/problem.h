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

#include "core/json/json.h"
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

inline const auto& describe(json::Tag<Action>) {
  static const auto d =
      json::enumeration<Action>("an action", {
                                                 {Action::Launch, "LAUNCH"},
                                                 {Action::StartSteam, "START_STEAM"},
                                                 {Action::RestartSteam, "RESTART_STEAM"},
                                                 {Action::OpenWorkshop, "OPEN_WORKSHOP"},
                                                 {Action::OpenConfig, "OPEN_CONFIG"},
                                                 {Action::OpenLog, "OPEN_LOG"},
                                                 {Action::ValidateGame, "VALIDATE_GAME"},
                                                 {Action::OpenDownloads, "OPEN_DOWNLOADS"},
                                                 {Action::DownloadMods, "DOWNLOAD_MODS"},
                                                 {Action::CheckModFiles, "CHECK_MOD_FILES"},
                                                 {Action::RedownloadMod, "REDOWNLOAD_MOD"},
                                                 {Action::CheckConnection, "CHECK_CONNECTION"},
                                                 {Action::FixAsAdmin, "FIX_AS_ADMIN"},
                                                 {Action::SaveSettings, "SAVE_SETTINGS"},
                                                 {Action::UpdateLauncher, "UPDATE_LAUNCHER"},
                                                 {Action::CheckUpdate, "CHECK_UPDATE"},
                                                 {Action::OpenNews, "OPEN_NEWS"},
                                                 {Action::OpenCommunity, "OPEN_COMMUNITY"},
                                                 {Action::SignIn, "SIGN_IN"},
                                                 {Action::SignOut, "SIGN_OUT"},
                                             });
  return d;
}

enum class Closed : std::uint8_t { Restart, Starting, ByAdmin, Down, Other };

inline const auto& describe(json::Tag<Closed>) {
  static const auto d =
      json::enumeration<Closed>("a closed reason", {{Closed::Restart, "RESTART"},
                                                    {Closed::Starting, "STARTING"},
                                                    {Closed::ByAdmin, "BY_ADMIN"},
                                                    {Closed::Down, "DOWN"},
                                                    {Closed::Other, "OTHER"}});
  return d;
}

// Tagged "code". The cases stand in their declared order.
struct Problem {
  struct Config {
    ConfigError error;
    bool operator==(const Config&) const = default;
    friend const auto& describe(json::Tag<Config>) {
      static const auto d = json::record<Config>("CONFIG", json::required("error", &Config::error));
      return d;
    }
  };
  struct ServerNotFound {
    std::string id;
    bool operator==(const ServerNotFound&) const = default;
    friend const auto& describe(json::Tag<ServerNotFound>) {
      static const auto d = json::record<ServerNotFound>("SERVER_NOT_FOUND",
                                                         json::required("id", &ServerNotFound::id));
      return d;
    }
  };
  struct SteamNotFound : UnitCase<SteamNotFound, "STEAM_NOT_FOUND"> {};
  struct DayzNotFound : UnitCase<DayzNotFound, "DAYZ_NOT_FOUND"> {};
  struct SteamNotRunning : UnitCase<SteamNotRunning, "STEAM_NOT_RUNNING"> {};
  struct SteamSignedOut : UnitCase<SteamSignedOut, "STEAM_SIGNED_OUT"> {};
  struct DayzUpdateQueued : UnitCase<DayzUpdateQueued, "DAYZ_UPDATE_QUEUED"> {};
  struct DayzDownloading {
    std::uint64_t size = 0;
    bool operator==(const DayzDownloading&) const = default;
    friend const auto& describe(json::Tag<DayzDownloading>) {
      static const auto d = json::record<DayzDownloading>(
          "DAYZ_DOWNLOADING", json::required("size", &DayzDownloading::size));
      return d;
    }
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
    friend const auto& describe(json::Tag<MapCountLow>) {
      static const auto d =
          json::record<MapCountLow>("MAP_COUNT_LOW", json::required("have", &MapCountLow::have),
                                    json::required("need", &MapCountLow::need));
      return d;
    }
  };
  struct PassportRejected {
    DocumentError error;
    bool operator==(const PassportRejected&) const = default;
    friend const auto& describe(json::Tag<PassportRejected>) {
      static const auto d = json::record<PassportRejected>(
          "PASSPORT_REJECTED", json::required("error", &PassportRejected::error));
      return d;
    }
  };
  struct LauncherUpdateRequired : UnitCase<LauncherUpdateRequired, "LAUNCHER_UPDATE_REQUIRED"> {};
  struct LauncherBelowMinimum {
    std::string min;  // a dotted version
    bool operator==(const LauncherBelowMinimum&) const = default;
    friend const auto& describe(json::Tag<LauncherBelowMinimum>) {
      static const auto d = json::record<LauncherBelowMinimum>(
          "LAUNCHER_BELOW_MINIMUM", json::required("min", &LauncherBelowMinimum::min));
      return d;
    }
  };
  struct LauncherUpdating : UnitCase<LauncherUpdating, "LAUNCHER_UPDATING"> {};
  struct ServerUnavailable : UnitCase<ServerUnavailable, "SERVER_UNAVAILABLE"> {};
  struct ServerClosed {
    Closed reason = Closed::Other;
    std::optional<std::uint64_t> open_at;  // Unix seconds
    bool operator==(const ServerClosed&) const = default;
    friend const auto& describe(json::Tag<ServerClosed>) {
      static const auto d = json::record<ServerClosed>(
          "SERVER_CLOSED", json::required("reason", &ServerClosed::reason),
          json::optional("open_at", &ServerClosed::open_at));
      return d;
    }
  };
  struct ServerUnreachable : UnitCase<ServerUnreachable, "SERVER_UNREACHABLE"> {};
  struct GameVersionMismatch {
    std::string client;
    std::string server;
    bool operator==(const GameVersionMismatch&) const = default;
    friend const auto& describe(json::Tag<GameVersionMismatch>) {
      static const auto d = json::record<GameVersionMismatch>(
          "GAME_VERSION_MISMATCH", json::required("client", &GameVersionMismatch::client),
          json::required("server", &GameVersionMismatch::server));
      return d;
    }
  };
  struct ServerGameUpdating {
    std::string client;
    std::string server;
    bool operator==(const ServerGameUpdating&) const = default;
    friend const auto& describe(json::Tag<ServerGameUpdating>) {
      static const auto d = json::record<ServerGameUpdating>(
          "SERVER_GAME_UPDATING", json::required("client", &ServerGameUpdating::client),
          json::required("server", &ServerGameUpdating::server));
      return d;
    }
  };
  struct ModListIncomplete : UnitCase<ModListIncomplete, "MOD_LIST_INCOMPLETE"> {};
  struct PassportStale : UnitCase<PassportStale, "PASSPORT_STALE"> {};
  struct Changed : UnitCase<Changed, "CHANGED"> {};
  struct ModsMissing {
    std::uint32_t count = 0;
    bool operator==(const ModsMissing&) const = default;
    friend const auto& describe(json::Tag<ModsMissing>) {
      static const auto d =
          json::record<ModsMissing>("MODS_MISSING", json::required("count", &ModsMissing::count));
      return d;
    }
  };
  struct ModsDownloading {
    std::uint32_t count = 0;
    bool operator==(const ModsDownloading&) const = default;
    friend const auto& describe(json::Tag<ModsDownloading>) {
      static const auto d = json::record<ModsDownloading>(
          "MODS_DOWNLOADING", json::required("count", &ModsDownloading::count));
      return d;
    }
  };
  struct ModsUpdatePending {
    std::uint32_t count = 0;
    bool operator==(const ModsUpdatePending&) const = default;
    friend const auto& describe(json::Tag<ModsUpdatePending>) {
      static const auto d = json::record<ModsUpdatePending>(
          "MODS_UPDATE_PENDING", json::required("count", &ModsUpdatePending::count));
      return d;
    }
  };
  struct ModsUnknown {
    std::uint32_t count = 0;
    bool operator==(const ModsUnknown&) const = default;
    friend const auto& describe(json::Tag<ModsUnknown>) {
      static const auto d =
          json::record<ModsUnknown>("MODS_UNKNOWN", json::required("count", &ModsUnknown::count));
      return d;
    }
  };
  struct ModsMismatch {
    std::uint32_t count = 0;
    bool operator==(const ModsMismatch&) const = default;
    friend const auto& describe(json::Tag<ModsMismatch>) {
      static const auto d = json::record<ModsMismatch>(
          "MODS_MISMATCH", json::required("count", &ModsMismatch::count));
      return d;
    }
  };
  struct ServerUpdating {
    std::uint32_t count = 0;
    bool operator==(const ServerUpdating&) const = default;
    friend const auto& describe(json::Tag<ServerUpdating>) {
      static const auto d = json::record<ServerUpdating>(
          "SERVER_UPDATING", json::required("count", &ServerUpdating::count));
      return d;
    }
  };
  struct ServerRejectedUpdate {
    std::uint32_t count = 0;
    bool operator==(const ServerRejectedUpdate&) const = default;
    friend const auto& describe(json::Tag<ServerRejectedUpdate>) {
      static const auto d = json::record<ServerRejectedUpdate>(
          "SERVER_REJECTED_UPDATE", json::required("count", &ServerRejectedUpdate::count));
      return d;
    }
  };
  struct Running : UnitCase<Running, "RUNNING"> {};
  struct Launching : UnitCase<Launching, "LAUNCHING"> {};
  struct Ready : UnitCase<Ready, "READY"> {};
  struct LaunchTimedOut : UnitCase<LaunchTimedOut, "LAUNCH_TIMED_OUT"> {};
  struct BattleyeFailed : UnitCase<BattleyeFailed, "BATTLEYE_FAILED"> {};
  struct GameExitedEarly {
    std::uint32_t after_secs = 0;  // a longer time is held at the largest value
    bool operator==(const GameExitedEarly&) const = default;
    friend const auto& describe(json::Tag<GameExitedEarly>) {
      static const auto d = json::record<GameExitedEarly>(
          "GAME_EXITED_EARLY", json::required("after_secs", &GameExitedEarly::after_secs));
      return d;
    }
  };
  struct GameCrashed {
    std::optional<CrashCause> cause;
    bool operator==(const GameCrashed&) const = default;
    friend const auto& describe(json::Tag<GameCrashed>) {
      static const auto d =
          json::record<GameCrashed>("GAME_CRASHED", json::optional("cause", &GameCrashed::cause));
      return d;
    }
  };
  struct AlreadyLaunching : UnitCase<AlreadyLaunching, "ALREADY_LAUNCHING"> {};
  struct AntivirusBlocked : UnitCase<AntivirusBlocked, "ANTIVIRUS_BLOCKED"> {};
  struct ActionFailed {
    Action action = Action::Launch;
    std::string detail;
    bool operator==(const ActionFailed&) const = default;
    friend const auto& describe(json::Tag<ActionFailed>) {
      static const auto d = json::record<ActionFailed>(
          "ACTION_FAILED", json::required("action", &ActionFailed::action),
          json::required("detail", &ActionFailed::detail));
      return d;
    }
  };
  struct BadWorkshopId : UnitCase<BadWorkshopId, "BAD_WORKSHOP_ID"> {};
  struct NewsNotFound : UnitCase<NewsNotFound, "NEWS_NOT_FOUND"> {};
  struct BadProfileName {
    ProfileNameError error = ProfileNameError::Empty;
    bool operator==(const BadProfileName&) const = default;
    friend const auto& describe(json::Tag<BadProfileName>) {
      static const auto d = json::record<BadProfileName>(
          "BAD_PROFILE_NAME", json::required("error", &BadProfileName::error));
      return d;
    }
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

  Problem() = default;
  template <CaseOf<Case> C>
  Problem(C&& c) : value(std::forward<C>(c)) {}

  // The case held, for callers that branch on it.
  template <class C>
  [[nodiscard]] bool is() const {
    return std::holds_alternative<C>(value);
  }

  bool operator==(const Problem&) const = default;
  friend const auto& describe(json::Tag<Problem>) {
    static const auto d = json::tagged("code", &Problem::value);
    return d;
  }
};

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
