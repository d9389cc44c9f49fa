/*
 * Turns the measurements of one connection check into findings and a log line. evaluate_checkup
 * runs the rules in a fixed order, and its helpers append to one shared list, so that order is
 * also the order of the findings. checkup_summary_line prints the same input beside findings
 * passed in by the caller. Both take the clock difference from clock_offset, which relies on
 * parse_http_date. The remaining functions name states, settle window samples and extract a host,
 * and nothing is kept between calls.
 */
#include "core/network/checkup_rules.h"

#include <array>

#include <fmt/format.h>

#include "core/encoding/debug_text.h"
#include "core/encoding/utc_time.h"
#include "core/json/log_form.h"
#include "core/network/link_stats.h"
#include "core/records/text_ops.h"
#include "core/snapshot/checkup_json.h"

namespace kovra::core {

// The enumerator's numeric value is the index, so the names must stay in the enum's order and a
// new outcome needs its name at the same position.
std::string_view probe_outcome_name(ProbeOutcome outcome) {
  static constexpr std::array<std::string_view, 6> kNames = {"Answered", "Dns", "TimedOut",
                                                             "Refused",  "Tls", "Failed"};
  return kNames[static_cast<std::size_t>(outcome)];
}

std::string_view game_window_state_name(GameWindowState state) {
  static constexpr std::array<std::string_view, 4> kNames = {"NoProcess", "NoWindow", "Hung",
                                                             "Fine"};
  return kNames[static_cast<std::size_t>(state)];
}

namespace {

// Ping, spread, clock and stuck-time limits count as reached when equalled, while disk and memory
// are reported only strictly below theirs. The disk limit is decimal; the memory limit is binary,
// 7,516,192,768 bytes.
constexpr std::uint32_t kHighPingMs = 150;
constexpr std::uint32_t kJumpyMs = 60;
constexpr std::int64_t kClockOffSecs = 121;
constexpr std::uint64_t kDiskLowBytes = 10'000'000'000;
constexpr std::uint64_t kMemoryLowBytes = 7ULL << 30;
constexpr std::uint64_t kGameStuckSecs = 120;

// A probe that was not made is neither failed nor answered, so it supports no finding in either
// direction.
bool failed(const std::optional<HttpProbe>& probe) {
  return probe && probe->outcome != ProbeOutcome::Answered;
}

bool answered(const std::optional<HttpProbe>& probe) {
  return probe && probe->outcome == ProbeOutcome::Answered;
}

void reachability(const CheckupInput& in, const std::optional<LinkStats>& stats,
                  std::vector<Finding>& out) {
  if (failed(in.cdn) && failed(in.steam)) {
    // DNS is blamed only when both probes failed that way. One Dns and one TimedOut give
    // NoInternet.
    if (in.cdn->outcome == ProbeOutcome::Dns && in.steam->outcome == ProbeOutcome::Dns) {
      out.emplace_back(Finding::DnsFails{});
    } else {
      out.emplace_back(Finding::NoInternet{});
    }
    // With both hosts out of reach, the server's silence says nothing about the server, so its
    // findings are left out.
    return;
  }
  // One host is blamed only when the other answered, which shows that the connection itself works.
  if (failed(in.cdn) && answered(in.steam))
    out.emplace_back(Finding::CdnUnreachable{});
  if (answered(in.cdn) && failed(in.steam))
    out.emplace_back(Finding::SteamUnreachable{});
  // Complete loss is explained by what the admission reading says: a closed server is expected to
  // be silent, an open one is not.
  if (stats && stats->lost == stats->sent) {
    switch (in.server_admission) {
      case ServerAdmission::Closed:
        out.emplace_back(Finding::ServerClosed{});
        break;
      case ServerAdmission::Open:
        out.emplace_back(Finding::ServerSilent{});
        break;
      case ServerAdmission::Unknown:
        out.emplace_back(Finding::ServerNoAnswer{});
        break;
    }
  }
}

void query_quality(const LinkStats& stats, std::vector<Finding>& out) {
  // Loss is reported from ten percent, in whole numbers: 1 of 10 gives 100 >= 100 and counts, 1 of
  // 11 gives 100 >= 110 and does not. The 64-bit operands keep the products from overflowing.
  if (stats.lost >= 1 && std::uint64_t{stats.lost} * 100 >= std::uint64_t{stats.sent} * 10) {
    out.emplace_back(Finding::Lossy{stats.lost, stats.sent});
  }
  if (stats.ping_ms && *stats.ping_ms >= kHighPingMs)
    out.emplace_back(Finding::HighPing{*stats.ping_ms});
  if (stats.spread_ms && *stats.spread_ms >= kJumpyMs)
    out.emplace_back(Finding::Jumpy{*stats.spread_ms});
}

// Adds at most one finding. VpnRoute names only the tunnels marked as best; VpnUp means that
// another adapter is best; VpnOn means that no adapter was marked, so the route is unknown.
void vpn(const std::vector<NetworkAdapter>& adapters, std::vector<Finding>& out) {
  std::vector<std::string> vpn_names;
  std::vector<std::string> routing_vpn_names;
  bool any_best = false;
  for (const auto& a : adapters) {
    any_best = any_best || a.is_best;
    if (!a.is_vpn)
      continue;
    vpn_names.push_back(a.name);
    if (a.is_best)
      routing_vpn_names.push_back(a.name);
  }
  if (vpn_names.empty())
    return;
  if (!routing_vpn_names.empty()) {
    out.emplace_back(Finding::VpnRoute{std::move(routing_vpn_names)});
  } else if (any_best) {
    out.emplace_back(Finding::VpnUp{std::move(vpn_names)});
  } else {
    out.emplace_back(Finding::VpnOn{std::move(vpn_names)});
  }
}

std::uint64_t magnitude(std::int64_t v) {
  // Subtracting in unsigned arithmetic also works for the smallest 64-bit value, whose negation
  // does not fit a signed one.
  return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

// The tests are independent, so several findings can come from one computer. A fact that could not
// be read adds none.
void computer(const PcFacts& pc, std::vector<Finding>& out) {
  if (pc.battleye_service) {
    const auto s = *pc.battleye_service;
    // A missing service counts only together with battleye_failed, whereas Disabled and Broken
    // count by themselves.
    if (s == BattlEyeServiceState::Disabled || s == BattlEyeServiceState::Broken ||
        (s == BattlEyeServiceState::Missing && pc.battleye_failed)) {
      out.emplace_back(Finding::BattleyeService{s});
    }
  }
  if (!pc.foreign_dlls.empty())
    out.emplace_back(Finding::ForeignDlls{pc.foreign_dlls});
  if (pc.disk_free && *pc.disk_free < kDiskLowBytes)
    out.emplace_back(Finding::DiskLow{*pc.disk_free});
  if (pc.total_memory && *pc.total_memory < kMemoryLowBytes)
    out.emplace_back(Finding::MemoryLow{*pc.total_memory});
  if (!pc.defender_threats.empty())
    out.emplace_back(Finding::DefenderThreat{pc.defender_threats});
  if (!pc.folder_access_blocked.empty())
    out.emplace_back(Finding::FolderAccessBlocked{pc.folder_access_blocked});
  // Damaged mods get one finding each, unlike the lists around them, which go whole into a single
  // finding.
  for (const auto& mod : pc.damaged_mods)
    out.emplace_back(Finding::ModDamaged{mod.id, mod.name});
  if (!pc.firewall_blocks.empty())
    out.emplace_back(Finding::FirewallBlocks{pc.firewall_blocks});
  // Comparing the optional with false matches only a value that was read as false; an empty
  // optional does not match.
  if (pc.page_file == false)
    out.emplace_back(Finding::PageFileOff{});
  if (pc.documents_in_cloud == true)
    out.emplace_back(Finding::DocumentsInCloud{});
  // A window that is missing or hung is reported only from 120 seconds of running time, which
  // leaves the game time to start.
  if ((pc.game_window == GameWindowState::NoWindow || pc.game_window == GameWindowState::Hung) &&
      pc.game_running_secs >= kGameStuckSecs) {
    out.emplace_back(Finding::GameStuck{});
  }
}

}  // namespace

std::optional<std::int64_t> clock_offset(const CheckupInput& input) {
  // The first answered probe with a readable date decides, the CDN before Steam. A missing or
  // unreadable date moves on to the next.
  for (const auto* probe : {&input.cdn, &input.steam}) {
    if (!answered(*probe) || !(*probe)->date)
      continue;
    const auto server_time = parse_http_date(*(*probe)->date);
    if (!server_time)
      continue;
    // Two's-complement difference: both times lie far below 2^63 in practice.
    return static_cast<std::int64_t>(input.now - *server_time);
  }
  return std::nullopt;
}

// A positive clock offset means this computer is ahead: a local time of 1000 against 870 gives 130
// and a ClockOff finding. An offset of 120 in either direction gives none, 121 does.
std::vector<Finding> evaluate_checkup(const CheckupInput& input) {
  std::vector<Finding> out;
  const auto stats = link_stats_from_pings(input.query_round_trips);

  reachability(input, stats, out);
  // A proxy is mentioned only beside a failed probe, since a working one explains nothing.
  if (input.proxy == true && (failed(input.cdn) || failed(input.steam)))
    out.emplace_back(Finding::ProxyOn{});
  if (!input.hosts_overrides.empty())
    out.emplace_back(Finding::HostsOverride{input.hosts_overrides});
  if (input.trace) {
    if (const auto loss = loss_place(*input.trace))
      out.emplace_back(Finding::LossFrom{loss->hop, loss->place});
  }
  // Skipped when no query was answered, a case reachability has handled already, so total loss is
  // not reported a second time as Lossy.
  if (stats && stats->lost < stats->sent)
    query_quality(*stats, out);
  if (input.adapters)
    vpn(*input.adapters, out);
  if (const auto offset = clock_offset(input);
      offset && magnitude(*offset) >= static_cast<std::uint64_t>(kClockOffSecs)) {
    out.emplace_back(Finding::ClockOff{*offset});
  }

  computer(input.pc, out);
  return out;
}

// Accepts the six-word form with a two-digit day, a month name, a four-digit year and an
// eight-character time. The weekday is not compared with the date.
std::optional<std::uint64_t> parse_http_date(std::string_view text) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto words = split_white_space(text);
  if (words.size() != 6 || words[5] != "GMT")
    return std::nullopt;
  const std::string_view day = words[1];
  const std::string_view year = words[3];
  const std::string_view time = words[4];
  // Only lengths are checked here; the characters go unchanged into the timestamp that
  // parse_utc_timestamp reads.
  if (day.size() != 2 || year.size() != 4 || time.size() != 8)
    return std::nullopt;
  const auto month = std::find(kMonths.begin(), kMonths.end(), words[2]);
  if (month == kMonths.end())
    return std::nullopt;
  // The table position counts from zero, so "Nov" at index 10 becomes month 11.
  const auto number = static_cast<unsigned>(month - kMonths.begin()) + 1;
  return parse_utc_timestamp(fmt::format("{}-{:02}-{}T{}Z", year, number, day, time));
}

std::optional<GameWindowState> settle_game_state(std::span<const GameWindowState> samples) {
  if (samples.empty())
    return std::nullopt;
  const auto unresponsive = [](GameWindowState s) {
    return s == GameWindowState::NoWindow || s == GameWindowState::Hung;
  };
  // The game counts as unresponsive only when the samples agree on it, and the latest one then
  // tells which kind. Hung followed by Fine therefore gives Fine, so a brief stall is not
  // reported.
  if (std::all_of(samples.begin(), samples.end(), unresponsive))
    return samples.back();
  if (std::any_of(samples.begin(), samples.end(),
                  [](GameWindowState s) { return s != GameWindowState::NoProcess; })) {
    return GameWindowState::Fine;
  }
  return GameWindowState::NoProcess;
}

namespace {

std::string probe_text(const std::optional<HttpProbe>& probe) {
  return probe ? std::string(probe_outcome_name(probe->outcome)) : "not asked";
}

// Bytes as gigabytes (10^9) with one decimal, rounded half up.
std::string gigabytes(const std::optional<std::uint64_t>& bytes) {
  if (!bytes)
    return "?";
  // The remainder decides the rounding, and a carry reaches the whole part: 7,960,000,000 bytes
  // are 79 tenths with 60,000,000 left over, which gives 80 and "8.0 GB".
  const std::uint64_t tenths = *bytes / 100'000'000 + (*bytes % 100'000'000 >= 50'000'000 ? 1 : 0);
  return fmt::format("{}.{} GB", tenths / 10, tenths % 10);
}

std::string adapters_text(const std::optional<std::vector<NetworkAdapter>>& adapters) {
  // Keeps a list that could not be read apart from one that was read and is empty, which gives an
  // empty text.
  if (!adapters)
    return "unread";
  std::string out;
  for (const auto& a : *adapters) {
    if (!out.empty())
      out += ", ";
    out += a.name;
    if (a.is_vpn)
      out += " (tunnel)";
    if (a.is_best)
      out += " (route)";
  }
  return out;
}

std::string trace_text(const std::optional<std::vector<TraceHop>>& trace) {
  if (!trace)
    return "not run";
  std::string out;
  for (const auto& hop : *trace) {
    if (!out.empty())
      out += " | ";
    // A hop without an address shows as "*", followed by answered and sent counts, so "* 0/3" is a
    // hop that stayed silent.
    out += hop.address ? hop.address->to_string() : "*";
    out += fmt::format(" {}/{}", hop.answered, hop.sent);
    if (hop.reached)
      out += " end";
  }
  return out;
}

std::string damaged_mods_text(const std::vector<DamagedMod>& mods) {
  std::string out = "[";
  for (const auto& mod : mods) {
    // The text already holds the opening bracket, so only a length above 1 means that an entry
    // came before.
    if (out.size() > 1)
      out += ", ";
    out += '(';
    append_debug_quoted(out, mod.id);
    out += ", ";
    append_debug_quoted(out, mod.name);
    out += ')';
  }
  out += ']';
  return out;
}

std::string game_text(const PcFacts& pc) {
  if (!pc.game_window)
    return "None";
  // A hung game running for 130 seconds gives "Some((Hung, 130))".
  return fmt::format("Some(({}, {}))", game_window_state_name(*pc.game_window),
                     pc.game_running_secs);
}

}  // namespace

std::string checkup_summary_line(const CheckupInput& input, std::span<const Finding> findings) {
  const PcFacts& pc = input.pc;
  const auto offset = clock_offset(input);
  // The sign is written for positive values too, so "+130 s" shows at once that this computer is
  // ahead.
  const std::string clock = offset ? fmt::format("{:+} s", *offset) : "unknown";
  const std::vector<Finding> found(findings.begin(), findings.end());
  // The arguments fill the placeholders by position, and many are plain strings, so two swapped
  // ones would still compile and put values behind the wrong labels.
  return fmt::format(
      "connection check: found {}; server queries {}; cdn {}, steam {}, clock {}; proxy {}; "
      "hosts file {}; interfaces [{}]; trace [{}]; battleye service {}, disk free {}, memory {}, "
      "page file {}, documents in cloud {}, foreign dlls {}, firewall blocks {}, damaged mods {}, "
      "defender threats {}, folder access blocked {}, game {}",
      log_form(found), log_form(link_stats_from_pings(input.query_round_trips)),
      probe_text(input.cdn), probe_text(input.steam), clock, log_form(input.proxy),
      log_form(input.hosts_overrides), adapters_text(input.adapters), trace_text(input.trace),
      log_form(pc.battleye_service), gigabytes(pc.disk_free), gigabytes(pc.total_memory),
      log_form(pc.page_file), log_form(pc.documents_in_cloud), log_form(pc.foreign_dlls),
      log_form(pc.firewall_blocks), damaged_mods_text(pc.damaged_mods),
      log_form(pc.defender_threats), log_form(pc.folder_access_blocked), game_text(pc));
}

std::optional<std::string> url_host(std::string_view address) {
  const auto scheme_end = address.find("://");
  if (scheme_end == std::string_view::npos)
    return std::nullopt;
  std::string_view authority = address.substr(scheme_end + 3);
  // The path, query and fragment must go first, or an "@" inside them would be taken for the end
  // of the user part.
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // The last "@" counts, so a user part that itself contains one is dropped whole.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos)
    authority = authority.substr(at + 1);
  const std::string_view host = authority.substr(0, authority.find(':'));
  if (host.empty())
    return std::nullopt;
  // Host names ignore case, so lower case makes results comparable as text.
  return ascii_lower(host);
}

}  // namespace kovra::core
