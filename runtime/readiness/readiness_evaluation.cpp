#include "runtime/readiness/readiness_evaluation.h"

#include "core/catalog/pointer.h"
#include "core/catalog/server.h"
#include "core/launch/play_gate.h"
#include "core/network/a2s_reply.h"
#include "core/steam/steam_logs.h"
#include "core/steam/steam_restart.h"
#include "platform/steam/steam_client.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/instance_docs_state.h"
#include "runtime/coordinator/state/mods_state.h"
#include "runtime/coordinator/state/readiness_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/steam_state.h"
#include "runtime/coordinator/state/updates_state.h"
#include "runtime/ops/network_reads.h"
#include "runtime/ops/steam_reads.h"
#include "runtime/passport/passport_step.h"

#include <fmt/format.h>
#include <asio/this_coro.hpp>

#include <algorithm>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <limits>
#include <map>
#include <utility>

namespace kovra::runtime {

namespace {

using core::ReadinessState;

ReadinessBlocked blocked(ReadinessState state, core::Problem problem) {
  return ReadinessBlocked{state, std::move(problem)};
}

bool launch_pending(const GameState& game) {
  return game.pending_launch &&
         std::holds_alternative<LaunchOutcomeUnknown>(game.pending_launch->outcome);
}

std::optional<std::string> required_version(const EvaluationAreas& areas) {
  return core::version_if_newer(areas.updates.launcher_version,
                                areas.server_list.min_launcher_version);
}

// The relay's address when the player routes through it and this build has one.
std::string measured_host(const EvaluationPort& port, const core::Server& server) {
  const auto& relay = port.config().relay_address;
  const bool via_relay =
      port.with_areas([](const EvaluationAreas& areas) { return areas.settings.ru_relay; });
  return via_relay && relay ? *relay : server.host;
}

std::optional<core::AdmissionReading> fresh_admission(const InstanceDocsState& docs,
                                                      const std::string& server_id,
                                                      std::optional<std::uint64_t> now) {
  if (!now || !docs.admission_record || !docs.admission_target ||
      docs.admission_target->instance_id != server_id) {
    return std::nullopt;
  }
  const std::uint64_t observed = docs.admission_record->observed_at;
  const std::uint64_t apart = observed > *now ? observed - *now : *now - observed;
  if (apart > kAdmissionFreshSecs) {
    return std::nullopt;
  }
  return docs.admission_record;
}

struct ServerFacts {
  std::optional<platform::ServerModList> answer;  // fresh, or stored for the same server
  std::uint64_t silent_secs = 0;
  std::optional<core::AdmissionReading> admission;
  std::optional<std::string> log_line;
  std::optional<core::A2sInfo> live;      // this round's answer only
  std::optional<std::uint64_t> unix_now;  // when the answer came
};

// The line that says why the server's mod list is unknown when its reply could not be read.
std::optional<std::string> unreadable_reply_line(
    const core::Server& server, const RetryOutcome<platform::ServerModList, std::string>& queried) {
  if (queried.status() != RetryStatus::Failed || !core::unreadable_reply_text(queried.error())) {
    return std::nullopt;
  }
  return fmt::format("server {}: mod list unknown, its reply cannot be read: {}", server.id,
                     queried.error());
}

std::vector<std::string> mod_ids(const std::vector<core::ModKey>& mods) {
  std::vector<std::string> ids;
  ids.reserve(mods.size());
  for (const auto& mod : mods) {
    ids.push_back(mod.id);
  }
  return ids;
}

std::uint64_t grace_seconds(std::uint32_t minutes) {
  return std::uint64_t{minutes} * 60;
}

// The Workshop details for the ids: the cache when it holds these ids and is still good, else one
// request, claimed in the same section that found the cache stale so that a second evaluation
// meanwhile does not ask again.
asio::awaitable<platform::WorkshopDetailsMap> workshop_details(EvaluationPort port,
                                                               std::vector<std::string> ids) {
  if (ids.empty()) {
    co_return platform::WorkshopDetailsMap{};
  }
  const auto now = port.clock().now();
  std::optional<platform::WorkshopDetailsMap> cached = port.with_areas(
      [&](const EvaluationAreas& areas) -> std::optional<platform::WorkshopDetailsMap> {
        auto& cache = areas.evaluation.workshop_details_cache;
        if (cache.ids == ids && cache.valid_until && *cache.valid_until > now) {
          return cache.details;
        }
        cache.ids = ids;
        cache.valid_until = async::saturating_add(now, port.config().workshop_details_retry);
        return std::nullopt;
      });
  if (cached) {
    co_return std::move(*cached);
  }
  auto fetching = retry_fetch_workshop_details(port.env(), port.platform(), port.cancel(), ids);
  RetryOutcome<platform::WorkshopDetailsMap, std::string> fetched = co_await std::move(fetching);
  const auto after = port.clock().now();
  co_return port.with_areas([&](const EvaluationAreas& areas) {
    auto& cache = areas.evaluation.workshop_details_cache;
    if (!fetched.is_ok()) {
      return cache.details;
    }
    // The whole answer stands: an item the Workshop no longer returns must not keep old details.
    // Another evaluation may have claimed the cache for other ids meanwhile; it keeps its claim.
    if (cache.ids == ids) {
      cache.details = fetched.value();
      cache.valid_until = async::saturating_add(after, port.config().workshop_details_ttl);
    }
    return std::move(fetched.value());
  });
}

// While a mod is not ready its details are asked again within the shorter time.
void shorten_details_validity(const EvaluationPort& port) {
  const auto limit =
      async::saturating_add(port.clock().now(), port.config().workshop_details_ttl_unready);
  port.with_areas([&](const EvaluationAreas& areas) {
    auto& until = areas.evaluation.workshop_details_cache.valid_until;
    if (until && *until > limit) {
      until = limit;
    }
  });
}

struct ProcessFacts {
  bool steam_running = false;
  bool game_running = false;
};

// The launcher's required version, unless the game runs or a launch is under way: the gate then
// shows that first.
std::optional<std::string> launcher_below_minimum(const EvaluationPort& port) {
  return port.with_areas([](const EvaluationAreas& areas) -> std::optional<std::string> {
    if (areas.game.game_running || launch_pending(areas.game)) {
      return std::nullopt;
    }
    return required_version(areas);
  });
}

struct GameFound {
  std::filesystem::path steam_dir;
  core::GameInstall install;
};

// Steam's folder, the game in it and Steam's client library beside it.
asio::awaitable<std::expected<GameFound, ReadinessBlocked>> find_game(EvaluationPort port) {
  const async::AsyncEnv env = port.env();
  const ContextRef ctx = port.platform();

  auto steam_probe = retry_find_steam_dir_in_readiness(env, ctx);
  OpResult<SteamDir> steam_found = co_await std::move(steam_probe);
  const bool steam_not_found = !steam_found || !*steam_found;
  port.with_areas(
      [&](const EvaluationAreas& areas) { areas.evaluation.steam_not_found = steam_not_found; });
  if (steam_not_found) {
    co_return std::unexpected(
        blocked(ReadinessState::SteamNotFound, core::Problem::SteamNotFound{}));
  }
  const std::filesystem::path steam_dir = **steam_found;

  auto game_probe = retry_find_game_install(env, ctx, steam_dir);
  OpResult<std::optional<core::GameInstall>> game_found = co_await std::move(game_probe);
  if (!game_found || !*game_found) {
    co_return std::unexpected(blocked(ReadinessState::DayzNotFound, core::Problem::DayzNotFound{}));
  }
  const core::GameInstall install = **game_found;

  auto library_probe = retry_check_steam_api_dll(env, ctx, steam_dir);
  const OpResult<bool> library = co_await std::move(library_probe);
  port.with_areas([&](const EvaluationAreas& areas) {
    areas.evaluation.game_install = install;
    areas.evaluation.steam_api_present = library.value_or(false);
  });
  co_return GameFound{steam_dir, install};
}

// The server's answer to its query, kept for the next rounds; a stored answer of the same server
// stands in when it is silent.
asio::awaitable<ServerFacts> query_server(EvaluationPort port, core::Server server) {
  const std::string host = measured_host(port, server);
  auto query =
      retry_query_server_rules(port.env(), port.platform(), port.cancel(), host, server.query_port);
  RetryOutcome<platform::ServerModList, std::string> queried = co_await std::move(query);
  std::optional<platform::ServerModList> fresh;
  if (queried.is_ok()) {
    fresh = std::move(queried.value());
  }
  const ServerAnswerKey answer_key{server.id, host, server.query_port};
  const std::optional<std::uint64_t> unix_now = port.wall().unix_seconds();
  const std::optional<std::string> unreadable = unreadable_reply_line(server, queried);
  ServerFacts facts = port.with_areas([&](const EvaluationAreas& areas) {
    ServerFacts out;
    EvaluationState& evaluation = areas.evaluation;
    if (unreadable && evaluation.unreadable_reply_logged != unreadable) {
      evaluation.unreadable_reply_logged = unreadable;
      out.log_line = unreadable;
    }
    if (fresh) {
      evaluation.unreadable_reply_logged.reset();
      evaluation.server_answers.insert_or_assign(answer_key, *fresh);
      if (std::ranges::find(areas.server_list.servers, server) != areas.server_list.servers.end()) {
        areas.server_list.live_servers.insert_or_assign(server.id, fresh->info);
      }
      out.answer = fresh;
    } else if (const auto stored = evaluation.server_answers.find(answer_key);
               stored != evaluation.server_answers.end()) {
      out.answer = stored->second;
    }
    out.silent_secs = repeat_elapsed(evaluation.readiness_repeat, server.id, fresh.has_value(),
                                     unix_now.value_or(0));
    out.admission = fresh_admission(areas.instance_docs, server.id, unix_now);
    return out;
  });
  if (facts.log_line) {
    port.log_line(*facts.log_line);
  }
  facts.live = fresh ? std::optional(fresh->info) : std::nullopt;
  facts.unix_now = unix_now;
  co_return facts;
}

struct ServerMods {
  std::vector<core::ModKey> list;
  std::map<std::string, std::string> names;  // by id, as the server names them
  bool incomplete = false;
  bool passport_stale = false;
};

// The mods the game needs: the accepted passport's list, else the server's own.
ServerMods server_mods(const PassportStep& passport, const ServerFacts& facts) {
  ServerMods mods;
  if (passport.accepted) {
    for (const auto& mod : passport.accepted->mods) {
      mods.list.push_back(core::ModKey{mod.id, mod.manifest});
    }
  } else if (facts.answer) {
    mods.list = collect_filtered_rows(facts.answer->mods);
  }
  if (facts.answer) {
    for (const auto& mod : facts.answer->mods) {
      mods.names.emplace(mod.id, mod.name);
    }
  }
  mods.incomplete = facts.answer && facts.answer->incomplete && !passport.accepted;
  if (passport.accepted && facts.answer) {
    const std::vector<std::string> passport_ids = mod_ids(mods.list);
    std::vector<std::string> answer_ids;
    for (const auto& mod : facts.answer->mods) {
      answer_ids.push_back(mod.id);
    }
    mods.passport_stale =
        !core::same_or_suffix_list(passport_ids, answer_ids, facts.answer->incomplete);
  }
  return mods;
}

struct ModRows {
  std::vector<platform::InstalledItem> installed;
  std::vector<core::ModEntry> rows;
};

// What Steam has installed of the mods and what the Workshop offers of them: one row per mod.
asio::awaitable<ModRows> mod_rows(EvaluationPort port, core::GameInstall install, ServerMods mods,
                                  core::Server server, std::uint64_t unix_now) {
  const std::vector<std::string> ids = mod_ids(mods.list);
  auto scan = retry_scan_workshop_items(port.env(), port.platform(), install, ids);
  OpResult<std::vector<platform::InstalledItem>> scanned = co_await std::move(scan);
  ModRows out;
  out.installed = scanned ? std::move(*scanned) : std::vector<platform::InstalledItem>{};

  auto details_run = workshop_details(port, ids);
  const platform::WorkshopDetailsMap details = co_await std::move(details_run);

  out.rows = join_server_rows(mods.list, out.installed, details, unix_now,
                              grace_seconds(server.update_grace_minutes), mods.names);
  if (std::ranges::any_of(
          out.rows, [](const core::ModEntry& row) { return row.state != core::ModState::Ready; })) {
    shorten_details_validity(port);
  }
  co_return out;
}

// Whether Steam and the game run, from the caller's listing, a fresh one, or else as last known.
asio::awaitable<ProcessFacts> running_processes(EvaluationPort port,
                                                std::optional<std::vector<std::string>> processes) {
  if (!processes) {
    auto listing = retry_list_running_processes_in_readiness(port.env(), port.platform());
    OpResult<ProcessNames> listed = co_await std::move(listing);
    if (listed && *listed) {
      processes = std::move(**listed);
    }
  }
  ProcessFacts running;
  if (processes) {
    running.steam_running = platform::is_steam_process(*processes);
    running.game_running = platform::is_game_process(*processes);
    port.with_areas([&](const EvaluationAreas& areas) {
      areas.steam.steam_running = running.steam_running;
      if (!running.steam_running) {
        core::reset_mods_request_backoff(areas.mods.mods_backoff);
      }
    });
  } else {
    running = port.with_areas([](const EvaluationAreas& areas) {
      return ProcessFacts{areas.steam.steam_running, areas.game.game_running};
    });
  }
  co_return running;
}

// Steam's sign-in, debounced; nothing when the evaluation was given up meanwhile. The phase lock
// keeps a Steam start or close that the launcher records from falling between the reading and its
// debounce.
asio::awaitable<std::optional<core::SettledSignIn>> steam_sign_in(EvaluationPort port,
                                                                  std::filesystem::path steam_dir,
                                                                  bool steam_running) {
  auto locking = port.lock_steam_phase();
  std::optional<async::AsyncMutex::Guard> phase = co_await std::move(locking);
  if (!phase) {
    co_return core::SettledSignIn::Unknown;
  }
  auto sign_in_probe = retry_steam_sign_in_state(port.env(), port.platform(), steam_dir);
  OpResult<core::SteamSignInState> reading = co_await std::move(sign_in_probe);
  const auto outside = co_await asio::this_coro::cancellation_state;
  // An evaluation given up by its caller leaves the debounce as it was.
  if (async::detail::cancelled_from_outside(outside)) {
    co_return std::nullopt;
  }
  const core::SteamSignInState seen =
      reading ? std::move(*reading) : core::SteamSignInState{core::SteamSignInState::Unknown{}};
  const auto now = port.clock().now();
  co_return port.with_areas([&](const EvaluationAreas& areas) {
    return core::debounce_steam_sign_in(areas.steam.steam_sign_in, seen, steam_running, now);
  });
}

// The server's side of the play gate.
core::PlayGateServer server_gate_facts(const core::Readiness& readiness, const ServerFacts& facts,
                                       bool passport_stale) {
  core::PlayGateServer out{.mods = {},
                           .server_info = readiness.server,
                           .admission = facts.admission,
                           .silent_secs = facts.silent_secs,
                           .passport = readiness.passport,
                           .mods_incomplete = readiness.mods_incomplete,
                           .passport_stale = passport_stale};
  for (const auto& row : readiness.mods) {
    out.mods.push_back(row.state);
  }
  return out;
}

}  // namespace

std::vector<LaunchMod> collect_launch_mods(const std::vector<core::ModKey>& mods,
                                           const std::vector<platform::InstalledItem>& installed) {
  std::vector<LaunchMod> out;
  out.reserve(mods.size());
  for (ModFolder& mod : collect_mod_folders(mods, installed)) {
    // A folder that holds no installed item goes to the game as no folder at all.
    out.push_back(LaunchMod{std::move(mod.id), mod.missing ? std::string() : std::move(mod.folder),
                            mod.missing});
  }
  return out;
}

asio::awaitable<ReadinessEvaluation> evaluate_readiness(
    EvaluationPort port, std::optional<std::string> profile_name,
    std::optional<std::vector<std::string>> processes, core::Server server,
    core::Readiness readiness) {
  const async::AsyncEnv env = port.env();
  const ContextRef ctx = port.platform();

  // 1. The passport.
  auto passport_run = evaluate_passport(port.passport(), server);
  PassportStep passport = co_await std::move(passport_run);
  readiness.passport = passport.state;

  // 2. The launcher's own version.
  if (const std::optional<std::string> below = launcher_below_minimum(port)) {
    co_return ReadinessEvaluation{std::move(readiness),
                                  blocked(ReadinessState::LauncherUpdateRequired,
                                          core::Problem::LauncherBelowMinimum{*below})};
  }

  // 3, 4 and 5. Steam's folder, the game and Steam's client library.
  auto finding = find_game(port);
  std::expected<GameFound, ReadinessBlocked> game = co_await std::move(finding);
  if (!game) {
    co_return ReadinessEvaluation{std::move(readiness), std::move(game.error())};
  }
  const core::GameInstall install = game->install;

  // 6. The server's answer.
  auto querying = query_server(port, server);
  const ServerFacts facts = co_await std::move(querying);
  readiness.server = facts.live;
  ServerMods mods = server_mods(passport, facts);
  readiness.mods_incomplete = mods.incomplete;
  const bool passport_stale = mods.passport_stale;
  const std::vector<core::ModKey> mod_list = mods.list;

  // 7 to 10. What Steam has installed of the mods, what the Workshop offers of them, one row per
  // mod; and the processes.
  auto rows_run = mod_rows(port, install, std::move(mods), server, facts.unix_now.value_or(0));
  ModRows rows = co_await std::move(rows_run);
  readiness.mods = std::move(rows.rows);
  auto processes_run = running_processes(port, std::move(processes));
  const ProcessFacts running = co_await std::move(processes_run);

  // 11. The game's version.
  auto version_probe = retry_read_game_version(env, ctx, install);
  OpResult<std::optional<std::string>> version = co_await std::move(version_probe);
  std::optional<std::string> client_version = version ? std::move(*version) : std::nullopt;

  // 12. The memory-map limit: no system the launcher runs on gives a reading.
  auto map_probe = retry_fixed_probe_in_readiness(env, ctx);
  const std::optional<std::uint64_t> map_count = co_await std::move(map_probe);

  // 13. Steam's sign-in.
  auto sign_in_run = steam_sign_in(port, game->steam_dir, running.steam_running);
  const std::optional<core::SettledSignIn> sign_in = co_await std::move(sign_in_run);
  if (!sign_in) {
    co_return ReadinessEvaluation{std::move(readiness),
                                  blocked(ReadinessState::Booting, core::Problem::Ready{})};
  }

  // 14. The anti-cheat files.
  auto battleye_probe = retry_check_battleye_files(env, ctx, install);
  const OpResult<bool> battleye = co_await std::move(battleye_probe);

  // 15. The decision.
  const bool pending =
      port.with_areas([](const EvaluationAreas& areas) { return launch_pending(areas.game); });
  const std::optional<std::string> required = port.with_areas(required_version);
  readiness.client_version = client_version;
  readiness.steam_login_unchecked = *sign_in == core::SettledSignIn::Unknown;
  readiness.version_unchecked =
      !client_version || (readiness.server && readiness.server->version.empty());

  core::PlayGateLocal local{.game_running = running.game_running,
                            .launching = pending,
                            .required_launcher_version = required,
                            .steam_running = running.steam_running,
                            .steam_sign_in = *sign_in,
                            .game_update = install.update_state,
                            .battleye_present = battleye.value_or(false),
                            .map_count = map_count,
                            .client_version = client_version};
  const core::PlayGateServer facts_of_server = server_gate_facts(readiness, facts, passport_stale);
  if (auto block = core::play_gate(local, facts_of_server)) {
    co_return ReadinessEvaluation{std::move(readiness),
                                  blocked(block->state, std::move(block->problem))};
  }

  core::Server target = server;
  target.host = measured_host(port, server);
  LaunchPlan plan{.game = install,
                  .mods = collect_launch_mods(mod_list, rows.installed),
                  .arguments = core::game_launch_arguments(target, profile_name)};
  co_return ReadinessEvaluation{std::move(readiness), std::move(plan)};
}

}  // namespace kovra::runtime
