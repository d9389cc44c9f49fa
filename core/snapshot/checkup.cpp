/*
 * Pairs findings with the remedies the screen can offer, tells which remedies need administrator
 * rights, and reads a requested remedy from a command's arguments. fix_for looks at the active
 * case of the finding, and for BattleyeService at its state too.
 */
#include "core/snapshot/checkup.h"

#include "core/records/command_args.h"
#include "core/snapshot/checkup_json.h"

namespace kovra::core {

// A default Finding holds NoInternet, the first alternative of the variant.
Finding::Finding() = default;
Finding::Finding(const Finding&) = default;
Finding::Finding(Finding&&) noexcept = default;
Finding& Finding::operator=(const Finding&) = default;
Finding& Finding::operator=(Finding&&) noexcept = default;
Finding::~Finding() = default;
bool Finding::operator==(const Finding&) const = default;

bool fix_needs_admin(Fix fix) {
  switch (fix) {
    case Fix::BattleyeService:
    case Fix::Firewall:
    case Fix::Clock:
    case Fix::PageFile:
      return true;
    // A Fix added to the enum lands here and counts as needing no administrator rights until it
    // gets a case above.
    default:
      return false;
  }
}

std::expected<Fix, std::string> parse_fix_arg(const json::Value& args) {
  return decode_arg<Fix>(args, "fix_as_admin", "fix");
}

std::optional<Fix> fix_for(const Finding& finding) {
  return std::visit(
      [](const auto& c) -> std::optional<Fix> {
        using C = std::remove_cvref_t<decltype(c)>;
        // The tests are `if constexpr` because the lambda is compiled once for each case type, and
        // `c.state` exists only in BattleyeService.
        if constexpr (std::is_same_v<C, Finding::DnsFails>)
          return Fix::DnsCache;
        if constexpr (std::is_same_v<C, Finding::ClockOff>)
          return Fix::Clock;
        if constexpr (std::is_same_v<C, Finding::BattleyeService>) {
          // Any other state calls for verifying the game files instead.
          if (c.state == BattlEyeServiceState::Disabled)
            return Fix::BattleyeService;
        }
        if constexpr (std::is_same_v<C, Finding::ForeignDlls>)
          return Fix::ForeignDlls;
        if constexpr (std::is_same_v<C, Finding::DiskLow>)
          return Fix::DiskCleanup;
        if constexpr (std::is_same_v<C, Finding::PageFileOff>)
          return Fix::PageFile;
        if constexpr (std::is_same_v<C, Finding::GameStuck>)
          return Fix::StopGame;
        if constexpr (std::is_same_v<C, Finding::FirewallBlocks>)
          return Fix::Firewall;
        if constexpr (std::is_same_v<C, Finding::DefenderThreat>)
          return Fix::ProtectionHistory;
        if constexpr (std::is_same_v<C, Finding::FolderAccessBlocked>)
          return Fix::RansomwareProtection;
        // Reached by findings without a remedy, such as HighPing, and by a BattleyeService finding
        // whose state is not Disabled.
        return std::nullopt;
      },
      finding.value);
}

}  // namespace kovra::core
