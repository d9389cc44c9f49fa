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

#include "core/json/value.h"
#include "core/snapshot/tagged.h"

namespace kovra::core {

enum class CheckupPhase : std::uint8_t { Running, Done };

// State of the anti-cheat service "BEService".
enum class BattlEyeServiceState : std::uint8_t { Missing, Disabled, Broken, Stopped, Running };

// Where on the route the loss starts.
enum class LossPlace : std::uint8_t { Home, Provider, Beyond, Server };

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
  };
  struct HighPing {
    std::uint32_t ms = 0;
    bool operator==(const HighPing&) const = default;
  };
  struct Jumpy {
    std::uint32_t spread_ms = 0;
    bool operator==(const Jumpy&) const = default;
  };
  struct VpnRoute {
    std::vector<std::string> names;
    bool operator==(const VpnRoute&) const = default;
  };
  struct VpnUp {
    std::vector<std::string> names;
    bool operator==(const VpnUp&) const = default;
  };
  struct VpnOn {
    std::vector<std::string> names;
    bool operator==(const VpnOn&) const = default;
  };
  struct ClockOff {
    std::int64_t seconds = 0;  // the sign tells fast from slow
    bool operator==(const ClockOff&) const = default;
  };
  struct BattleyeService {
    BattlEyeServiceState state = BattlEyeServiceState::Missing;
    bool operator==(const BattleyeService&) const = default;
  };
  struct ForeignDlls {
    std::vector<std::string> names;
    bool operator==(const ForeignDlls&) const = default;
  };
  struct DiskLow {
    std::uint64_t free = 0;  // bytes
    bool operator==(const DiskLow&) const = default;
  };
  struct MemoryLow {
    std::uint64_t bytes = 0;  // the memory the computer has
    bool operator==(const MemoryLow&) const = default;
  };
  struct PageFileOff : UnitCase<PageFileOff, "PAGE_FILE_OFF"> {};
  struct DocumentsInCloud : UnitCase<DocumentsInCloud, "DOCUMENTS_IN_CLOUD"> {};
  struct GameStuck : UnitCase<GameStuck, "GAME_STUCK"> {};
  struct FirewallBlocks {
    std::vector<std::string> names;
    bool operator==(const FirewallBlocks&) const = default;
  };
  struct DefenderThreat {
    std::vector<std::string> names;
    bool operator==(const DefenderThreat&) const = default;
  };
  struct FolderAccessBlocked {
    std::vector<std::string> names;
    bool operator==(const FolderAccessBlocked&) const = default;
  };
  struct ModDamaged {
    std::string id;  // Workshop item id
    std::string name;
    bool operator==(const ModDamaged&) const = default;
  };
  struct ProxyOn : UnitCase<ProxyOn, "PROXY_ON"> {};
  struct HostsOverride {
    std::vector<std::string> names;
    bool operator==(const HostsOverride&) const = default;
  };
  struct LossFrom {
    std::uint32_t hop = 0;
    LossPlace place = LossPlace::Home;
    bool operator==(const LossFrom&) const = default;
  };

  using Case =
      std::variant<NoInternet, DnsFails, CdnUnreachable, SteamUnreachable, ServerSilent,
                   ServerClosed, ServerNoAnswer, Lossy, HighPing, Jumpy, VpnRoute, VpnUp, VpnOn,
                   ClockOff, BattleyeService, ForeignDlls, DiskLow, MemoryLow, PageFileOff,
                   DocumentsInCloud, GameStuck, FirewallBlocks, DefenderThreat, FolderAccessBlocked,
                   ModDamaged, ProxyOn, HostsOverride, LossFrom>;
  Case value;

  // Copied, moved and compared in checkup.cpp only: see Problem.
  Finding();
  template <CaseOf<Case> C>
  Finding(C&& c) : value(std::in_place_type<std::remove_cvref_t<C>>, std::forward<C>(c)) {}
  Finding(const Finding&);
  Finding(Finding&&) noexcept;
  Finding& operator=(const Finding&);
  Finding& operator=(Finding&&) noexcept;
  ~Finding();

  bool operator==(const Finding&) const;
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

}  // namespace kovra::core
