/*
 * Runs evaluate_checkup over small sets of measurements and compares the findings as log text,
 * then checks the helpers around it: date parsing, settling of the game state, the summary line
 * and the host of a URL. A CheckupInput starts with nothing known, and each case fills in just
 * what it is about, so a missing measurement must lead to no finding. The expected texts fix the
 * order and wording of the findings as well as their presence. Threshold cases come in pairs on
 * both sides of a limit.
 */
#include "core/network/checkup_rules.h"
#include "core/snapshot/checkup_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/log_form.h"

namespace kovra::core {
namespace {

using F = Finding;
using PingList = std::vector<std::optional<std::uint32_t>>;

HttpProbe answered(std::optional<std::string> date = std::nullopt) {
  return HttpProbe{ProbeOutcome::Answered, std::move(date)};
}

// A failed probe normally has no date; the clock test builds its own probe where a failure does
// carry one.
HttpProbe failed(ProbeOutcome outcome) {
  return HttpProbe{outcome, std::nullopt};
}

// Comparing the whole list as text also catches additional findings and a changed order, which
// looking for a single finding would miss.
std::string findings_text(const std::vector<Finding>& findings) {
  return log_form(findings);
}

TEST(EvaluateCheckup, NothingKnownFindsNothing) {
  EXPECT_TRUE(evaluate_checkup(CheckupInput{}).empty());
}

// The two probes are judged together: both failing by DNS gives DnsFails, a DNS failure with a
// timeout gives NoInternet, and one failure beside an answer blames that host. ProxyOn needs a
// failed probe, so a proxy is not mentioned while both hosts answer. The admission merely selects
// which finding explains lost queries; with no queries sent, even Closed yields nothing.
TEST(EvaluateCheckup, Reachability) {
  struct Row {
    std::optional<HttpProbe> cdn;
    std::optional<HttpProbe> steam;
    PingList pings;
    ServerAdmission admission;
    std::optional<bool> proxy;
    std::string expected;
  };
  const auto dns = failed(ProbeOutcome::Dns);
  const auto timeout = failed(ProbeOutcome::TimedOut);
  // Two queries sent and none answered, which is different from an empty list, where none was
  // sent.
  const PingList all_lost = {std::nullopt, std::nullopt};
  const std::vector<Row> rows = {
      {dns, dns, {}, ServerAdmission::Unknown, std::nullopt, "[DnsFails]"},
      {dns, timeout, {}, ServerAdmission::Unknown, std::nullopt, "[NoInternet]"},
      // Both failed: no server finding even though every query was lost; proxy still judged.
      {dns, dns, all_lost, ServerAdmission::Open, true, "[DnsFails, ProxyOn]"},
      {timeout, answered(), {}, ServerAdmission::Unknown, std::nullopt, "[CdnUnreachable]"},
      {answered(), timeout, {}, ServerAdmission::Unknown, std::nullopt, "[SteamUnreachable]"},
      // A failed probe whose partner was not asked says nothing on its own.
      {std::nullopt, timeout, {}, ServerAdmission::Unknown, std::nullopt, "[]"},
      {std::nullopt, timeout, {}, ServerAdmission::Unknown, true, "[ProxyOn]"},
      {answered(), answered(), {}, ServerAdmission::Unknown, true, "[]"},
      {std::nullopt, std::nullopt, all_lost, ServerAdmission::Open, std::nullopt, "[ServerSilent]"},
      {std::nullopt, std::nullopt, all_lost, ServerAdmission::Closed, std::nullopt,
       "[ServerClosed]"},
      {std::nullopt, std::nullopt, all_lost, ServerAdmission::Unknown, std::nullopt,
       "[ServerNoAnswer]"},
      {std::nullopt, std::nullopt, {}, ServerAdmission::Closed, std::nullopt, "[]"},
  };
  for (const auto& row : rows) {
    CheckupInput in;
    in.cdn = row.cdn;
    in.steam = row.steam;
    in.query_round_trips = row.pings;
    in.server_admission = row.admission;
    in.proxy = row.proxy;
    EXPECT_EQ(findings_text(evaluate_checkup(in)), row.expected) << row.expected;
  }
}

// The limits themselves already count: 1 lost of 10 is 10 % and reported, 1 of 11 is about 9 % and
// is not. Likewise 150 ms is a high ping and a spread of 60 ms is jumpy.
TEST(EvaluateCheckup, QueryThresholds) {
  const auto pings = [](std::size_t answers, std::size_t lost, std::uint32_t ms) {
    PingList p(answers, ms);
    p.insert(p.end(), lost, std::nullopt);
    return p;
  };
  struct Row {
    PingList pings;
    std::string expected;
  };
  // The spread is the slowest answer minus the middle one, here 160 - 100 = 60. The middle value
  // stays at 100, so these rows do not touch the ping limit.
  PingList spread_60 = {100, 100, 160};
  PingList spread_59 = {100, 100, 159};
  const std::vector<Row> rows = {
      {pings(9, 1, 20), "[Lossy { lost: 1, sent: 10 }]"},  // exactly 10 %
      {pings(10, 1, 20), "[]"},                            // 1 of 11
      {pings(10, 0, 20), "[]"},
      {pings(3, 0, 150), "[HighPing { ms: 150 }]"},
      {pings(3, 0, 149), "[]"},
      {spread_60, "[Jumpy { spread_ms: 60 }]"},
      {spread_59, "[]"},
      // Every query lost: the server finding only, nothing judged about answers.
      {pings(0, 3, 0), "[ServerNoAnswer]"},
  };
  for (const auto& row : rows) {
    CheckupInput in;
    in.query_round_trips = row.pings;
    EXPECT_EQ(findings_text(evaluate_checkup(in)), row.expected) << row.expected;
  }
}

// Failing probes suppress the server findings but not the ones about answered queries. The answers
// 200, 200 and 300 have 200 in the middle, hence a ping of 200 and a spread of 300 - 200 = 100,
// and 1 lost of 4 is well above 10 %.
TEST(EvaluateCheckup, DnsFailureStillJudgesTheQueries) {
  CheckupInput in;
  in.cdn = failed(ProbeOutcome::Dns);
  in.steam = failed(ProbeOutcome::Dns);
  in.query_round_trips = {200, 200, 300, std::nullopt};
  EXPECT_EQ(findings_text(evaluate_checkup(in)),
            "[DnsFails, Lossy { lost: 1, sent: 4 }, HighPing { ms: 200 }, Jumpy { spread_ms: 100 "
            "}]");
}

// The first flag marks a tunnel, the second the adapter that carries the route. If a tunnel
// carries it, VpnRoute names that tunnel alone, not the idle OpenVPN. If an ordinary adapter
// carries it, VpnUp lists the tunnels. If no adapter is marked, it is unknown where traffic goes,
// and VpnOn says no more than that a tunnel exists.
TEST(EvaluateCheckup, VpnAdapters) {
  struct Row {
    std::vector<NetworkAdapter> adapters;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {{{"Ethernet", false, false}, {"WireGuard", true, true}, {"OpenVPN", true, false}},
       R"([VpnRoute { names: ["WireGuard"] }])"},
      {{{"Ethernet", false, true}, {"WireGuard", true, false}, {"OpenVPN", true, false}},
       R"([VpnUp { names: ["WireGuard", "OpenVPN"] }])"},
      {{{"Ethernet", false, false}, {"WireGuard", true, false}},
       R"([VpnOn { names: ["WireGuard"] }])"},
      {{{"Ethernet", false, true}}, "[]"},
  };
  for (const auto& row : rows) {
    CheckupInput in;
    in.adapters = row.adapters;
    EXPECT_EQ(findings_text(evaluate_checkup(in)), row.expected);
  }
}

// The offset is the computer's time minus the server's, positive when the computer is ahead.
// Exactly 120 s in either direction is still accepted and 121 s is reported. The first answered
// probe with a readable date decides, and the data host is asked before Steam.
TEST(EvaluateCheckup, ClockOffsetFromTheFirstDecidingProbe) {
  const std::uint64_t server = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
  const std::string date = "Sun, 06 Nov 1994 08:49:37 GMT";
  struct Row {
    std::optional<HttpProbe> cdn;
    std::optional<HttpProbe> steam;
    std::uint64_t now;
    std::string expected;
  };
  const std::string late = "Sun, 06 Nov 1994 08:41:17 GMT";  // 500 s earlier
  const std::vector<Row> rows = {
      {answered(date), std::nullopt, server + 121, "[ClockOff { seconds: 121 }]"},
      {answered(date), std::nullopt, server - 121, "[ClockOff { seconds: -121 }]"},
      {answered(date), std::nullopt, server + 120, "[]"},
      {answered(date), std::nullopt, server - 120, "[]"},
      // The data host decides with 30 s; Steam's 500 s is not looked at.
      {answered(date), answered(late), server + 30, "[]"},
      // A data host without a readable date is passed over.
      {answered("yesterday"), answered(late), server, "[ClockOff { seconds: 500 }]"},
      {answered(), answered(late), server, "[ClockOff { seconds: 500 }]"},
      // A failed probe's date is never read; the failure itself is the finding.
      {HttpProbe{ProbeOutcome::Tls, date}, answered(), server + 1000, "[CdnUnreachable]"},
  };
  for (const auto& row : rows) {
    CheckupInput in;
    in.cdn = row.cdn;
    in.steam = row.steam;
    in.now = row.now;
    EXPECT_EQ(findings_text(evaluate_checkup(in)), row.expected) << row.expected;
  }
}

// Limits here are exclusive for sizes and inclusive for time: 10'000'000'000 free bytes and
// 7'516'192'768 bytes of memory (7 * 2^30) pass, one byte less is reported, and a hung game counts
// from 120 s on.
TEST(EvaluateCheckup, ComputerThresholds) {
  struct Row {
    PcFacts pc;
    std::string expected;
  };
  // Starts from facts that are all unknown and changes only those of the row, so a finding can
  // come from nothing else.
  const auto with = [](auto change) {
    PcFacts pc;
    change(pc);
    return pc;
  };
  const std::vector<Row> rows = {
      {with([](PcFacts& p) { p.disk_free = 10'000'000'000; }), "[]"},
      {with([](PcFacts& p) { p.disk_free = 9'999'999'999; }), "[DiskLow { free: 9999999999 }]"},
      {with([](PcFacts& p) { p.total_memory = 8ULL << 30; }), "[]"},
      {with([](PcFacts& p) { p.total_memory = 7'516'192'768; }), "[]"},
      {with([](PcFacts& p) { p.total_memory = 7'516'192'767; }),
       "[MemoryLow { bytes: 7516192767 }]"},
      {with([](PcFacts& p) {
         p.game_window = GameWindowState::Hung;
         p.game_running_secs = 119;
       }),
       "[]"},
      {with([](PcFacts& p) {
         p.game_window = GameWindowState::Hung;
         p.game_running_secs = 120;
       }),
       "[GameStuck]"},
      {with([](PcFacts& p) {
         // A missing window is treated like a hung one once the game has run long enough.
         p.game_window = GameWindowState::NoWindow;
         p.game_running_secs = 500;
       }),
       "[GameStuck]"},
      {with([](PcFacts& p) {
         p.game_window = GameWindowState::Fine;
         p.game_running_secs = 500;
       }),
       "[]"},
      {with([](PcFacts& p) { p.battleye_service = BattlEyeServiceState::Missing; }), "[]"},
      {with([](PcFacts& p) {
         // A missing service is reported only together with the failure flag; the row above shows
         // it alone staying silent. Broken needs no such flag, and Stopped alone is no finding
         // either.
         p.battleye_service = BattlEyeServiceState::Missing;
         p.battleye_failed = true;
       }),
       "[BattleyeService { state: Missing }]"},
      {with([](PcFacts& p) { p.battleye_service = BattlEyeServiceState::Stopped; }), "[]"},
      {with([](PcFacts& p) { p.battleye_service = BattlEyeServiceState::Broken; }),
       "[BattleyeService { state: Broken }]"},
      {with([](PcFacts& p) { p.page_file = true; }), "[]"},
      {with([](PcFacts& p) { p.documents_in_cloud = false; }), "[]"},
  };
  for (const auto& row : rows) {
    CheckupInput in;
    in.pc = row.pc;
    EXPECT_EQ(findings_text(evaluate_checkup(in)), row.expected);
  }
}

// The inputs are filled in a different order from the expected list, so the order must come from
// evaluate_checkup itself. A change to that order has to be made in this text too.
TEST(EvaluateCheckup, FullResultInItsFixedOrder) {
  CheckupInput in;
  in.pc.game_window = GameWindowState::Hung;
  in.pc.game_running_secs = 300;
  in.pc.documents_in_cloud = true;
  in.pc.page_file = false;
  in.pc.firewall_blocks = {"DayZ_x64.exe"};
  // Each damaged mod becomes a finding of its own, in input order, whereas file names are gathered
  // in one finding.
  in.pc.damaged_mods = {{"1559212036", "CF"}, {"1564026768", "Community Online Tools"}};
  in.pc.folder_access_blocked = {"DayZ_BE.exe"};
  in.pc.defender_threats = {"a.dll"};
  in.pc.total_memory = 4ULL << 30;
  in.pc.disk_free = 1'000;
  in.pc.foreign_dlls = {"dxgi.dll"};
  in.pc.battleye_service = BattlEyeServiceState::Disabled;
  // The data host failed, so the clock is judged by Steam's date and comes out at +600 s.
  in.now = 784111777 + 600;
  in.steam = answered("Sun, 06 Nov 1994 08:49:37 GMT");
  in.cdn = failed(ProbeOutcome::Refused);
  in.adapters = {{{"Tun", true, true}}};
  // With two answers the upper one counts as the middle: the ping is 300, not 200 or 100. The
  // spread is then 300 - 300 = 0, which is why Jumpy is absent although the answers differ widely.
  in.query_round_trips = {300, std::nullopt, 100};
  // Each hop holds the probes sent, the answers, the address and whether it is the target. Hop 1
  // answers 4 of 4; loss begins at hop 2 and lasts to the target, so hop 2 is named, counted from
  // 1.
  in.trace = {{{4, 4, parse_ipv4("192.168.1.1"), false},
               {4, 2, parse_ipv4("8.8.4.4"), false},
               {4, 2, parse_ipv4("8.8.8.8"), false},
               {4, 3, parse_ipv4("1.2.3.4"), true}}};
  in.hosts_overrides = {"steamcommunity.com"};
  in.proxy = true;
  in.server_admission = ServerAdmission::Open;

  const auto found = evaluate_checkup(in);
  EXPECT_EQ(findings_text(found),
            "[CdnUnreachable, ProxyOn, HostsOverride { names: [\"steamcommunity.com\"] }, "
            "LossFrom { hop: 2, place: Provider }, Lossy { lost: 1, sent: 3 }, HighPing { ms: 300 "
            "}, VpnRoute { names: [\"Tun\"] }, ClockOff { seconds: 600 }, "
            "BattleyeService { state: Disabled }, ForeignDlls { names: [\"dxgi.dll\"] }, DiskLow "
            "{ free: 1000 }, MemoryLow { bytes: 4294967296 }, DefenderThreat { names: "
            "[\"a.dll\"] }, FolderAccessBlocked { names: [\"DayZ_BE.exe\"] }, ModDamaged { id: "
            "\"1559212036\", name: \"CF\" }, ModDamaged { id: \"1564026768\", name: \"Community "
            "Online Tools\" }, FirewallBlocks { names: [\"DayZ_x64.exe\"] }, PageFileOff, "
            "DocumentsInCloud, GameStuck]");
}

// The weekday is not checked, as "Whatever" shows, and runs of blanks count as one separator. The
// rest is strict: a two-digit day, the exact case of the month and of GMT, nothing after it, and a
// day that exists. As an example, 6 Nov 1994 is day 9075 since 1970, and 9075 * 86400 + 31777 =
// 784111777. The start of 1970 gives 0, which is a valid result and not the same as none.
TEST(ParseHttpDate, FixedDateFormOnly) {
  struct Row {
    std::string text;
    std::optional<std::uint64_t> expected;
  };
  const std::vector<Row> rows = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
      {"  Whatever\t06   Nov 1994 08:49:37 GMT \r\n", 784111777},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
      {"Sun, 6 Nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 gmt", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 +0000", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 GMT extra", std::nullopt},
      {"Sunday, 06-Nov-94 08:49:37 GMT", std::nullopt},
      {"Sun Nov  6 08:49:37 1994", std::nullopt},
      {"Sun, 06 nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 31 Feb 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 8:49:37x GMT", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : rows)
    EXPECT_EQ(parse_http_date(row.text), row.expected) << row.text;
}

// When Hung and NoWindow alternate, the last sample is taken. A process seen in just one of the
// samples gives Fine, a value that was not sampled at all, so a game that is starting or closing
// is not called stuck. NoProcess needs the samples to agree, and without samples there is no
// state.
TEST(SettleGameState, Table) {
  using G = GameWindowState;
  struct Row {
    std::vector<G> samples;
    std::optional<G> expected;
  };
  const std::vector<Row> rows = {
      {{G::Hung, G::NoWindow, G::Hung}, G::Hung},
      {{G::Hung, G::Hung, G::NoWindow}, G::NoWindow},
      {{G::NoWindow, G::NoWindow, G::Fine}, G::Fine},
      {{G::NoProcess, G::NoWindow, G::NoProcess}, G::Fine},
      {{G::NoProcess, G::NoProcess, G::NoProcess}, G::NoProcess},
      {{}, std::nullopt},
  };
  for (const auto& row : rows)
    EXPECT_EQ(settle_game_state(row.samples), row.expected);
}

// Unknown values are written out, so the line keeps the same parts in the same order. "[unread]"
// and "[not run]" also set a missing measurement apart from an empty result.
TEST(CheckupSummaryLine, NothingKnown) {
  EXPECT_EQ(checkup_summary_line(CheckupInput{}, {}),
            "connection check: found []; server queries None; cdn not asked, steam not asked, "
            "clock unknown; proxy None; hosts file []; interfaces [unread]; trace [not run]; "
            "battleye service None, disk free ?, memory ?, page file None, documents in cloud "
            "None, foreign dlls [], firewall blocks [], damaged mods [], defender threats [], "
            "folder access blocked [], game None");
}

TEST(CheckupSummaryLine, EveryMeasurement) {
  CheckupInput in;
  // Sorted, the answers are 10, 30 and 40: the ping is 30 and the spread 40 - 30 = 10.
  in.query_round_trips = {40, 10, 30, std::nullopt};
  in.cdn = answered("Sun, 06 Nov 1994 08:49:37 GMT");
  in.steam = failed(ProbeOutcome::TimedOut);
  in.now = 784111777 - 300;  // the server 300 s ahead
  in.proxy = false;
  // Host names are quoted and escaped in the line, while the adapter names below appear as they
  // are, with a single backslash.
  in.hosts_overrides = {"a\"b"};
  in.adapters = {{{"Ethernet", false, true}, {"Wire\\Guard", true, false}}};
  // A hop without an address is shown as * and its counts as answers/sent; the target is marked
  // with "end".
  in.trace = {{{4, 0, std::nullopt, false}, {4, 3, parse_ipv4("1.2.3.4"), true}}};
  in.pc.battleye_service = BattlEyeServiceState::Running;
  // Sizes are shown in units of 10^9 bytes with one decimal: 123'456'789'012 becomes 123.5 GB. A
  // known zero, like the memory below, prints as 0.0 GB and not as the ? for unknown.
  in.pc.disk_free = 123'456'789'012;
  in.pc.total_memory = 0;
  in.pc.page_file = true;
  in.pc.documents_in_cloud = false;
  in.pc.foreign_dlls = {"d3d9.dll", "dxgi.dll"};
  // The line break must come out as \n in two characters, or the summary would no longer be one
  // line.
  in.pc.damaged_mods = {{"1", "line\nbreak"}};
  in.pc.game_window = GameWindowState::Hung;
  in.pc.game_running_secs = 42;
  // The findings are printed as passed in and not worked out again: 3 lost of 10 stands here
  // beside the 1 of 4 that the queries give.
  const std::vector<Finding> found = {F::Lossy{3, 10}, F::ClockOff{-300},
                                      F::LossFrom{5, LossPlace::Provider}};
  EXPECT_EQ(
      checkup_summary_line(in, found),
      "connection check: found [Lossy { lost: 3, sent: 10 }, ClockOff { seconds: -300 }, "
      "LossFrom { hop: 5, place: Provider }]; server queries Some(LinkStats { sent: 4, lost: "
      "1, ping_ms: Some(30), spread_ms: Some(10) }); cdn Answered, steam TimedOut, clock -300 "
      "s; proxy Some(false); hosts file [\"a\\\"b\"]; interfaces [Ethernet (route), "
      "Wire\\Guard (tunnel)]; trace [* 0/4 | 1.2.3.4 3/4 end]; battleye service "
      "Some(Running), disk free 123.5 GB, memory 0.0 GB, page file Some(true), documents in "
      "cloud Some(false), foreign dlls [\"d3d9.dll\", \"dxgi.dll\"], firewall blocks [], "
      "damaged mods [(\"1\", \"line\\nbreak\")], defender threats [], folder access blocked "
      "[], game Some((Hung, 42))");
}

// A measured offset of zero is written "+0 s", which keeps it apart from "clock unknown".
TEST(CheckupSummaryLine, ZeroClockOffsetHasItsSign) {
  CheckupInput in;
  in.cdn = answered("Sun, 06 Nov 1994 08:49:37 GMT");
  in.now = 784111777;
  const std::string line = checkup_summary_line(in, {});
  EXPECT_NE(line.find("clock +0 s;"), std::string::npos) << line;
  in.now += 7;
  EXPECT_NE(checkup_summary_line(in, {}).find("clock +7 s;"), std::string::npos);
}

// The host is what remains without scheme, login, port and anything from the first slash or
// question mark on, in lower case. An @ after the question mark does not mark a login, so
// "data.example?x=@evil" still gives data.example. Without a scheme, or with nothing left as host,
// there is no result instead of an empty text.
TEST(UrlHost, Table) {
  struct Row {
    std::string address;
    std::optional<std::string> expected;
  };
  const std::vector<Row> rows = {
      {"https://user:pw@Data.Example.COM:8443/path?q#f", "data.example.com"},
      {"https://data.example/x", "data.example"},
      {"https://data.example?x=@evil", "data.example"},
      {"data.example/path", std::nullopt},
      {"https://:443/", std::nullopt},
      {"https://", std::nullopt},
      {"https://user@/x", std::nullopt},
  };
  for (const auto& row : rows)
    EXPECT_EQ(url_host(row.address), row.expected) << row.address;
}

}  // namespace
}  // namespace kovra::core
