#pragma once

// The launcher's own state and the community's servers with their live answers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::core {

// Outcome of the VPN-bypass route handling at a launch.
enum class VpnBypass : std::uint8_t { Past, NotNeeded, Blocked, NoDirectPath, Declined, Failed };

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
  // Where the details of a failure are while the data folder's log cannot be written: a log in
  // the user's temporary folder, or none that lasts.
  std::optional<std::string> log_elsewhere = std::nullopt;
  bool log_lost = false;

  bool operator==(const LauncherState&) const = default;
};

// The server's in-game clock, read from the keywords of its answer.
struct WorldTime {
  std::uint16_t minute = 0;  // of the in-game day, 0 to 1439
  std::uint16_t day_speed_x10 = 0;
  std::uint16_t night_speed_x10 = 0;

  bool operator==(const WorldTime&) const = default;
};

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

// The address the game connects to: the host, ":" and the port, an IPv6 host (one holding a
// colon) in square brackets.
[[nodiscard]] std::string server_address(std::string_view host, std::uint16_t port);
// The same written over `out`, reusing its storage.
void assign_server_address(std::string& out, std::string_view host, std::uint16_t port);

}  // namespace kovra::core
