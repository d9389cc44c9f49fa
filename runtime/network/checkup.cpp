#include "runtime/network/checkup.h"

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
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/instance_docs_state.h"
#include "runtime/coordinator/state/network_state.h"
#include "runtime/coordinator/state/readiness_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/ops/blocking_jobs.h"
#include "runtime/ops/http_request.h"
#include "runtime/ops/round_joins.h"

namespace kovra::runtime {

namespace {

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
  bool already_running = false;
  std::optional<std::string> server_id;
  std::optional<std::string> host;
  std::uint16_t query_port = 0;
  core::ServerAdmission admission = core::ServerAdmission::Unknown;
  PcProbeInput pc;
};

CheckupStart begin_checkup(const CoordinatorConfig& config, ConnectionAreas& a,
                           std::optional<std::uint64_t> now) {
  CheckupStart start;
  if (a.network.checkup && a.network.checkup->phase == core::CheckupPhase::Running) {
    start.already_running = true;
    return start;
  }
  if (const core::Server* server = effective_server(a.server_list, a.settings)) {
    start.server_id = server->id;
    start.query_port = server->query_port;
    start.host = a.settings.ru_relay && config.relay_address ? *config.relay_address : server->host;
    start.pc.mods = checkup_mods_to_check(a.evaluation, server->id);
  }
  start.admission = checkup_admission(a.instance_docs, start.server_id, now);
  start.pc.battleye_failed =
      a.game.launch_problem && a.game.launch_problem->is<core::Problem::BattleyeFailed>();
  start.pc.install = a.evaluation.game_install;
  if (a.game.game_run) {
    start.pc.game_started_unix = a.game.game_run->started_unix;
  }
  a.network.checkup = core::Checkup{.phase = core::CheckupPhase::Running,
                                    .server_id = start.server_id,
                                    .findings = {},
                                    .link = std::nullopt,
                                    .vpn_checked = false,
                                    .at = 0};
  return start;
}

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

std::optional<std::string> usable_date_header(const std::optional<std::string>& date) {
  if (!date) {
    return std::nullopt;
  }
  const bool visible = std::ranges::all_of(*date, [](char ch) {
    const auto b = static_cast<unsigned char>(ch);
    return b == '\t' || (b >= 32 && b <= 126);
  });
  return visible ? date : std::nullopt;
}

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
  request.headers_only = true;
  auto pending = http_request(*client, std::move(request), std::move(cancel));
  const platform::HttpOutcome outcome = co_await std::move(pending);
  co_return probe_from_outcome(outcome);
}

std::vector<core::DamagedMod> checkup_mods_to_check(const CoordinatorState& state,
                                                    const std::string& server_id) {
  return checkup_mods_to_check(evaluation_area(state), server_id);
}

std::vector<core::DamagedMod> checkup_mods_to_check(const EvaluationState& evaluation,
                                                    const std::string& server_id) {
  std::vector<core::DamagedMod> mods;
  if (evaluation.readiness && evaluation.readiness->server_id == server_id) {
    for (auto& [id, name] : collect_checkup_rows(evaluation.readiness->mods)) {
      mods.push_back(core::DamagedMod{std::move(id), std::move(name)});
    }
  }
  return mods;
}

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

core::ServerAdmission checkup_admission(const CoordinatorState& state,
                                        const std::optional<std::string>& server_id,
                                        std::optional<std::uint64_t> now) {
  return checkup_admission(instance_docs_area(state), server_id, now);
}

core::ServerAdmission checkup_admission(const InstanceDocsState& docs,
                                        const std::optional<std::string>& server_id,
                                        std::optional<std::uint64_t> now) {
  if (!now || !server_id || !docs.admission_target || !docs.admission_record ||
      docs.admission_target->instance_id != *server_id) {
    return core::ServerAdmission::Unknown;
  }
  const std::uint64_t at = docs.admission_record->observed_at;
  const std::uint64_t apart = at > *now ? at - *now : *now - at;
  if (apart > kAdmissionFreshSecs) {
    return core::ServerAdmission::Unknown;
  }
  return std::holds_alternative<core::AdmissionReading::NotAccepting>(docs.admission_record->state)
             ? core::ServerAdmission::Closed
             : core::ServerAdmission::Open;
}

asio::awaitable<std::expected<void, core::Problem>> run_checkup(ConnectionPort port) {
  const CoordinatorConfig& config = port.config();
  const std::optional<std::uint64_t> started_unix = port.wall().unix_seconds();
  CheckupStart start =
      port.with_areas([&](ConnectionAreas& a) { return begin_checkup(config, a, started_unix); });
  if (start.already_running) {
    co_return std::expected<void, core::Problem>{};
  }
  port.publish();

  const std::optional<std::string> data_host_url =
      config.catalog_url ? config.catalog_url : config.data_base_url;
  std::vector<std::string> names = checkup_host_names(data_host_url, start.host);
  std::string steam_url = config.steam_web_api_url;
  while (!steam_url.empty() && steam_url.back() == '/') {
    steam_url.pop_back();
  }
  steam_url += kSteamApiProbePath;

  ContextRef ctx = port.platform();
  auto cdn = cdn_probe(ctx, data_host_url, port.cancel());
  auto steam = http_probe(ctx, std::move(steam_url), port.cancel());
  auto route = run_route_probe_job(port.env(), ctx, start.host, start.query_port);
  auto adapters = run_adapter_probe_job(port.env(), ctx, start.host);
  auto pc = run_pc_probe_job(port.env(), ctx, start.pc);
  auto hosts = run_hosts_probe_job(port.env(), ctx, std::move(names));
  auto joined = checkup_join(port.cancel(), std::move(cdn), std::move(steam), std::move(route),
                             std::move(adapters), std::move(pc), std::move(hosts));
  auto raced =
      async::run_or_cancel(port.clock(), port.cancel(), kCheckupProbeLimit, std::move(joined));
  auto outcome = co_await std::move(raced);
  if (!outcome.has_value() || !outcome.get()) {
    port.with_areas([](ConnectionAreas& a) { a.network.checkup.reset(); });
    port.publish();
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
    for (const auto& probe : route_result->probes) {
      input.query_round_trips.push_back(probe.answered ? std::optional(probe.ping_ms)
                                                       : std::nullopt);
    }
    input.trace = std::move(route_result->trace);
  }
  std::optional<std::string> hosts_text;
  if (hosts_result) {
    input.hosts_overrides = std::move(hosts_result->found);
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

  const std::string line = port.with_areas([&](ConnectionAreas& a) {
    if (hosts_text) {
      const RelayState relay = relay_state_from_hosts(hosts_text, config.relay_address);
      a.network.battleye_relay_active = relay.active;
      a.network.battleye_relay_managed = relay.managed;
    }
    input.now = port.wall().unix_now();
    std::vector<core::Finding> findings = core::evaluate_checkup(input);
    std::optional<core::LinkStats> link = core::link_stats_from_pings(input.query_round_trips);
    std::string text = checkup_log_line(input, findings, system, a.network.last_link);
    a.network.checkup = core::Checkup{.phase = core::CheckupPhase::Done,
                                      .server_id = start.server_id,
                                      .findings = std::move(findings),
                                      .link = std::move(link),
                                      .vpn_checked = input.adapters.has_value(),
                                      .at = input.now};
    return text;
  });
  port.publish();
  port.log_line(line);
  co_return std::expected<void, core::Problem>{};
}

}  // namespace kovra::runtime
