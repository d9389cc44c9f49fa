#pragma once

// Rules over the Windows Firewall's rule strings ("v2.30|Action=Block|Active=TRUE|App=…|…") and
// over Windows paths: which of the game's programs active rules block, which blocking rules the
// firewall fix can switch to allow, and the fix's netsh arguments for one rule.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::core {

// Trimmed, "/" as "\", every trailing "\" dropped, full Unicode lower case: the form in which
// two folder texts are compared.
[[nodiscard]] std::string normalize_windows_path(std::string_view path);

// Whether the path is one of the folders or lies under one (folders normalizing to empty are
// passed over).
[[nodiscard]] bool path_under_any(std::string_view path, std::span<const std::string> folders);

// The file names (as the program paths write them) of the programs that active block rules name;
// sorted, once each.
[[nodiscard]] std::vector<std::string> firewall_blocked_programs(
    std::span<const std::string> rules, std::span<const std::string> programs);

enum class FirewallDirection : std::uint8_t { In, Out };
enum class FirewallProfile : std::uint8_t { Domain, Private, Public };

[[nodiscard]] std::string_view firewall_direction_name(FirewallDirection dir);  // "in", "out"
[[nodiscard]] std::string_view firewall_profile_name(FirewallProfile profile);  // "domain", …

// A blocking rule of one of the game's programs that the firewall fix can switch to allow.
struct GameFirewallRule {
  std::string name;
  FirewallDirection dir = FirewallDirection::In;
  std::vector<FirewallProfile> profiles;
  std::string app;  // the rule's program path as written

  bool operator==(const GameFirewallRule&) const = default;
};

// The active blocking rules of `program` that can be named alone: a name that no allowing rule
// of the program shares (in either letter case) for the same direction, and a name and program
// path that pass `is_safe_command_text`. Repeated rules are given once.
[[nodiscard]] std::vector<GameFirewallRule> game_firewall_rules(std::span<const std::string> rules,
                                                                std::string_view program);

// Whether a text from outside may stand inside a quoted argument of an elevated command: not
// empty, none of & % " ^, no control characters or line breaks, no leading "-", and no trailing
// "\" (which would swallow the closing quote).
[[nodiscard]] bool is_safe_command_text(std::string_view text);

// The netsh arguments that switch one rule to allow:
//   advfirewall firewall set rule name="{name}" dir={in|out}[ profile={p,…}] program="{app}"
//   new action=allow
// None when the name or the program path is not safe for the command line.
[[nodiscard]] std::optional<std::string> firewall_rule_command(const GameFirewallRule& rule);

}  // namespace kovra::core
