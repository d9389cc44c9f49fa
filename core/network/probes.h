#pragma once

// What the connection checkup and the link watch measure, as the platform layer hands it to the
// network rules: HTTP probes, adapters, the traced route, link counters and the computer's facts.
// Plain values; the rules beside this header read them and never touch the system.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/encoding/ipv4.h"
#include "core/snapshot/checkup.h"

namespace kovra::core {

// How one HTTP probe ended: an answer of any status, or why none came.
enum class ProbeOutcome : std::uint8_t { Answered, Dns, TimedOut, Refused, Tls, Failed };

[[nodiscard]] std::string_view probe_outcome_name(ProbeOutcome outcome);

struct HttpProbe {
  ProbeOutcome outcome = ProbeOutcome::Failed;
  std::optional<std::string> date;  // the answer's Date header as received

  bool operator==(const HttpProbe&) const = default;
};

// What the admission record says about the selected server.
enum class ServerAdmission : std::uint8_t { Closed, Open, Unknown };

struct NetworkAdapter {
  std::string name;
  bool is_vpn = false;
  bool is_best = false;  // Windows reaches the server through it

  bool operator==(const NetworkAdapter&) const = default;
};

// What one time-to-live of the traced route gave.
struct TraceHop {
  std::uint32_t sent = 0;
  std::uint32_t answered = 0;
  std::optional<Ipv4Address> address;  // of the last counted answer
  bool reached = false;                // the destination itself answered

  bool operator==(const TraceHop&) const = default;
};

// The game's main window as seen from outside the game.
enum class GameWindowState : std::uint8_t { NoProcess, NoWindow, Hung, Fine };

[[nodiscard]] std::string_view game_window_state_name(GameWindowState state);

struct DamagedMod {
  std::string id;  // Workshop item id
  std::string name;

  bool operator==(const DamagedMod&) const = default;
};

// The computer's facts that the checkup judges.
struct PcFacts {
  std::optional<std::uint64_t> disk_free;     // bytes free on the game's volume
  std::optional<std::uint64_t> total_memory;  // bytes
  std::vector<std::string> foreign_dlls;
  std::vector<std::string> firewall_blocks;
  std::vector<std::string> defender_threats;
  std::vector<std::string> folder_access_blocked;
  std::vector<DamagedMod> damaged_mods;
  std::optional<GameWindowState> game_window;
  std::uint64_t game_running_secs = 0;
  bool battleye_failed = false;  // the last launch ended in the anti-cheat's failure
  std::optional<bool> page_file;
  std::optional<bool> documents_in_cloud;
  std::optional<BattlEyeServiceState> battleye_service;

  bool operator==(const PcFacts&) const = default;
};

// Everything one checkup measured.
struct CheckupInput {
  PcFacts pc;
  std::vector<std::optional<std::uint32_t>> query_round_trips;  // ms; none when unanswered
  std::vector<std::string> hosts_overrides;                     // watched names the hosts file sets
  std::optional<std::vector<NetworkAdapter>> adapters;          // none when unreadable
  std::optional<std::vector<TraceHop>> trace;                   // none when not run
  std::optional<HttpProbe> cdn;    // the data host; none when not asked
  std::optional<HttpProbe> steam;  // the Steam Web API
  std::uint64_t now = 0;           // Unix seconds after the probes
  ServerAdmission server_admission = ServerAdmission::Unknown;
  std::optional<bool> proxy;

  bool operator==(const CheckupInput&) const = default;
};

}  // namespace kovra::core
