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

// The verdict on the server's passport. Tagged "kind".
struct PassportState {
  struct None : UnitCase<None, "NONE"> {};
  struct Accepted {
    std::uint64_t revision = 0;
    std::string build;
    bool outdated = false;  // only the stored copy, not yet confirmed online
    bool operator==(const Accepted&) const = default;
  };
  struct Rejected {
    DocumentError error;
    bool operator==(const Rejected&) const = default;
  };

  using Case = std::variant<None, Accepted, Rejected>;
  Case value;

  // Copied, moved and compared in readiness.cpp only: see Problem.
  PassportState();
  template <CaseOf<Case> C>
  PassportState(C&& c) : value(std::in_place_type<std::remove_cvref_t<C>>, std::forward<C>(c)) {}
  PassportState(const PassportState&);
  PassportState(PassportState&&) noexcept;
  PassportState& operator=(const PassportState&);
  PassportState& operator=(PassportState&&) noexcept;
  ~PassportState();

  bool operator==(const PassportState&) const;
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

// "readiness {server_id}: {state}, notice {notice}", states and notices in their log form.
[[nodiscard]] std::string readiness_log_line(std::string_view server_id, ReadinessState state,
                                             const Problem& notice);

}  // namespace kovra::core
