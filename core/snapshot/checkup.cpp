#include "core/snapshot/checkup.h"

namespace kovra::core {

bool fix_needs_admin(Fix fix) {
  switch (fix) {
    case Fix::BattleyeService:
    case Fix::Firewall:
    case Fix::Clock:
    case Fix::PageFile:
      return true;
    default:
      return false;
  }
}

std::expected<Fix, std::string> parse_fix(const json::Value& value) {
  const auto& names = describe(json::Tag<Fix>{}).wire_names;
  if (const auto* members = value.get_if<json::Object>()) {
    // The one-key form of a variant without data: {"CLOCK": null}.
    if (members->size() != 1) return std::unexpected(json::invalid_value("map", "map with a single key"));
    const auto& [key, payload] = *members->begin();
    Fix fix{};
    if (!json::Codec<Fix>::match(key, fix)) return std::unexpected(json::unknown_variant(key, names));
    if (!payload.is_null()) return std::unexpected(json::invalid_type(json::found_text(payload), "unit variant"));
    return fix;
  }
  auto fix = json::from_value<Fix>(value);
  if (!fix) return std::unexpected(fix.error().to_string());
  return *fix;
}

std::expected<Fix, std::string> parse_fix_arg(const json::Value& args) {
  const json::Value* fix = args.find("fix");
  if (fix == nullptr) return std::unexpected(std::string(kMissingFixArg));
  return parse_fix(*fix);
}

std::optional<Fix> fix_for(const Finding& finding) {
  return std::visit(
      [](const auto& c) -> std::optional<Fix> {
        using C = std::remove_cvref_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Finding::DnsFails>) return Fix::DnsCache;
        if constexpr (std::is_same_v<C, Finding::ClockOff>) return Fix::Clock;
        if constexpr (std::is_same_v<C, Finding::BattleyeService>) {
          // Any other state calls for verifying the game files instead.
          if (c.state == BattlEyeServiceState::Disabled) return Fix::BattleyeService;
        }
        if constexpr (std::is_same_v<C, Finding::ForeignDlls>) return Fix::ForeignDlls;
        if constexpr (std::is_same_v<C, Finding::DiskLow>) return Fix::DiskCleanup;
        if constexpr (std::is_same_v<C, Finding::PageFileOff>) return Fix::PageFile;
        if constexpr (std::is_same_v<C, Finding::GameStuck>) return Fix::StopGame;
        if constexpr (std::is_same_v<C, Finding::FirewallBlocks>) return Fix::Firewall;
        if constexpr (std::is_same_v<C, Finding::DefenderThreat>) return Fix::ProtectionHistory;
        if constexpr (std::is_same_v<C, Finding::FolderAccessBlocked>) return Fix::RansomwareProtection;
        return std::nullopt;
      },
      finding.value);
}

}  // namespace kovra::core
