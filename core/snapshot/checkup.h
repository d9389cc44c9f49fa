#pragma once

// The connection checkup as the screen receives it (Checkup, its findings and query statistics),
// the summary of the game link during the last game, and the fixes that the checkup offers.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/json/json.h"
#include "core/snapshot/tagged.h"

namespace kovra::core {

enum class CheckupPhase : std::uint8_t { Running, Done };

inline const auto& describe(json::Tag<CheckupPhase>) {
  static const auto d = json::enumeration<CheckupPhase>(
      "a checkup phase", {{CheckupPhase::Running, "RUNNING"}, {CheckupPhase::Done, "DONE"}});
  return d;
}

// State of the anti-cheat service "BEService".
enum class BattlEyeServiceState : std::uint8_t { Missing, Disabled, Broken, Stopped, Running };

inline const auto& describe(json::Tag<BattlEyeServiceState>) {
  using B = BattlEyeServiceState;
  static const auto d = json::enumeration<B>("a service state", {{B::Missing, "MISSING"},
                                                                 {B::Disabled, "DISABLED"},
                                                                 {B::Broken, "BROKEN"},
                                                                 {B::Stopped, "STOPPED"},
                                                                 {B::Running, "RUNNING"}});
  return d;
}

// Where on the route the loss starts.
enum class LossPlace : std::uint8_t { Home, Provider, Beyond, Server };

inline const auto& describe(json::Tag<LossPlace>) {
  static const auto d =
      json::enumeration<LossPlace>("a loss place", {{LossPlace::Home, "HOME"},
                                                    {LossPlace::Provider, "PROVIDER"},
                                                    {LossPlace::Beyond, "BEYOND"},
                                                    {LossPlace::Server, "SERVER"}});
  return d;
}

// A remedy the user can ask for; read from the command `fix_as_admin`.
enum class Fix : std::uint8_t {
  BattleyeService,
  Firewall,
  Clock,
  PageFile,
  DnsCache,
  ForeignDlls,
  StopGame,
  DiskCleanup,
  ProtectionHistory,
  RansomwareProtection,
};

inline const auto& describe(json::Tag<Fix>) {
  // The expected text is that of the whole argument: a string, or a map in the one-key form.
  static const auto d = json::enumeration<Fix>(
      "string or map", {
                           {Fix::BattleyeService, "BATTLEYE_SERVICE"},
                           {Fix::Firewall, "FIREWALL"},
                           {Fix::Clock, "CLOCK"},
                           {Fix::PageFile, "PAGE_FILE"},
                           {Fix::DnsCache, "DNS_CACHE"},
                           {Fix::ForeignDlls, "FOREIGN_DLLS"},
                           {Fix::StopGame, "STOP_GAME"},
                           {Fix::DiskCleanup, "DISK_CLEANUP"},
                           {Fix::ProtectionHistory, "PROTECTION_HISTORY"},
                           {Fix::RansomwareProtection, "RANSOMWARE_PROTECTION"},
                       });
  return d;
}

// The first four fixes run with administrator rights.
[[nodiscard]] bool fix_needs_admin(Fix fix);

// Reads the argument `fix` of the command `fix_as_admin`: a spelling, or its one-key object form
// {"CLOCK": null}. A refusal is the command's answer text, "invalid args `fix` for command
// `fix_as_admin`: " and the reason.
[[nodiscard]] std::expected<Fix, std::string> parse_fix_arg(const json::Value& args);

// The checkup's queries to the game server.
struct LinkStats {
  std::uint32_t sent = 0;
  std::uint32_t lost = 0;
  std::optional<std::uint32_t> ping_ms;    // median; absent when nothing answered
  std::optional<std::uint32_t> spread_ms;  // largest minus median

