#pragma once

// The launcher's own state and the community's servers with their live answers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.h"

namespace kovra::core {

// Outcome of the VPN-bypass route handling at a launch.
enum class VpnBypass : std::uint8_t { Past, NotNeeded, Blocked, NoDirectPath, Declined, Failed };

inline const auto& describe(json::Tag<VpnBypass>) {
  static const auto d = json::enumeration<VpnBypass>("a vpn bypass outcome",
                                                     {{VpnBypass::Past, "PAST"},
                                                      {VpnBypass::NotNeeded, "NOT_NEEDED"},
                                                      {VpnBypass::Blocked, "BLOCKED"},
                                                      {VpnBypass::NoDirectPath, "NO_DIRECT_PATH"},
                                                      {VpnBypass::Declined, "DECLINED"},
                                                      {VpnBypass::Failed, "FAILED"}});
  return d;
}

struct LauncherState {
  std::string version;
  bool diagnostics = true;  // the diagnostics report can always be copied
  bool self_update = false;
  std::optional<std::string> update;  // version found by the last check
  bool checked = false;
  bool check_failed = false;
  bool checking = false;
  std::optional<std::uint64_t> checked_at;  // Unix seconds of the last good check
  bool installing = false;
  bool install_failed = false;
  std::optional<std::string> required;  // the catalog's minimum, only while above `version`
  bool ru_relay_available = false;
  bool battleye_relay_supported = false;
  bool battleye_relay_active = false;
  bool battleye_relay_managed = false;
  bool vpn_bypass_supported = true;
  std::optional<VpnBypass> vpn_bypass;

  bool operator==(const LauncherState&) const = default;
};

inline const auto& describe(json::Tag<LauncherState>) {
  using L = LauncherState;
  static const auto d = json::record<L>(
      "LauncherState", json::required("version", &L::version),
      json::required("diagnostics", &L::diagnostics),
      json::required("self_update", &L::self_update), json::optional("update", &L::update),
      json::required("checked", &L::checked), json::required("check_failed", &L::check_failed),
      json::required("checking", &L::checking), json::optional("checked_at", &L::checked_at),
      json::required("installing", &L::installing),
      json::required("install_failed", &L::install_failed),
      json::optional("required", &L::required),
      json::required("ru_relay_available", &L::ru_relay_available),
      json::required("battleye_relay_supported", &L::battleye_relay_supported),
      json::required("battleye_relay_active", &L::battleye_relay_active),
      json::required("battleye_relay_managed", &L::battleye_relay_managed),
      json::required("vpn_bypass_supported", &L::vpn_bypass_supported),
      json::optional("vpn_bypass", &L::vpn_bypass));
  return d;
}

// The server's in-game clock, read from the keywords of its answer.
struct WorldTime {
  std::uint16_t minute = 0;  // of the in-game day, 0 to 1439
  std::uint16_t day_speed_x10 = 0;
  std::uint16_t night_speed_x10 = 0;

  bool operator==(const WorldTime&) const = default;
};

inline const auto& describe(json::Tag<WorldTime>) {
  static const auto d =
      json::record<WorldTime>("WorldTime", json::required("minute", &WorldTime::minute),
                              json::required("day_speed_x10", &WorldTime::day_speed_x10),
                              json::required("night_speed_x10", &WorldTime::night_speed_x10));
  return d;
}

// A game server's answer to the server-info query.
struct A2sInfo {
  std::string name;
  std::string map;
  std::uint8_t players = 0;
  std::uint8_t max_players = 0;
  std::uint32_t ping_ms = 0;
  std::string version;  // may be empty
  std::optional<WorldTime> world_time;

  bool operator==(const A2sInfo&) const = default;
};

inline const auto& describe(json::Tag<A2sInfo>) {
  static const auto d = json::record<A2sInfo>(
      "A2sInfo", json::required("name", &A2sInfo::name), json::required("map", &A2sInfo::map),
      json::required("players", &A2sInfo::players),
      json::required("max_players", &A2sInfo::max_players),
      json::required("ping_ms", &A2sInfo::ping_ms), json::required("version", &A2sInfo::version),
      json::optional("world_time", &A2sInfo::world_time));
  return d;
}

// One server of the community's list.
struct ServerEntry {
  std::string id;
  std::string name;
  std::string address;  // see server_address
  std::optional<A2sInfo> live;
  bool checked = false;  // a live query has finished, answered or not
  bool has_passport = false;

  bool operator==(const ServerEntry&) const = default;
};

inline const auto& describe(json::Tag<ServerEntry>) {
  static const auto d = json::record<ServerEntry>(
      "ServerEntry", json::required("id", &ServerEntry::id),
      json::required("name", &ServerEntry::name), json::required("address", &ServerEntry::address),
      json::optional("live", &ServerEntry::live), json::required("checked", &ServerEntry::checked),
      json::required("has_passport", &ServerEntry::has_passport));
  return d;
}

// The address the game connects to: the host, ":" and the port, an IPv6 host (one holding a
// colon) in square brackets.
[[nodiscard]] std::string server_address(std::string_view host, std::uint16_t port);

}  // namespace kovra::core
