/*
 * Fixes the written forms of the checkup records and the rules that tie findings to fixes. The
 * enum tables go through check_json_table, which writes each value as compact JSON, indented JSON,
 * a JSON value and log text, and compares all four with the row. Later tests cover the choice made
 * by fix_for, the fixes that need admin rights, records with absent values, and parse_fix_arg,
 * which turns command arguments back into a Fix.
 */
#include "core/snapshot/checkup.h"

#include <gtest/gtest.h>

#include "core/json/json.h"
#include "core/snapshot/checkup_json.h"
#include "tests/core/snapshot/form_table.h"

namespace kovra::core::testing {
namespace {

// A row holds the value, its compact JSON, its value form and its log form. An empty third column
// means the value form has the same text as the compact one, which holds for a plain enum because
// a lone string has no keys to sort.
TEST(CheckupRecords, CheckupPhaseTable) {
  check_json_table<CheckupPhase>({
      {CheckupPhase::Running, R"("RUNNING")", "", "Running"},
      {CheckupPhase::Done, R"("DONE")", "", "Done"},
  });
}

// Rows must stand in declared order: the table check compares each value's number with its row
// index and the row count with the number of cases. A new state without a row therefore fails
// here, as does a reordered enum.
TEST(CheckupRecords, BattlEyeServiceStateTable) {
  using B = BattlEyeServiceState;
  check_json_table<BattlEyeServiceState>({
      {B::Missing, R"("MISSING")", "", "Missing"},
      {B::Disabled, R"("DISABLED")", "", "Disabled"},
      {B::Broken, R"("BROKEN")", "", "Broken"},
      {B::Stopped, R"("STOPPED")", "", "Stopped"},
      {B::Running, R"("RUNNING")", "", "Running"},
  });
}

// These names also appear inside another record: the LossFrom row of FindingTable writes
// LossPlace::Provider as "PROVIDER" in JSON and as a bare Provider in the log form.
TEST(CheckupRecords, LossPlaceTable) {
  check_json_table<LossPlace>({
      {LossPlace::Home, R"("HOME")", "", "Home"},
      {LossPlace::Provider, R"("PROVIDER")", "", "Provider"},
      {LossPlace::Beyond, R"("BEYOND")", "", "Beyond"},
      {LossPlace::Server, R"("SERVER")", "", "Server"},
  });
}

// The JSON names are also what parse_fix_arg accepts, and their declared order is the order in
// which its error message lists them. Renaming or moving a fix therefore means changing kTenNames
// in ParseFixArgument too.
TEST(CheckupRecords, FixTable) {
  check_json_table<Fix>({
      {Fix::BattleyeService, R"("BATTLEYE_SERVICE")", "", "BattleyeService"},
      {Fix::Firewall, R"("FIREWALL")", "", "Firewall"},
      {Fix::Clock, R"("CLOCK")", "", "Clock"},
      {Fix::PageFile, R"("PAGE_FILE")", "", "PageFile"},
      {Fix::DnsCache, R"("DNS_CACHE")", "", "DnsCache"},
      {Fix::ForeignDlls, R"("FOREIGN_DLLS")", "", "ForeignDlls"},
      {Fix::StopGame, R"("STOP_GAME")", "", "StopGame"},
      {Fix::DiskCleanup, R"("DISK_CLEANUP")", "", "DiskCleanup"},
      {Fix::ProtectionHistory, R"("PROTECTION_HISTORY")", "", "ProtectionHistory"},
      {Fix::RansomwareProtection, R"("RANSOMWARE_PROTECTION")", "", "RansomwareProtection"},
  });
}

// Compact JSON puts kind first and then the fields as declared, while the value form sorts keys by
// name. The third column is therefore filled only where a field sorts before kind: free, bytes, id
// and hop. For LossFrom, hop moves ahead of kind, but place stays behind it.
TEST(CheckupRecords, FindingTable) {
  using F = Finding;
  using B = BattlEyeServiceState;
  // Extreme and empty payloads are chosen on purpose: DiskLow carries 2^64 - 1, which must keep
  // every digit, ClockOff a negative number, and VpnOn an empty list, which is written as [] and
  // not left out.
  check_json_table<Finding>({
      {F::NoInternet{}, R"({"kind":"NO_INTERNET"})", "", "NoInternet"},
      {F::DnsFails{}, R"({"kind":"DNS_FAILS"})", "", "DnsFails"},
      {F::CdnUnreachable{}, R"({"kind":"CDN_UNREACHABLE"})", "", "CdnUnreachable"},
      {F::SteamUnreachable{}, R"({"kind":"STEAM_UNREACHABLE"})", "", "SteamUnreachable"},
      {F::ServerSilent{}, R"({"kind":"SERVER_SILENT"})", "", "ServerSilent"},
      {F::ServerClosed{}, R"({"kind":"SERVER_CLOSED"})", "", "ServerClosed"},
      {F::ServerNoAnswer{}, R"({"kind":"SERVER_NO_ANSWER"})", "", "ServerNoAnswer"},
      {F::Lossy{3, 20}, R"({"kind":"LOSSY","lost":3,"sent":20})", "",
       "Lossy { lost: 3, sent: 20 }"},
      {F::HighPing{180}, R"({"kind":"HIGH_PING","ms":180})", "", "HighPing { ms: 180 }"},
      {F::Jumpy{95}, R"({"kind":"JUMPY","spread_ms":95})", "", "Jumpy { spread_ms: 95 }"},
      {F::VpnRoute{{"WireGuard Tunnel", "tun0"}},
       R"({"kind":"VPN_ROUTE","names":["WireGuard Tunnel","tun0"]})", "",
       R"(VpnRoute { names: ["WireGuard Tunnel", "tun0"] })"},
      {F::VpnUp{{"tap0"}}, R"({"kind":"VPN_UP","names":["tap0"]})", "",
       R"(VpnUp { names: ["tap0"] })"},
      {F::VpnOn{{}}, R"({"kind":"VPN_ON","names":[]})", "", "VpnOn { names: [] }"},
      {F::ClockOff{-125}, R"({"kind":"CLOCK_OFF","seconds":-125})", "",
       "ClockOff { seconds: -125 }"},
      {F::BattleyeService{B::Disabled}, R"({"kind":"BATTLEYE_SERVICE","state":"DISABLED"})", "",
       "BattleyeService { state: Disabled }"},
      {F::ForeignDlls{{"dxgi.dll"}}, R"({"kind":"FOREIGN_DLLS","names":["dxgi.dll"]})", "",
       R"(ForeignDlls { names: ["dxgi.dll"] })"},
      {F::DiskLow{18446744073709551615u}, R"({"kind":"DISK_LOW","free":18446744073709551615})",
       R"({"free":18446744073709551615,"kind":"DISK_LOW"})",
       "DiskLow { free: 18446744073709551615 }"},
      {F::MemoryLow{8589934592u}, R"({"kind":"MEMORY_LOW","bytes":8589934592})",
       R"({"bytes":8589934592,"kind":"MEMORY_LOW"})", "MemoryLow { bytes: 8589934592 }"},
      {F::PageFileOff{}, R"({"kind":"PAGE_FILE_OFF"})", "", "PageFileOff"},
      {F::DocumentsInCloud{}, R"({"kind":"DOCUMENTS_IN_CLOUD"})", "", "DocumentsInCloud"},
      {F::GameStuck{}, R"({"kind":"GAME_STUCK"})", "", "GameStuck"},
      {F::FirewallBlocks{{"DayZ block"}}, R"({"kind":"FIREWALL_BLOCKS","names":["DayZ block"]})",
       "", R"(FirewallBlocks { names: ["DayZ block"] })"},
      {F::DefenderThreat{{"DayZ_x64.exe"}},
       R"({"kind":"DEFENDER_THREAT","names":["DayZ_x64.exe"]})", "",
       R"(DefenderThreat { names: ["DayZ_x64.exe"] })"},
      {F::FolderAccessBlocked{{"DayZ_BE.exe"}},
       R"({"kind":"FOLDER_ACCESS_BLOCKED","names":["DayZ_BE.exe"]})", "",
       R"(FolderAccessBlocked { names: ["DayZ_BE.exe"] })"},
      {F::ModDamaged{"1559212036", "CF"}, R"({"kind":"MOD_DAMAGED","id":"1559212036","name":"CF"})",
       R"({"id":"1559212036","kind":"MOD_DAMAGED","name":"CF"})",
       R"(ModDamaged { id: "1559212036", name: "CF" })"},
      {F::ProxyOn{}, R"({"kind":"PROXY_ON"})", "", "ProxyOn"},
      {F::HostsOverride{{"arma2oa1.battleye.com"}},
       R"({"kind":"HOSTS_OVERRIDE","names":["arma2oa1.battleye.com"]})", "",
       R"(HostsOverride { names: ["arma2oa1.battleye.com"] })"},
      {F::LossFrom{2, LossPlace::Provider}, R"({"kind":"LOSS_FROM","hop":2,"place":"PROVIDER"})",
       R"({"hop":2,"kind":"LOSS_FROM","place":"PROVIDER"})",
       "LossFrom { hop: 2, place: Provider }"},
  });
}

// The fix can depend on what the finding carries, not just on its kind: a disabled BattlEye
// service gets a fix, a stopped one gets nullopt. Findings such as HighPing and ModDamaged have
// none to offer.
TEST(CheckupRecords, FixOfferedPerFinding) {
  using F = Finding;
  EXPECT_EQ(fix_for(F::DnsFails{}), Fix::DnsCache);
  EXPECT_EQ(fix_for(F::ClockOff{3}), Fix::Clock);
  EXPECT_EQ(fix_for(F::BattleyeService{BattlEyeServiceState::Disabled}), Fix::BattleyeService);
  EXPECT_EQ(fix_for(F::BattleyeService{BattlEyeServiceState::Stopped}), std::nullopt);
  EXPECT_EQ(fix_for(F::ForeignDlls{}), Fix::ForeignDlls);
  EXPECT_EQ(fix_for(F::DiskLow{}), Fix::DiskCleanup);
  EXPECT_EQ(fix_for(F::PageFileOff{}), Fix::PageFile);
  EXPECT_EQ(fix_for(F::GameStuck{}), Fix::StopGame);
  EXPECT_EQ(fix_for(F::FirewallBlocks{}), Fix::Firewall);
  EXPECT_EQ(fix_for(F::DefenderThreat{}), Fix::ProtectionHistory);
  EXPECT_EQ(fix_for(F::FolderAccessBlocked{}), Fix::RansomwareProtection);
  EXPECT_EQ(fix_for(F::HighPing{}), std::nullopt);
  EXPECT_EQ(fix_for(F::ModDamaged{}), std::nullopt);

  // Walks the described cases of Fix instead of a list kept here, so a newly added fix is counted
  // as well. If it needs admin rights the total of 4 changes and this test fails, which forces a
  // deliberate update.
  int admin = 0;
  for (const auto& [fix, name] : describe(json::Tag<Fix>{}).cases)
    admin += fix_needs_admin(fix) ? 1 : 0;
  EXPECT_EQ(admin, 4);
  EXPECT_TRUE(fix_needs_admin(Fix::PageFile));
  EXPECT_FALSE(fix_needs_admin(Fix::DnsCache));
}

// All 10 queries sent were lost, so there is no time to report, and both times must be written as
// null instead of being dropped or shown as 0. The fields not set here show their defaults: no
// server id, no findings, vpn_checked false.
TEST(CheckupRecords, UnansweredQueriesWriteNullTimes) {
  Checkup checkup;
  checkup.phase = CheckupPhase::Done;
  checkup.link = LinkStats{10, 10, std::nullopt, std::nullopt};
  checkup.at = 1767225600;
  EXPECT_EQ(
      json::to_compact(checkup),
      R"({"phase":"DONE","server_id":null,"findings":[],"link":{"sent":10,"lost":10,"ping_ms":null,)"
      R"("spread_ms":null},"vpn_checked":false,"at":1767225600})");
}

// The initializer is positional, so its eight values must follow the declared order of the fields,
// which is also the order of both written forms. An absent signal is null in JSON and None in the
// log.
TEST(CheckupRecords, LinkSummaryForms) {
  LinkSummary summary{1767225600, 1767229200, 2, 9, 31, std::nullopt, true, 1};
  EXPECT_EQ(json::to_compact(summary),
            R"({"from":1767225600,"to":1767229200,"stalls":2,"longest_stall":9,"rx_bad":31,)"
            R"("weakest_signal":null,"gaps":true,"switches":1})");
  EXPECT_EQ(
      log_form(summary),
      "LinkSummary { from: 1767225600, to: 1767229200, stalls: 2, longest_stall: 9, rx_bad: 31, "
      "weakest_signal: None, gaps: true, switches: 1 }");
  summary.weakest_signal = 40;  // an 8-bit value prints as a number
  // Wrapping the whole record in an optional adds an outer Some(...) while the inner optional
  // keeps its own, so the two levels stay distinct in the log.
  EXPECT_EQ(log_form(std::optional<LinkSummary>(summary)),
            "Some(LinkSummary { from: 1767225600, to: 1767229200, stalls: 2, longest_stall: 9, "
            "rx_bad: 31, "
            "weakest_signal: Some(40), gaps: true, switches: 1 })");
  EXPECT_EQ(log_form(std::optional<LinkSummary>()), "None");
}

// A fix may come as its exact name or as a map whose single key is the name and whose value is
// null. Matching is case-sensitive, so clock is refused, and other keys beside fix are ignored. An
// empty map and one with two keys give the same message, while {"CLOCK":1} fails on the value
// under the key.
TEST(CheckupRecords, ParseFixArgument) {
  constexpr const char* kTenNames =
      "`BATTLEYE_SERVICE`, `FIREWALL`, `CLOCK`, `PAGE_FILE`, `DNS_CACHE`, `FOREIGN_DLLS`, "
      "`STOP_GAME`, "
      "`DISK_CLEANUP`, `PROTECTION_HISTORY`, `RANSOMWARE_PROTECTION`";
  // A row that expects a fix leaves reason empty; a row with nullopt gives the part of the message
  // that follows the common prefix.
  struct Row {
    const char* args;
    std::optional<Fix> fix;
    std::string reason;
  };
  const Row rows[] = {
      {R"({"fix":"CLOCK"})", Fix::Clock, ""},
      {R"({"fix":"RANSOMWARE_PROTECTION","other":1})", Fix::RansomwareProtection, ""},
      {R"({"fix":{"DNS_CACHE":null}})", Fix::DnsCache, ""},
      {R"({"fix":"clock"})", std::nullopt,
       std::string("unknown variant `clock`, expected one of ") + kTenNames},
      {R"({"fix":""})", std::nullopt,
       std::string("unknown variant ``, expected one of ") + kTenNames},
      {R"({"fix":2})", std::nullopt, "invalid type: integer `2`, expected string or map"},
      {R"({"fix":null})", std::nullopt, "invalid type: null, expected string or map"},
      {R"({"fix":["CLOCK"]})", std::nullopt, "invalid type: sequence, expected string or map"},
      {R"({"fix":{}})", std::nullopt, "invalid value: map, expected map with a single key"},
      {R"({"fix":{"CLOCK":null,"FIREWALL":null}})", std::nullopt,
       "invalid value: map, expected map with a single key"},
      {R"({"fix":{"CLOCK":1}})", std::nullopt, "invalid type: integer `1`, expected unit variant"},
      {R"({})", std::nullopt, "command fix_as_admin missing required key fix"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args);
    const auto args = json::parse(row.args);
    ASSERT_TRUE(args);
    const auto fix = parse_fix_arg(*args);
    if (row.fix) {
      // The streamed fix.error() is evaluated only when the assertion fails, so it is not called
      // on a result that holds a fix.
      ASSERT_TRUE(fix) << fix.error();
      EXPECT_EQ(*fix, *row.fix);
    } else {
      ASSERT_FALSE(fix);
      // The prefix stands before every reason, even the one for a missing key, which names the
      // command a second time.
      EXPECT_EQ(fix.error(), "invalid args `fix` for command `fix_as_admin`: " + row.reason);
    }
  }
}

}  // namespace
}  // namespace kovra::core::testing