  bool operator==(const LinkStats&) const = default;
};

inline const auto& describe(json::Tag<LinkStats>) {
  static const auto d = json::record<LinkStats>(
      "LinkStats", json::required("sent", &LinkStats::sent),
      json::required("lost", &LinkStats::lost), json::optional("ping_ms", &LinkStats::ping_ms),
      json::optional("spread_ms", &LinkStats::spread_ms));
  return d;
}

// One finding of the checkup. Tagged "kind".
struct Finding {
  struct NoInternet : UnitCase<NoInternet, "NO_INTERNET"> {};
  struct DnsFails : UnitCase<DnsFails, "DNS_FAILS"> {};
  struct CdnUnreachable : UnitCase<CdnUnreachable, "CDN_UNREACHABLE"> {};
  struct SteamUnreachable : UnitCase<SteamUnreachable, "STEAM_UNREACHABLE"> {};
  struct ServerSilent : UnitCase<ServerSilent, "SERVER_SILENT"> {};
  struct ServerClosed : UnitCase<ServerClosed, "SERVER_CLOSED"> {};
  struct ServerNoAnswer : UnitCase<ServerNoAnswer, "SERVER_NO_ANSWER"> {};
  struct Lossy {
    std::uint32_t lost = 0;
    std::uint32_t sent = 0;
    bool operator==(const Lossy&) const = default;
    friend const auto& describe(json::Tag<Lossy>) {
      static const auto d = json::record<Lossy>("LOSSY", json::required("lost", &Lossy::lost),
                                                json::required("sent", &Lossy::sent));
      return d;
    }
  };
  struct HighPing {
    std::uint32_t ms = 0;
    bool operator==(const HighPing&) const = default;
    friend const auto& describe(json::Tag<HighPing>) {
      static const auto d =
          json::record<HighPing>("HIGH_PING", json::required("ms", &HighPing::ms));
      return d;
    }
  };
  struct Jumpy {
    std::uint32_t spread_ms = 0;
    bool operator==(const Jumpy&) const = default;
    friend const auto& describe(json::Tag<Jumpy>) {
      static const auto d =
          json::record<Jumpy>("JUMPY", json::required("spread_ms", &Jumpy::spread_ms));
      return d;
    }
  };
  struct VpnRoute {
    std::vector<std::string> names;
    bool operator==(const VpnRoute&) const = default;
    friend const auto& describe(json::Tag<VpnRoute>) {
      static const auto d =
          json::record<VpnRoute>("VPN_ROUTE", json::required("names", &VpnRoute::names));
      return d;
    }
  };
  struct VpnUp {
    std::vector<std::string> names;
    bool operator==(const VpnUp&) const = default;
    friend const auto& describe(json::Tag<VpnUp>) {
      static const auto d = json::record<VpnUp>("VPN_UP", json::required("names", &VpnUp::names));
      return d;
    }
  };
  struct VpnOn {
    std::vector<std::string> names;
    bool operator==(const VpnOn&) const = default;
    friend const auto& describe(json::Tag<VpnOn>) {
      static const auto d = json::record<VpnOn>("VPN_ON", json::required("names", &VpnOn::names));
      return d;
    }
  };
  struct ClockOff {
    std::int64_t seconds = 0;  // the sign tells fast from slow
    bool operator==(const ClockOff&) const = default;
    friend const auto& describe(json::Tag<ClockOff>) {
      static const auto d =
          json::record<ClockOff>("CLOCK_OFF", json::required("seconds", &ClockOff::seconds));
      return d;
    }
  };
  struct BattleyeService {
    BattlEyeServiceState state = BattlEyeServiceState::Missing;
    bool operator==(const BattleyeService&) const = default;
    friend const auto& describe(json::Tag<BattleyeService>) {
      static const auto d = json::record<BattleyeService>(
          "BATTLEYE_SERVICE", json::required("state", &BattleyeService::state));
      return d;
    }
  };
  struct ForeignDlls {
    std::vector<std::string> names;
    bool operator==(const ForeignDlls&) const = default;
    friend const auto& describe(json::Tag<ForeignDlls>) {
      static const auto d =
          json::record<ForeignDlls>("FOREIGN_DLLS", json::required("names", &ForeignDlls::names));
      return d;
    }
  };
  struct DiskLow {
    std::uint64_t free = 0;  // bytes
    bool operator==(const DiskLow&) const = default;
    friend const auto& describe(json::Tag<DiskLow>) {
      static const auto d =
          json::record<DiskLow>("DISK_LOW", json::required("free", &DiskLow::free));
      return d;
    }
  };
  struct MemoryLow {
    std::uint64_t bytes = 0;  // the memory the computer has
    bool operator==(const MemoryLow&) const = default;
    friend const auto& describe(json::Tag<MemoryLow>) {
      static const auto d =
          json::record<MemoryLow>("MEMORY_LOW", json::required("bytes", &MemoryLow::bytes));
      return d;
    }
  };
  struct PageFileOff : UnitCase<PageFileOff, "PAGE_FILE_OFF"> {};
  struct DocumentsInCloud : UnitCase<DocumentsInCloud, "DOCUMENTS_IN_CLOUD"> {};
  struct GameStuck : UnitCase<GameStuck, "GAME_STUCK"> {};
  struct FirewallBlocks {
    std::vector<std::string> names;
    bool operator==(const FirewallBlocks&) const = default;
    friend const auto& describe(json::Tag<FirewallBlocks>) {
      static const auto d = json::record<FirewallBlocks>(
          "FIREWALL_BLOCKS", json::required("names", &FirewallBlocks::names));
      return d;
    }
  };
  struct DefenderThreat {
    std::vector<std::string> names;
    bool operator==(const DefenderThreat&) const = default;
    friend const auto& describe(json::Tag<DefenderThreat>) {
      static const auto d = json::record<DefenderThreat>(
          "DEFENDER_THREAT", json::required("names", &DefenderThreat::names));
      return d;
    }
  };
  struct FolderAccessBlocked {
    std::vector<std::string> names;
    bool operator==(const FolderAccessBlocked&) const = default;
    friend const auto& describe(json::Tag<FolderAccessBlocked>) {
      static const auto d = json::record<FolderAccessBlocked>(
          "FOLDER_ACCESS_BLOCKED", json::required("names", &FolderAccessBlocked::names));
      return d;
    }
  };
  struct ModDamaged {
    std::string id;  // Workshop item id
    std::string name;
    bool operator==(const ModDamaged&) const = default;
    friend const auto& describe(json::Tag<ModDamaged>) {
      static const auto d =
          json::record<ModDamaged>("MOD_DAMAGED", json::required("id", &ModDamaged::id),
                                   json::required("name", &ModDamaged::name));
      return d;
    }
  };
  struct ProxyOn : UnitCase<ProxyOn, "PROXY_ON"> {};
  struct HostsOverride {
    std::vector<std::string> names;
    bool operator==(const HostsOverride&) const = default;
    friend const auto& describe(json::Tag<HostsOverride>) {
      static const auto d = json::record<HostsOverride>(
          "HOSTS_OVERRIDE", json::required("names", &HostsOverride::names));
      return d;
    }
  };
  struct LossFrom {
    std::uint32_t hop = 0;
    LossPlace place = LossPlace::Home;
    bool operator==(const LossFrom&) const = default;
    friend const auto& describe(json::Tag<LossFrom>) {
      static const auto d =
          json::record<LossFrom>("LOSS_FROM", json::required("hop", &LossFrom::hop),
                                 json::required("place", &LossFrom::place));
      return d;
    }
  };

