/*
 * Turns blocking platform calls into awaitable jobs, so that coroutines can wait for them without
 * holding their own thread. The run_ functions move their arguments into a closure and hand it to
 * the pool; the sign-in callback goes to own_threads() instead. Probes with several steps are
 * plain functions that take their pacing as a parameter and run inside such a closure. Results
 * often have two layers: the outer error says that the job itself failed, while an empty inner
 * value is the platform call's own answer.
 */
#include "runtime/ops/blocking_jobs.h"

#include "core/network/checkup_rules.h"
#include "core/network/hosts.h"
#include "platform/context/machine_handle.h"
#include "platform/context/steam_handle.h"
#include "platform/net/network_path.h"
#include "platform/steam/mod_files_scan.h"
#include "platform/steam/workshop_items.h"
#include "platform/storage/files.h"
#include "runtime/ops/own_thread.h"

#include <thread>

namespace kovra::runtime {

using platform::PlatformContext;

namespace {

// One job on the pool with its own reference to the context.
template <class F>
asio::awaitable<JobOutcome<async::JobValue<F>>> on_pool(async::BlockingPool& pool, F f) {
  // Passes the job's awaitable straight on. A value that is itself optional stays nested, so
  // callers test the outcome first and the optional second, as watch_link does.
  return async::run_job(pool, std::move(f));
}

// One job whose own failure is a text: that text reaches the caller as the pool's would, so the
// caller reads one failure.
template <class F>
asio::awaitable<std::invoke_result_t<F&>> on_pool_or_failure(async::BlockingPool& pool, F f) {
  // Here f returns an expected of its own, so the pool's result is an expected inside an expected.
  // The outer error is passed on as it is, otherwise the inner result is returned whole, be it
  // value or error.
  auto ran = co_await async::run_job(pool, std::move(f));
  if (!ran) {
    co_return std::unexpected(std::move(ran.error()));
  }
  co_return std::move(*ran);
}

}  // namespace

// Without a host the result is empty: no probes and no trace. Otherwise the calling thread is held
// for 19 pauses, 2.85 s at the default 150 ms, plus the time of the probes and of a trace.
RouteProbe route_probe_job(const PlatformContext& ctx, const std::optional<std::string>& host,
                           std::uint16_t port, const ProbePacing& pacing) {
  RouteProbe probe;
  if (!host) {
    return probe;
  }
  constexpr int kProbes = 20;
  bool unanswered = false;
  for (int i = 0; i < kProbes; ++i) {
    if (i > 0) {
      std::this_thread::sleep_for(pacing.between_route_probes);
    }
    probe.probes.push_back(platform::probe_server(*host, port));
    unanswered = unanswered || !probe.probes.back().answered;
  }
  // One lost probe of the 20 is enough, and the trace still runs only once, after the last probe,
  // so it does not disturb the pacing.
  if (unanswered) {
    probe.trace = platform::trace_route_to_host(ctx, *host);
  }
  return probe;
}

PcProbe pc_probe_job(const PlatformContext& ctx, const PcProbeInput& input,
                     const platform::WallClock& wall, const ProbePacing& pacing) {
  PcProbe probe;
  probe.facts = platform::collect_pc_facts(ctx, input.install, input.battleye_failed);
  if (input.install) {
    const std::filesystem::path library = platform::text_path(input.install->library_dir);
    // One deadline for the whole list, not one for each mod. The steady clock keeps it unaffected
    // when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + pacing.mod_check_budget;
    for (const auto& mod : input.mods) {
      const auto bad = platform::probe_mod_files(library, mod.id, deadline);
      // Three outcomes: a list with entries marks the mod as damaged, an empty list leaves it out,
      // and no result ends the loop only once the deadline has passed. Before that, a mod without
      // a result is skipped and the next one is tried. Mods that were not reached are not
      // reported.
      if (bad && !bad->empty()) {
        probe.facts.damaged_mods.push_back(mod);
      } else if (!bad && std::chrono::steady_clock::now() > deadline) {
        break;
      }
    }
  }
  if (input.game_started_unix) {
    std::vector<core::GameWindowState> samples;
    // Samples at about 0, 5 and 10 s with the default pacing. A failed sample ends the series, and
    // with fewer than three neither the window state nor the running time is set.
    for (int i = 0; i < 3; ++i) {
      if (i > 0) {
        std::this_thread::sleep_for(pacing.between_window_samples);
      }
      const auto sample = platform::game_window_state(ctx);
      if (!sample) {
        break;
      }
      samples.push_back(*sample);
    }
    if (samples.size() == 3) {
      if (const auto settled = core::settle_game_state(samples)) {
        const std::uint64_t now = wall.unix_now();
        probe.facts.game_window = *settled;
        // Both times are unsigned, so a clock set back must not wrap around: a start at 1000 gives
        // 90 at 1090, but 0 at 990.
        probe.facts.game_running_secs =
            now > *input.game_started_unix ? now - *input.game_started_unix : 0;
      }
    }
  }
  probe.windows = platform::windows_version_text(ctx);
  return probe;
}

HostsProbe hosts_probe_job(const PlatformContext& ctx, const std::vector<std::string>& names) {
  HostsProbe probe;
  // The text is kept whole, launcher lines included; only the search for names works on the
  // stripped copy. An unreadable file leaves found empty as well, so hosts has to be tested to
  // tell that from a file without matches.
  probe.hosts = platform::read_hosts_file(ctx);
  if (probe.hosts) {
    // Names only the launcher's own relay lines map are the launcher's doing, not the user's.
    probe.found = core::hosts_entry_names(core::strip_launcher_lines(*probe.hosts), names);
  }
  probe.proxy = platform::read_proxy_settings(ctx);
  return probe;
}

std::optional<core::Ipv4Address> resolve_ipv4_job(const PlatformContext& ctx,
                                                  const std::string& host) {
  const auto address = platform::resolve_ipv4(ctx.os(), host);
  if (!address) {
    return std::nullopt;
  }
  // An address of another kind ends as none, just like a failed look-up, so the caller cannot tell
  // the two apart.
  if (const auto* v4 = std::get_if<core::Ipv4Address>(&*address)) {
    return *v4;
  }
  return std::nullopt;
}

asio::awaitable<JobOutcome<std::optional<core::RouteView>>> run_route_view_job(
    async::AsyncEnv env, ContextRef ctx, core::Ipv4Address address) {
  return on_pool(env.pool,
                 [ctx = std::move(ctx), address] { return platform::route_view(*ctx, address); });
}

asio::awaitable<JobOutcome<platform::AdminResult>> run_route_change_job(async::AsyncEnv env,
                                                                        ContextRef ctx,
                                                                        core::RouteChange change) {
  return on_pool(env.pool, [ctx = std::move(ctx), change = std::move(change)] {
    return platform::run_route_changes(*ctx, change);
  });
}

asio::awaitable<JobOutcome<platform::ProbeResult>> run_probe_past_vpn_job(async::AsyncEnv env,
                                                                          ContextRef ctx,
                                                                          std::string host,
                                                                          std::uint16_t port) {
  // A single probe, without the pauses and the trace of route_probe_job. A server that stays
  // silent is still a value, with answered false, and not a job error.
  return on_pool(env.pool, [ctx = std::move(ctx), host = std::move(host), port] {
    return platform::probe_server(host, port);
  });
}

asio::awaitable<JobOutcome<std::optional<core::Ipv4Address>>> run_resolve_ipv4_job(
    async::AsyncEnv env, ContextRef ctx, std::string host) {
  return on_pool(env.pool, [ctx = std::move(ctx), host = std::move(host)] {
    return resolve_ipv4_job(*ctx, host);
  });
}

asio::awaitable<JobOutcome<std::optional<std::string>>> run_link_interface_job(async::AsyncEnv env,
                                                                               ContextRef ctx,
                                                                               std::string host) {
  // The text found here is what run_link_sample_job takes as if_index; watch_link carries it from
  // one to the other.
  return on_pool(env.pool, [ctx = std::move(ctx), host = std::move(host)] {
    return platform::best_interface_for_host(*ctx, host);
  });
}

asio::awaitable<JobOutcome<std::optional<core::LinkSample>>> run_link_sample_job(
    async::AsyncEnv env, ContextRef ctx, std::string if_index) {
  return on_pool(env.pool, [ctx = std::move(ctx), if_index = std::move(if_index)] {
    return platform::link_sample(*ctx, if_index);
  });
}

asio::awaitable<JobOutcome<std::optional<std::vector<core::NetworkAdapter>>>> run_adapter_probe_job(
    async::AsyncEnv env, ContextRef ctx, std::optional<std::string> host) {
  return on_pool(env.pool, [ctx = std::move(ctx), host = std::move(host)] {
    return platform::adapters_for_host(*ctx, host);
  });
}

asio::awaitable<JobOutcome<RouteProbe>> run_route_probe_job(async::AsyncEnv env, ContextRef ctx,
                                                            std::optional<std::string> host,
                                                            std::uint16_t port) {
  // Pacing is left at its default, so this job occupies a pool thread for almost three seconds at
  // least when a host is given.
  return on_pool(env.pool, [ctx = std::move(ctx), host = std::move(host), port] {
    return route_probe_job(*ctx, host, port);
  });
}

asio::awaitable<JobOutcome<PcProbe>> run_pc_probe_job(async::AsyncEnv env, ContextRef ctx,
                                                      PcProbeInput input) {
  // With the default pacing the mod budget of 30 s and the window pauses of 10 s add up to 40 s,
  // which leaves about 20 s of the checkup's 60 s for the other steps.
  return on_pool(env.pool, [ctx = std::move(ctx), input = std::move(input), &wall = env.wall] {
    return pc_probe_job(*ctx, input, wall);
  });
}

asio::awaitable<JobOutcome<HostsProbe>> run_hosts_probe_job(async::AsyncEnv env, ContextRef ctx,
                                                            std::vector<std::string> names) {
  return on_pool(env.pool, [ctx = std::move(ctx), names = std::move(names)] {
    return hosts_probe_job(*ctx, names);
  });
}

asio::awaitable<JobOutcome<platform::AdminResult>> run_apply_fix_job(
    async::AsyncEnv env, ContextRef ctx, core::Fix fix, std::optional<core::GameInstall> install) {
  return on_pool(env.pool, [ctx = std::move(ctx), fix, install = std::move(install)] {
    return platform::apply_fix(*ctx, fix, install);
  });
}

asio::awaitable<JobOutcome<std::optional<std::vector<std::uint32_t>>>> run_game_process_ids_job(
    async::AsyncEnv env, ContextRef ctx) {
  // The inner none differs from an empty list: only the list says that the search gave a result
  // and found no process.
  return on_pool(env.pool, [ctx = std::move(ctx)] { return platform::find_process_ids(*ctx); });
}

asio::awaitable<JobOutcome<std::optional<std::vector<core::CrashDump>>>> run_crash_dumps_job(
    async::AsyncEnv env, ContextRef ctx) {
  return on_pool(env.pool, [ctx = std::move(ctx)] { return platform::list_crash_dumps(*ctx); });
}

asio::awaitable<JobOutcome<std::optional<std::vector<core::CrashRecord>>>> run_app_crashes_job(
    async::AsyncEnv env, ContextRef ctx, std::uint64_t seconds) {
  return on_pool(env.pool, [ctx = std::move(ctx), seconds] {
    return platform::recent_app_crashes(*ctx, seconds);
  });
}

asio::awaitable<JobOutcome<void>> run_forget_workshop_item_job(async::AsyncEnv env, ContextRef ctx,
                                                               core::GameInstall install,
                                                               std::string id) {
  // The library path is built while the closure is made, before the job runs, so just that path
  // and the id travel from the arguments. with_error_text gives the failure the text form that
  // on_pool_or_failure passes on.
  return on_pool_or_failure(
      env.pool, [ctx = std::move(ctx), library = platform::text_path(install.library_dir),
                 id = std::move(id)] {
        return with_error_text(platform::forget_workshop_item(library, id));
      });
}

asio::awaitable<JobOutcome<std::monostate>> run_stop_helper_job(
    async::AsyncEnv env, std::shared_ptr<platform::WorkshopHelper> helper) {
  // The captured pointer keeps the helper alive until stop() has returned, even if the caller lets
  // go of its own. It must not be null, since it is used without a test.
  return on_pool(env.pool, [helper = std::move(helper)] { helper->stop(); });
}

asio::awaitable<JobOutcome<std::optional<std::string>>> run_read_hosts_job(async::AsyncEnv env,
                                                                           ContextRef ctx) {
  return on_pool(env.pool, [ctx = std::move(ctx)] { return platform::read_hosts_file(*ctx); });
}

asio::awaitable<JobOutcome<void>> run_store_signin_key_job(async::AsyncEnv env, ContextRef ctx,
                                                           std::optional<std::string> key) {
  return on_pool_or_failure(env.pool, [ctx = std::move(ctx), key = std::move(key)] {
    return with_error_text(platform::write_signin_key(*ctx, key));
  });
}

asio::awaitable<JobOutcome<std::shared_ptr<platform::CallbackConnection>>> run_sign_in_callback_job(
    async::AsyncEnv, SignInCallbackJob job) {
  // The closure is mutable because it closes the listener itself, and its return type is spelled
  // out because the three returns below have different types.
  return on_pool_or_failure(
      own_threads(),
      [job =
           std::move(job)]() mutable -> JobOutcome<std::shared_ptr<platform::CallbackConnection>> {
        auto served = platform::serve_sign_in_callback(*job.listener, job.deadline, job.stop,
                                                       job.accepts, job.limits);
        job.listener.reset();  // closed whatever the outcome
        if (!served) {
          return std::unexpected(served.error().describe());
        }
        // An ended wait is a success that holds a null pointer, so callers check for the error
        // first and for null second.
        if (!*served) {
          return nullptr;
        }
        return std::make_shared<platform::CallbackConnection>(std::move(**served));
      });
}

}  // namespace kovra::runtime
