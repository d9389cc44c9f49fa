#pragma once

// Blocking steps that run as one job each, awaited without a limit, a pause or a cancel signal of
// their own: where time is bounded, the bound lies inside the platform operation (an elevated
// command, a probe's budget, the sign-in deadline) or around the task that awaits the job (the
// checkup's join). Awaiting gives the job's value, or the pool's text of a job that ended
// abnormally or was dropped.

#include "core/diagnostics/crash.h"
#include "core/encoding/ipv4.h"
#include "core/network/link_summary.h"
#include "core/network/probes.h"
#include "core/network/vpn_bypass.h"
#include "core/records/settings.h"
#include "core/snapshot/internal_states.h"
#include "platform/context/admin_actions.h"
#include "platform/net/a2s.h"
#include "platform/net/signin_callback.h"
#include "platform/steam/workshop_helper.h"
#include "runtime/ops/call_site_run.h"

#include <asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kovra::runtime {

template <class T>
using JobOutcome = async::JobResult<T>;

// Route probe of the checkup: 20 probes 150 ms apart, and a trace when one went unanswered.
struct RouteProbe {
  std::vector<platform::ProbeResult> probes;
  std::optional<std::vector<core::TraceHop>> trace;
};

struct PcProbeInput {
  std::optional<std::uint64_t> game_started_unix;  // none when the game does not run
  std::optional<core::GameInstall> install;
  std::vector<core::DamagedMod> mods;  // the selected server's mods (Workshop id, name)
  bool battleye_failed = false;
};

struct PcProbe {
  core::PcFacts facts;
  std::vector<std::pair<std::string, std::string>> windows;
};

struct HostsProbe {
  std::vector<std::string> found;    // looked-for names the hosts file maps, launcher lines aside
  std::optional<bool> proxy;         // none when the settings could not be read
  std::optional<std::string> hosts;  // the whole text, none when unreadable
};

// How the probes pace themselves; tests shorten the pauses.
struct ProbePacing {
  std::chrono::milliseconds between_route_probes{150};
  std::chrono::milliseconds between_window_samples{5000};
  std::chrono::seconds mod_check_budget{30};
};

// The jobs with logic of their own, as they run on the pool thread.
[[nodiscard]] RouteProbe route_probe_job(const platform::PlatformContext& ctx,
                                         const std::optional<std::string>& host, std::uint16_t port,
                                         const ProbePacing& pacing = {});
[[nodiscard]] PcProbe pc_probe_job(const platform::PlatformContext& ctx, const PcProbeInput& input,
                                   const platform::WallClock& wall, const ProbePacing& pacing = {});
[[nodiscard]] HostsProbe hosts_probe_job(const platform::PlatformContext& ctx,
                                         const std::vector<std::string>& names);
// The first IPv4 address of the name (an address literal as it is); none for IPv6 only.
[[nodiscard]] std::optional<core::Ipv4Address> resolve_ipv4_job(
    const platform::PlatformContext& ctx, const std::string& host);

// The spawners' forms.
[[nodiscard]] asio::awaitable<JobOutcome<std::optional<core::RouteView>>> run_route_view_job(
    async::AsyncEnv env, ContextRef ctx, core::Ipv4Address address);
[[nodiscard]] asio::awaitable<JobOutcome<platform::AdminResult>> run_route_change_job(
    async::AsyncEnv env, ContextRef ctx, core::RouteChange change);
[[nodiscard]] asio::awaitable<JobOutcome<platform::ProbeResult>> run_probe_past_vpn_job(
    async::AsyncEnv env, ContextRef ctx, std::string host, std::uint16_t port);
[[nodiscard]] asio::awaitable<JobOutcome<std::optional<core::Ipv4Address>>> run_resolve_ipv4_job(
    async::AsyncEnv env, ContextRef ctx, std::string host);
[[nodiscard]] asio::awaitable<JobOutcome<std::optional<std::string>>> run_link_interface_job(
    async::AsyncEnv env, ContextRef ctx, std::string host);
[[nodiscard]] asio::awaitable<JobOutcome<std::optional<core::LinkSample>>> run_link_sample_job(
    async::AsyncEnv env, ContextRef ctx, std::string if_index);
[[nodiscard]] asio::awaitable<JobOutcome<std::optional<std::vector<core::NetworkAdapter>>>>
run_adapter_probe_job(async::AsyncEnv env, ContextRef ctx, std::optional<std::string> host);
[[nodiscard]] asio::awaitable<JobOutcome<RouteProbe>> run_route_probe_job(
    async::AsyncEnv env, ContextRef ctx, std::optional<std::string> host, std::uint16_t port);
[[nodiscard]] asio::awaitable<JobOutcome<PcProbe>> run_pc_probe_job(async::AsyncEnv env,
                                                                    ContextRef ctx,
                                                                    PcProbeInput input);
[[nodiscard]] asio::awaitable<JobOutcome<HostsProbe>> run_hosts_probe_job(
    async::AsyncEnv env, ContextRef ctx, std::vector<std::string> names);
[[nodiscard]] asio::awaitable<JobOutcome<platform::AdminResult>> run_apply_fix_job(
    async::AsyncEnv env, ContextRef ctx, core::Fix fix, std::optional<core::GameInstall> install);
[[nodiscard]] asio::awaitable<JobOutcome<std::optional<std::vector<std::uint32_t>>>>
run_game_process_ids_job(async::AsyncEnv env, ContextRef ctx);
[[nodiscard]] asio::awaitable<JobOutcome<std::optional<std::vector<core::CrashDump>>>>
run_crash_dumps_job(async::AsyncEnv env, ContextRef ctx);
[[nodiscard]] asio::awaitable<JobOutcome<std::optional<std::vector<core::CrashRecord>>>>
run_app_crashes_job(async::AsyncEnv env, ContextRef ctx, std::uint64_t seconds);
// Nothing, or the failure's display text (or the pool's).
[[nodiscard]] asio::awaitable<JobOutcome<void>> run_forget_workshop_item_job(
    async::AsyncEnv env, ContextRef ctx, core::GameInstall install, std::string id);
[[nodiscard]] asio::awaitable<JobOutcome<std::monostate>> run_stop_helper_job(
    async::AsyncEnv env, std::shared_ptr<platform::WorkshopHelper> helper);
[[nodiscard]] asio::awaitable<JobOutcome<std::optional<std::string>>> run_read_hosts_job(
    async::AsyncEnv env, ContextRef ctx);
[[nodiscard]] asio::awaitable<JobOutcome<void>> run_store_signin_key_job(
    async::AsyncEnv env, ContextRef ctx, std::optional<std::string> key);

// The sign-in callback server. It may wait the sign-in's whole 600 s, so it runs on a thread of
// its own and never holds a pool thread that the 10 s reads need. `stop` ends the wait from
// outside (a sign-in closed by the player). The listener is closed when the job ends. `env`'s pool
// is left to the reads on purpose.
struct SignInCallbackJob {
  std::unique_ptr<platform::LoopbackListener> listener;
  std::chrono::steady_clock::time_point deadline;
  std::shared_ptr<const std::atomic<bool>> stop;
  platform::CallbackValidator accepts;
  platform::CallbackLimits limits;
};
// The accepted answer, none when the deadline passed (or the wait was stopped), or the failure's
// display text.
[[nodiscard]] asio::awaitable<JobOutcome<std::shared_ptr<platform::CallbackConnection>>>
run_sign_in_callback_job(async::AsyncEnv env, SignInCallbackJob job);

}  // namespace kovra::runtime