  using Case =
      std::variant<NoInternet, DnsFails, CdnUnreachable, SteamUnreachable, ServerSilent,
                   ServerClosed, ServerNoAnswer, Lossy, HighPing, Jumpy, VpnRoute, VpnUp, VpnOn,
                   ClockOff, BattleyeService, ForeignDlls, DiskLow, MemoryLow, PageFileOff,
                   DocumentsInCloud, GameStuck, FirewallBlocks, DefenderThreat, FolderAccessBlocked,
                   ModDamaged, ProxyOn, HostsOverride, LossFrom>;
  Case value;

  Finding() = default;
  template <CaseOf<Case> C>
  Finding(C&& c) : value(std::forward<C>(c)) {}

  bool operator==(const Finding&) const = default;
  friend const auto& describe(json::Tag<Finding>) {
    static const auto d = json::tagged("kind", &Finding::value);
    return d;
  }
};

// The fix the screen offers for a finding, if any.
[[nodiscard]] std::optional<Fix> fix_for(const Finding& finding);

struct Checkup {
  CheckupPhase phase = CheckupPhase::Running;
  std::optional<std::string> server_id;
  std::vector<Finding> findings;  // in the order the evaluation produced them
  std::optional<LinkStats> link;  // absent when the server was not queried
  bool vpn_checked = false;       // VPNs could be looked for on this system
  std::uint64_t at = 0;           // Unix seconds

  bool operator==(const Checkup&) const = default;
};

inline const auto& describe(json::Tag<Checkup>) {
  static const auto d = json::record<Checkup>(
      "Checkup", json::required("phase", &Checkup::phase),
      json::optional("server_id", &Checkup::server_id),
      json::required("findings", &Checkup::findings), json::optional("link", &Checkup::link),
      json::required("vpn_checked", &Checkup::vpn_checked), json::required("at", &Checkup::at));
  return d;
}

// How the link to the game server behaved during the last game.
struct LinkSummary {
  std::uint64_t from = 0;  // Unix seconds of the first sample
  std::uint64_t to = 0;    // and of the last
  std::uint32_t stalls = 0;
  std::uint64_t longest_stall = 0;  // seconds
  std::uint64_t rx_bad = 0;
  std::optional<std::uint8_t> weakest_signal;  // Wi-Fi quality; absent without Wi-Fi samples
  bool gaps = false;
  std::uint32_t switches = 0;  // route moves to another adapter

  bool operator==(const LinkSummary&) const = default;
};

inline const auto& describe(json::Tag<LinkSummary>) {
  static const auto d = json::record<LinkSummary>(
      "LinkSummary", json::required("from", &LinkSummary::from),
      json::required("to", &LinkSummary::to), json::required("stalls", &LinkSummary::stalls),
      json::required("longest_stall", &LinkSummary::longest_stall),
      json::required("rx_bad", &LinkSummary::rx_bad),
      json::optional("weakest_signal", &LinkSummary::weakest_signal),
      json::required("gaps", &LinkSummary::gaps),
      json::required("switches", &LinkSummary::switches));
  return d;
}

}  // namespace kovra::core
