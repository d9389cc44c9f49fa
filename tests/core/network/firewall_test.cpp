/*
 * Checks how firewall rule texts are read, how blocks on the game's programs are found, and how
 * the netsh arguments that turn a block into an allow are built. Paths are normalized before they
 * are compared, so a rule and a program list may differ in letter case and slash direction.
 * game_firewall_rules then narrows the blocks to those a command can name without hitting an
 * allowing rule, and firewall_rule_command turns such a rule into text or gives nullopt. The rules
 * here are plain strings, so the tests touch neither registry nor netsh.
 */
#include "core/network/firewall.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::core {
namespace {

const std::string kGame = R"(C:\Games\DayZ\DayZ_x64.exe)";
const std::string kStarter = R"(C:\Games\DayZ\DayZ_BE.exe)";

// Puts the fields between a version token and a closing bar, so a reader must skip a first part
// without "=" and cope with an empty last one.
std::string rule(std::string_view fields) {
  return "v2.30|" + std::string(fields) + "|";
}

// Outer spaces go, slashes become backslashes, letters are lowered beyond ASCII too (Ä to ä), and
// repeated trailing separators are cut. A lone separator therefore ends up as the empty string,
// which PathUnderAny has to cope with.
TEST(NormalizeWindowsPath, Table) {
  EXPECT_EQ(normalize_windows_path("  C:/Games/DayZ/ "), R"(c:\games\dayz)");
  EXPECT_EQ(normalize_windows_path(R"(c:\games\dayz)"), R"(c:\games\dayz)");
  EXPECT_EQ(normalize_windows_path("D:\\ÄÖ\\Straße\\\\"), "d:\\äö\\straße");
  EXPECT_EQ(normalize_windows_path("\\"), "");
}

// A folder matches at a whole path component: OneDrive does not cover OneDriveX, but does cover
// itself. A folder that normalizes to nothing must match nothing, or "\" would cover every path;
// it also must not stop the search, as the last row shows with C:\Users behind an empty entry.
TEST(PathUnderAny, Table) {
  struct Row {
    std::string path;
    std::vector<std::string> folders;
    bool expected;
  };
  const std::vector<Row> rows = {
      {"c:/users/me/onedrive/documents/", {R"(C:\Users\Me\OneDrive)"}, true},
      {R"(C:\Users\Me\OneDriveX\Documents)", {R"(C:\Users\Me\OneDrive)"}, false},
      {R"(C:\Users\Me\OneDrive)", {R"(C:\Users\Me\OneDrive\)"}, true},
      {R"(C:\Users\Me\Documents)", {"\\"}, false},
      {R"(C:\Users\Me\Documents)", {}, false},
      {R"(C:\Users\Me\Documents)", {"", R"(C:\Users)"}, true},
  };
  for (const auto& row : rows)
    EXPECT_EQ(path_under_any(row.path, row.folders), row.expected) << row.path;
}

TEST(FirewallBlockedPrograms, MatchesNormalizedPaths) {
  const std::vector<std::string> programs = {kGame, kStarter};
  // The first two rules both block DayZ_x64.exe, yet the name comes out once. DayZ_BE.exe stays
  // out because its rules are inactive, allowing, or for another folder; a rule without App and
  // texts without fields are passed over.
  const std::vector<std::string> rules = {
      rule("Action=Block|Active=TRUE|Dir=In|App=c:/games/DAYZ/dayz_x64.exe|Name=a"),
      rule("action=block|active=true|app=C:\\Games\\DayZ\\DayZ_x64.exe|Name=b"),
      rule("Action=Block|Active=FALSE|App=C:\\Games\\DayZ\\DayZ_BE.exe"),
      rule("Action=Allow|Active=TRUE|App=C:\\Games\\DayZ\\DayZ_BE.exe"),
      rule("Action=Block|Active=TRUE|App=C:\\Other\\DayZ_BE.exe"),
      rule("Action=Block|Active=TRUE"),
      "garbage without fields",
      "",
  };
  EXPECT_EQ(firewall_blocked_programs(rules, programs), std::vector<std::string>{"DayZ_x64.exe"});
  // The first Action counts.
  EXPECT_EQ(
      firewall_blocked_programs(
          std::vector<std::string>{rule("Action=Allow|Action=Block|Active=TRUE|App=" + kStarter)},
          programs),
      std::vector<std::string>{});
}

TEST(GameFirewallRules, KeepsBlockingRulesThatCanBeNamedAlone) {
  // A command selects rules by name and direction, so a block that shares both with an allowing
  // rule is dropped, with names compared regardless of letter case. The unknown profile "Bogus" is
  // skipped, which makes the first two rules equal and leaves one result.
  const std::vector<std::string> rules = {
      rule("Action=Block|Active=TRUE|Dir=In|Profile=Private|Profile=Bogus|Profile=PUBLIC|Name="
           "DayZ|App=" +
           kGame),
      // The same again: given once.
      rule("Action=Block|Active=TRUE|Dir=In|Profile=Private|Profile=Public|Name=DayZ|App=" + kGame),
      // An allowing rule shares the name for "in" (other letter case): that block is not alone.
      rule("Action=Block|Active=TRUE|Dir=In|Name=Shared|App=" + kGame),
      rule("Action=Allow|Active=TRUE|Dir=In|Name=SHARED|App=" + kGame),
      // ... but an allowing rule for "out" leaves an inbound block alone.
      rule("Action=Block|Active=TRUE|Dir=In|Name=Other|App=" + kGame),
      rule("Action=Allow|Active=TRUE|Dir=Out|Name=other|App=" + kGame),
      rule("Action=Block|Active=TRUE|Dir=Out|Name=@resource,-1|App=" + kGame),
      rule("Action=Block|Active=TRUE|Dir=Out|Name=with \"quote\"|App=" + kGame),
      rule("Action=Block|Active=TRUE|Name=No direction|App=" + kGame),
      rule("Action=Block|Active=TRUE|Dir=Out|App=" + kGame),  // no name
      rule("Action=Block|Active=FALSE|Dir=Out|Name=Off|App=" + kGame),
      rule("Action=Block|Active=TRUE|Dir=Out|Name=Starter|App=" + kStarter),
  };
  using P = FirewallProfile;
  // The path asked for is in another spelling, while the result carries the path as the rule has
  // it. An empty profile list stands for a rule without a Profile field.
  EXPECT_EQ(game_firewall_rules(rules, "c:/games/dayz/dayz_x64.exe"),
            (std::vector<GameFirewallRule>{
                {"DayZ", FirewallDirection::In, {P::Private, P::Public}, kGame},
                {"Other", FirewallDirection::In, {}, kGame},
            }));
}

TEST(FirewallRuleCommand, Form) {
  EXPECT_EQ(firewall_rule_command({"DayZ",
                                   FirewallDirection::In,
                                   {FirewallProfile::Domain, FirewallProfile::Public},
                                   kGame}),
            "advfirewall firewall set rule name=\"DayZ\" dir=in profile=domain,public "
            "program=\"C:\\Games\\DayZ\\DayZ_x64.exe\" new action=allow");
  // Without profiles the whole profile argument is left out, so the selection is not narrowed by
  // profile.
  EXPECT_EQ(firewall_rule_command({"DayZ", FirewallDirection::Out, {}, kGame}),
            "advfirewall firewall set rule name=\"DayZ\" dir=out "
            "program=\"C:\\Games\\DayZ\\DayZ_x64.exe\" new action=allow");
}

// Rule names and program paths come from the registry, where any program may write them; none
// of them may reach netsh with characters that change the command.
TEST(FirewallRuleCommand, HostileTextsNeverReachTheCommand) {
  // Covers shell operators, variable expansion, control characters, a leading dash, the empty text
  // and broken UTF-8. The trailing backslash matters because it would escape the closing quote,
  // and U+0085 and U+2028 because they are line breaks outside ASCII.
  const std::vector<std::string> hostile = {
      "a&calc",    "a%PATH%", "a\"b", "a^b",  "line\nbreak", "cr\rreturn",     "-flag",
      "tab\there", "ends\\",  "",     "\x7f", "nel\xc2\x85", "ls\xe2\x80\xa8", "bad\xff utf8",
  };
  for (const auto& text : hostile) {
    EXPECT_FALSE(is_safe_command_text(text)) << text;
    // The same text is tried as the name and then as the program, since both end up inside quotes
    // in the command.
    EXPECT_EQ(firewall_rule_command({text, FirewallDirection::In, {}, kGame}), std::nullopt)
        << text;
    EXPECT_EQ(firewall_rule_command({"DayZ", FirewallDirection::In, {}, text}), std::nullopt)
        << text;
    // Through the rule reader too: a hostile name or path yields no rule to switch.
    const std::vector<std::string> rules = {
        rule("Action=Block|Active=TRUE|Dir=In|Name=" + text + "|App=" + kGame),
    };
    EXPECT_TRUE(game_firewall_rules(rules, kGame).empty()) << text;
  }
  // "&" is legal in a Windows folder name, so such a path can belong to a real installation.
  const std::string hostile_dir = R"(C:\A&B\DayZ_x64.exe)";
  const std::vector<std::string> rules = {
      rule("Action=Block|Active=TRUE|Dir=In|Name=DayZ|App=" + hostile_dir)};
  EXPECT_TRUE(game_firewall_rules(rules, hostile_dir).empty());
  // The blocked file is still reported, only not switched automatically.
  EXPECT_EQ(firewall_blocked_programs(rules, std::vector<std::string>{hostile_dir}),
            std::vector<std::string>{"DayZ_x64.exe"});
  // Guards against a check that is too strict: brackets, a dash outside ASCII, accented letters, a
  // comma and an apostrophe must pass.
  EXPECT_TRUE(is_safe_command_text("DayZ (x64) — Ünïcode, name's"));
}

}  // namespace
}  // namespace kovra::core
