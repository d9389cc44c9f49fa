#pragma once

// The readiness of the selected server: its overall state, the one notice shown, a row per mod
// and the verdict on the server's passport.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/json/json.h"
#include "core/snapshot/entries.h"
#include "core/snapshot/errors.h"
#include "core/snapshot/problem.h"
#include "core/snapshot/tagged.h"

namespace kovra::core {

enum class ReadinessState : std::uint8_t {
  Booting,
  ConfigError,
  SteamNotFound,
  DayzNotFound,
  SteamNotRunning,
  SteamLoginRequired,
  DayzUpdateRequired,
  BattleyeMissing,
  SystemSetupRequired,
  LauncherUpdateRequired,
  PassportInvalid,
  ServerUnavailable,
  GameVersionMismatch,
  ServerUpdating,
  ModsNotReady,
  Launching,
  Running,
  Ready,
};

inline const auto& describe(json::Tag<ReadinessState>) {
  using R = ReadinessState;
  static const auto d = json::enumeration<R>(
      "a readiness state", {
                               {R::Booting, "BOOTING"},
                               {R::ConfigError, "CONFIG_ERROR"},
                               {R::SteamNotFound, "STEAM_NOT_FOUND"},
                               {R::DayzNotFound, "DAYZ_NOT_FOUND"},
                               {R::SteamNotRunning, "STEAM_NOT_RUNNING"},
                               {R::SteamLoginRequired, "STEAM_LOGIN_REQUIRED"},
                               {R::DayzUpdateRequired, "DAYZ_UPDATE_REQUIRED"},
                               {R::BattleyeMissing, "BATTLEYE_MISSING"},
                               {R::SystemSetupRequired, "SYSTEM_SETUP_REQUIRED"},
                               {R::LauncherUpdateRequired, "LAUNCHER_UPDATE_REQUIRED"},
                               {R::PassportInvalid, "PASSPORT_INVALID"},
                               {R::ServerUnavailable, "SERVER_UNAVAILABLE"},
                               {R::GameVersionMismatch, "GAME_VERSION_MISMATCH"},
                               {R::ServerUpdating, "SERVER_UPDATING"},
                               {R::ModsNotReady, "MODS_NOT_READY"},
                               {R::Launching, "LAUNCHING"},
                               {R::Running, "RUNNING"},
                               {R::Ready, "READY"},
                           });
  return d;
}

enum class ModState : std::uint8_t {
  Ready,
  Missing,
  Downloading,
  UpdatePending,
  ServerUpdating,
  ServerRejected,
  Mismatch,
  Unknown,
};

inline const auto& describe(json::Tag<ModState>) {
  static const auto d =
      json::enumeration<ModState>("a mod state", {{ModState::Ready, "READY"},
                                                  {ModState::Missing, "MISSING"},
                                                  {ModState::Downloading, "DOWNLOADING"},
                                                  {ModState::UpdatePending, "UPDATE_PENDING"},
                                                  {ModState::ServerUpdating, "SERVER_UPDATING"},
                                                  {ModState::ServerRejected, "SERVER_REJECTED"},
                                                  {ModState::Mismatch, "MISMATCH"},
                                                  {ModState::Unknown, "UNKNOWN"}});
  return d;
}

// One mod of the selected server. The three versions are content manifest ids.
struct ModEntry {
  std::string id;  // Workshop item id
  std::string name;
  ModState state = ModState::Unknown;
  std::optional<std::string> local;     // installed here
  std::optional<std::string> server;    // named by the accepted passport
  std::optional<std::string> workshop;  // offered by the Workshop now

  bool operator==(const ModEntry&) const = default;
};

inline const auto& describe(json::Tag<ModEntry>) {
  static const auto d = json::record<ModEntry>(
      "ModEntry", json::required("id", &ModEntry::id), json::required("name", &ModEntry::name),
      json::required("state", &ModEntry::state), json::optional("local", &ModEntry::local),
      json::optional("server", &ModEntry::server), json::optional("workshop", &ModEntry::workshop));
  return d;
}

// The verdict on the server's passport. Tagged "kind".
struct PassportState {
  struct None : UnitCase<None, "NONE"> {};
  struct Accepted {
    std::uint64_t revision = 0;
    std::string build;
    bool outdated = false;  // only the stored copy, not yet confirmed online
    bool operator==(const Accepted&) const = default;
    friend const auto& describe(json::Tag<Accepted>) {
      static const auto d =
          json::record<Accepted>("ACCEPTED", json::required("revision", &Accepted::revision),
                                 json::required("build", &Accepted::build),
                                 json::required("outdated", &Accepted::outdated));
      return d;
    }
  };
  struct Rejected {
    DocumentError error;
    bool operator==(const Rejected&) const = default;
    friend const auto& describe(json::Tag<Rejected>) {
      static const auto d =
          json::record<Rejected>("REJECTED", json::required("error", &Rejected::error));
      return d;
    }
  };

  using Case = std::variant<None, Accepted, Rejected>;
  Case value;

  PassportState() = default;
  template <CaseOf<Case> C>
  PassportState(C&& c) : value(std::forward<C>(c)) {}

  bool operator==(const PassportState&) const = default;
  friend const auto& describe(json::Tag<PassportState>) {
    static const auto d = json::tagged("kind", &PassportState::value);
    return d;
  }
};

struct Readiness {
  std::string server_id;  // empty when no server is selected
  ReadinessState state = ReadinessState::Booting;
  Problem notice = Problem::Ready{};  // always present; READY when nothing blocks
  std::vector<ModEntry> mods;         // in the order of the server's mod list
  std::optional<A2sInfo> server;      // the live answer
  bool mods_incomplete = false;
  std::optional<std::string> client_version;
  bool version_unchecked = false;
  bool steam_login_unchecked = false;
  PassportState passport;

  bool operator==(const Readiness&) const = default;
};

inline const auto& describe(json::Tag<Readiness>) {
  using R = Readiness;
  static const auto d = json::record<R>(
      "Readiness", json::required("server_id", &R::server_id), json::required("state", &R::state),
      json::required("notice", &R::notice), json::required("mods", &R::mods),
      json::optional("server", &R::server), json::required("mods_incomplete", &R::mods_incomplete),
      json::optional("client_version", &R::client_version),
      json::required("version_unchecked", &R::version_unchecked),
      json::required("steam_login_unchecked", &R::steam_login_unchecked),
      json::required("passport", &R::passport));
  return d;
}

// "readiness {server_id}: {state}, notice {notice}", states and notices in their log form.
[[nodiscard]] std::string readiness_log_line(std::string_view server_id, ReadinessState state,
                                             const Problem& notice);

}  // namespace kovra::core
