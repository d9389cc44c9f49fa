/*
 * Runs one connection checkup and leaves its findings in the network state. A first locked section
 * copies what the probes need and marks the checkup as running; six probes then share one time
 * limit, with no state lock held while they are awaited. A second locked section evaluates their
 * results, stores the finished checkup and builds its log line. Snapshots are published outside
 * the locked sections, after the start and after either ending. The helpers in between turn HTTP
 * outcomes, readiness and admission records into the plain values that the rules work on.
 */
#include "runtime/community/checkup.h"

#include <algorithm>
#include <chrono>
#include <tuple>
#include <utility>
#include <variant>

#include "core/catalog/server.h"
#include "core/encoding/ipv4.h"
#include "core/json/log_form.h"
#include "core/network/checkup_rules.h"
#include "core/network/link_stats.h"
#include "core/snapshot/checkup_json.h"
#include "runtime/async/waits.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/coordinator_state.h"
#include "runtime/coordinator/readiness_state.h"
#include "runtime/coordinator/round_joins.h"
#include "runtime/coordinator/snapshot_publishing.h"
#include "runtime/ops/blocking_jobs.h"
#include "runtime/ops/http_request.h"

namespace kovra::runtime {

namespace {

// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// out a newly added kind. Failed leaves the switch and shares the final return with a value
// outside the enumeration.
core::ProbeOutcome outcome_of(platform::HttpFailureKind kind) {
  switch (kind) {
    case platform::HttpFailureKind::Dns:
      return core::ProbeOutcome::Dns;
    case platform::HttpFailureKind::TimedOut:
      return core::ProbeOutcome::TimedOut;
    case platform::HttpFailureKind::Refused:
      return core::ProbeOutcome::Refused;
    case platform::HttpFailureKind::Tls:
      return core::ProbeOutcome::Tls;
    case platform::HttpFailureKind::Failed:
      break;
  }
  return core::ProbeOutcome::Failed;
}

// What the state gives the probes, taken in the first locked section.
struct CheckupStart {
  // When set, the other fields keep their defaults and must not be used for probing.
  bool already_running = false;
  // Empty when no server is in effect; then the host is empty too, the port stays 0 and there are
  // no mods to check.
  std::optional<std::string> server_id;
  std::optional<std::string> host;
  std::uint16_t query_port = 0;
  core::ServerAdmission admission = core::ServerAdmission::Unknown;
  PcProbeInput pc;
};

// Must run under the state lock: the test for a running checkup and the mark that one runs are in
// the same section, so two simultaneous requests can't both start probes.
CheckupStart begin_checkup(Coordinator& c, CoordinatorState& state,
                           std::optional<std::uint64_t> now) {
  CheckupStart start;
  if (state.network.checkup && state.network.checkup->phase == core::CheckupPhase::Running) {
    start.already_running = true;
    return start;
  }
  if (const core::Server* server = effective_server(state)) {
    start.server_id = server->id;
    start.query_port = server->query_port;
    // The probes must measure the way the game would take, so the relay replaces the server's
    // host. With the setting on but no relay address configured, the server's own host is used.
    start.host =
        state.settings.ru_relay && c.config.relay_address ? *c.config.relay_address : server->host;
    start.pc.mods = checkup_mods_to_check(state, server->id);
  }
  // Judged against the start time, before the probes run, so their duration doesn't age the
  // reading.
  start.admission = checkup_admission(state, start.server_id, now);
  start.pc.battleye_failed =
      state.game.launch_problem && state.game.launch_problem->is<core::Problem::BattleyeFailed>();
  start.pc.install = state.evaluation.game_install;
  if (state.game.game_run) {
    start.pc.game_started_unix = state.game.game_run->started_unix;
  }
  // Replaces the previous checkup whole: its findings are gone while the new one runs, and the
  // time stays 0 until the end.
  state.network.checkup = core::Checkup{.phase = core::CheckupPhase::Running,
                                        .server_id = start.server_id,
                                        .findings = {},
                                        .link = std::nullopt,
                                        .vpn_checked = false,
                                        .at = 0};
  return start;
}

// None means that no address is configured, which the rules can tell apart from a probe that
// failed. The parameters are taken by value because an awaitable starts only when awaited,
// possibly after the caller's temporaries are gone.
asio::awaitable<std::optional<core::HttpProbe>> cdn_probe(ContextRef ctx,
                                                          std::optional<std::string> url,
                                                          async::CancelSignal cancel) {
  if (!url) {
    co_return std::nullopt;
  }
  auto probe = http_probe(std::move(ctx), std::move(*url), std::move(cancel));
  core::HttpProbe result = co_await std::move(probe);
  co_return result;
}

// Appends the system facts and the last game's link to the rules' summary. Two pairs come out as
// "system [a: 1; b: 2]", no pairs as "system []".
std::string checkup_log_line(const core::CheckupInput& input,
                             const std::vector<core::Finding>& findings,
                             const std::vector<std::pair<std::string, std::string>>& system,
                             const std::optional<core::LinkSummary>& last_link) {
  std::string line = core::checkup_summary_line(input, findings);
  line += "; system [";
  bool first = true;
  for (const auto& [label, value] : system) {
    if (!first) {
      line += "; ";
    }
    first = false;
    line += label;
    line += ": ";
    line += value;
  }
  line += "]; last game link ";
  core::append_log_form(line, last_link);
  return line;
}

}  // namespace

// Keeps the header only if it consists of tabs and printable ASCII; one other byte drops it whole
// rather than being cut out. An empty header passes.
std::optional<std::string> usable_date_header(const std::optional<std::string>& date) {
  if (!date) {
    return std::nullopt;
  }
  const bool visible = std::ranges::all_of(*date, [](char ch) {
    // Makes the comparison the same whether char is signed or not: byte 0xC3 is 195 here and falls
    // outside 32 to 126.
    const auto b = static_cast<unsigned char>(ch);
    return b == '\t' || (b >= 32 && b <= 126);
  });
  return visible ? date : std::nullopt;
}

// Any HTTP answer counts as Answered, with no look at its status, because the question is whether
// the host can be reached. A failure that carries no error code ends as Failed.
core::HttpProbe probe_from_outcome(const platform::HttpOutcome& outcome) {
  if (const auto* answer = std::get_if<platform::HttpAnswer>(&outcome)) {
    return core::HttpProbe{core::ProbeOutcome::Answered, usable_date_header(answer->date)};
  }
  if (const auto* failed = std::get_if<platform::HttpFailed>(&outcome); failed && failed->error) {
    return core::HttpProbe{outcome_of(platform::classify_http_error(*failed->error)), std::nullopt};
  }
  return core::HttpProbe{core::ProbeOutcome::Failed, std::nullopt};
}

asio::awaitable<core::HttpProbe> http_probe(ContextRef ctx, std::string url,
                                            async::CancelSignal cancel) {
  const auto& client = ctx->http();
  if (!client) {
    co_return core::HttpProbe{core::ProbeOutcome::Failed, std::nullopt};
  }
  platform::HttpRequest request;
  request.url = std::move(url);
  // The probe uses nothing but the fact of an answer and its date, so the body isn't needed.
  request.headers_only = true;
  auto pending = http_request(*client, std::move(request), std::move(cancel));
  const platform::HttpOutcome outcome = co_await std::move(pending);
  co_return probe_from_outcome(outcome);
}

// The readiness may still describe another server; its mods are then left out and the list is
// empty.
std::vector<core::DamagedMod> checkup_mods_to_check(const CoordinatorState& state,
                                                    const std::string& server_id) {
  std::vector<core::DamagedMod> mods;
  if (state.evaluation.readiness && state.evaluation.readiness->server_id == server_id) {
    for (auto& [id, name] : collect_checkup_rows(state.evaluation.readiness->mods)) {
      mods.push_back(core::DamagedMod{std::move(id), std::move(name)});
    }
  }
  return mods;
}

// Names to look for in the hosts file. A server given as an IPv4 or IPv6 address is left out,
// since such an address isn't looked up by name; a data host URL without a readable host is
// skipped too.
std::vector<std::string> checkup_host_names(const std::optional<std::string>& data_host_url,
                                            const std::optional<std::string>& server_host) {
  std::vector<std::string> names(std::begin(kCheckupWatchedHosts), std::end(kCheckupWatchedHosts));
  if (data_host_url) {
    if (auto host = core::url_host(*data_host_url)) {
      names.push_back(std::move(*host));
    }
  }
  if (server_host && !core::parse_ipv4(*server_host) && !core::is_ipv6_text(*server_host)) {
    names.push_back(*server_host);
  }
  return names;
}

// Unknown unless the kept admission record belongs to this server and is fresh; the target's id is
// compared because the record itself is stored apart from it.
core::ServerAdmission checkup_admission(const CoordinatorState& state,
                                        const std::optional<std::string>& server_id,
                                        std::optional<std::uint64_t> now) {
  if (!now || !server_id || !state.instance_docs.admission_target ||
      !state.instance_docs.admission_record ||
      state.instance_docs.admission_target->instance_id != *server_id) {
    return core::ServerAdmission::Unknown;
  }
  const std::uint64_t at = state.instance_docs.admission_record->observed_at;
  // Subtracts the smaller from the larger, as unsigned values would wrap: a record at 1030 with
  // the clock at 1000 gives 30, just like 1000 and 1030. A record from slightly ahead of this
  // clock thus still counts.
  const std::uint64_t apart = at > *now ? at - *now : *now - at;
  if (apart > kAdmissionFreshSecs) {
    return core::ServerAdmission::Unknown;
  }
  return std::holds_alternative<core::AdmissionReading::NotAccepting>(
             state.instance_docs.admission_record->state)
             ? core::ServerAdmission::Closed
             : core::ServerAdmission::Open;
}

// The shared pointer is held by value in the coroutine's frame, which keeps the coordinator alive
// across each wait. A request made while a checkup runs succeeds without starting another.
asio::awaitable<std::expected<void, core::Problem>> run_checkup(
    std::shared_ptr<Coordinator> coordinator) {
  Coordinator& c = *coordinator;
  const std::optional<std::uint64_t> started_unix = c.wall().unix_seconds();
  CheckupStart start =
      c.with_state([&](CoordinatorState& state) { return begin_checkup(c, state, started_unix); });
  if (start.already_running) {
    co_return std::expected<void, core::Problem>{};
  }
  publish_snapshot(c);

  const std::optional<std::string> data_host_url =
      c.config.catalog_url ? c.config.catalog_url : c.config.data_base_url;
  std::vector<std::string> names = checkup_host_names(data_host_url, start.host);
  std::string steam_url = c.config.steam_web_api_url;
  // Trailing slashes are cut so that a base written with or without them gives the same address
  // once the path is appended.
  while (!steam_url.empty() && steam_url.back() == '/') {
    steam_url.pop_back();
  }
  steam_url += kSteamApiProbePath;

  ContextRef ctx = c.platform;
  auto cdn = cdn_probe(ctx, data_host_url, c.cancel);
  auto steam = http_probe(ctx, std::move(steam_url), c.cancel);
  auto route = run_route_probe_job(c.env, ctx, start.host, start.query_port);
  auto adapters = run_adapter_probe_job(c.env, ctx, start.host);
  auto pc = run_pc_probe_job(c.env, ctx, start.pc);
  auto hosts = run_hosts_probe_job(c.env, ctx, std::move(names));
  auto joined = checkup_join(c.cancel, std::move(cdn), std::move(steam), std::move(route),
                             std::move(adapters), std::move(pc), std::move(hosts));
  // One limit covers the six probes together, and the coordinator's cancel signal ends the wait
  // early.
  auto raced = async::run_or_cancel(c.clock(), c.cancel, kCheckupProbeLimit, std::move(joined));
  auto outcome = co_await std::move(raced);
  // The running mark has to go on this path too: if it stayed, begin_checkup would turn down each
  // later request as already running.
  if (!outcome.has_value() || !outcome.get()) {
    c.with_state([](CoordinatorState& state) { state.network.checkup.reset(); });
    publish_snapshot(c);
    co_return std::unexpected(
        core::Problem{core::Problem::ActionFailed{core::Action::CheckConnection, "timed out"}});
  }
  auto& [cdn_result, steam_result, route_result, adapter_result, pc_result, hosts_result] =
      *outcome.get();

  // A probe that ended abnormally leaves its measurement empty; the checkup goes on.
  core::CheckupInput input;
  std::vector<std::pair<std::string, std::string>> system;
  if (pc_result) {
    input.pc = std::move(pc_result->facts);
    system = std::move(pc_result->windows);
  }
  if (route_result) {
    // An unanswered probe keeps its place as an empty entry, so losses stay countable: answers of
    // 40 and 42 ms around a lost one give 40, none, 42.
    for (const auto& probe : route_result->probes) {
      input.query_round_trips.push_back(probe.answered ? std::optional(probe.ping_ms)
                                                       : std::nullopt);
    }
    input.trace = std::move(route_result->trace);
  }
  std::optional<std::string> hosts_text;
  if (hosts_result) {
    input.hosts_overrides = std::move(hosts_result->found);
    // Sorting comes first because unique drops only neighbouring repeats: b, a, b becomes a, b, b
    // and then a, b.
    std::ranges::sort(input.hosts_overrides);
    const auto repeats = std::ranges::unique(input.hosts_overrides);
    input.hosts_overrides.erase(repeats.begin(), repeats.end());
    input.proxy = hosts_result->proxy;
    hosts_text = std::move(hosts_result->hosts);
  }
  if (adapter_result) {
    input.adapters = std::move(*adapter_result);
  }
  input.cdn = cdn_result;
  input.steam = steam_result;
  input.server_admission = start.admission;

  const std::string line = c.with_state([&](CoordinatorState& state) {
    // Without the hosts file's text the relay flags keep their former values, instead of being
    // read as "no relay".
    if (hosts_text) {
      const RelayState relay = relay_state_from_hosts(hosts_text, c.config.relay_address);
      state.network.battleye_relay_active = relay.active;
      state.network.battleye_relay_managed = relay.managed;
    }
    // Set before the evaluation, which takes it as input; the same time is stored with the
    // finished checkup.
    input.now = c.wall().unix_now();
    std::vector<core::Finding> findings = core::evaluate_checkup(input);
    std::optional<core::LinkStats> link = core::link_stats_from_pings(input.query_round_trips);
    // Has to come before the checkup is stored, since the findings are moved away there.
    std::string text = checkup_log_line(input, findings, system, state.network.last_link);
    state.network.checkup = core::Checkup{.phase = core::CheckupPhase::Done,
                                          .server_id = start.server_id,
                                          .findings = std::move(findings),
                                          .link = std::move(link),
                                          .vpn_checked = input.adapters.has_value(),
                                          .at = input.now};
    return text;
  });
  publish_snapshot(c);
  c.log_line(line);
  co_return std::expected<void, core::Problem>{};
}

}  // namespace kovra::runtime
