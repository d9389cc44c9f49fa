#pragma once

// Every place where the launcher waits for blocking or remote work, in one table: the operation's
// name, how it runs, its policy and which cancel signal it watches, and the words its caller uses
// when no value came back. The operations in runtime/ops/ read their policy from their row here,
// so a reader sees every deadline of the launcher at once and a test checks each against the
// manual clock and pool.

#include "runtime/ops/retry.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::runtime {

// How the work of a call site runs.
enum class CallRunner : std::uint8_t {
  // Attempts on the blocking pool under the retry routine.
  Retry,
  // Attempts as asynchronous work on the worker (a request), under the retry routine.
  RetryAsync,
  // One job on the blocking pool, awaited without a limit of its own.
  PlainJob,
  // One job on a thread of its own: it may wait far longer than the reads may wait for a thread.
  OwnThread,
  // Nothing runs: the answer is known without asking the system.
  NoWork,
};

// Which signal ends the wait early.
enum class CancelSource : std::uint8_t {
  // The coordinator's: the launcher is closing.
  Coordinator,
  // One made for the call, which nothing raises: the call ends only by its result or its limit.
  PerCall,
  // No signal at all (plain jobs).
  None,
};

struct CallSite {
  std::string_view name;
  CallRunner runner = CallRunner::Retry;
  std::optional<RetryPolicy> policy;
  CancelSource cancel = CancelSource::PerCall;
  // What the caller says when the operation gave no value (the job failed or ended abnormally, the
  // limit passed, or the call was cancelled), with "{}" standing for the failure's own words
  // (no_value_words); empty where the caller says nothing.
  std::string_view no_value_text;
};

// The failure's own words: "timed out" only when the limit passed.
inline constexpr std::string_view kFailureWords = "{}";

// The row's words for a failure of its operation.
[[nodiscard]] inline std::string no_value_words(const CallSite& site, const OpFailure& failure) {
  return fmt::format(fmt::runtime(site.no_value_text), failure.text);
}

namespace sites {

constexpr CallSite read(std::string_view name, std::string_view no_value_text = kFailureWords) {
  return {name, CallRunner::Retry, kReadPolicy, CancelSource::PerCall, no_value_text};
}
constexpr CallSite side_effect(std::string_view name) {
  return {name, CallRunner::Retry, kSideEffectPolicy, CancelSource::PerCall, kTimedOutText};
}
constexpr CallSite plain_job(std::string_view name) {
  return {name, CallRunner::PlainJob, std::nullopt, CancelSource::None, {}};
}

// Process list and Steam folder.
inline constexpr CallSite list_processes_in_steam_close_wait =
    read("retry_list_running_processes_in_steam_close_wait", {});
inline constexpr CallSite list_processes_in_redownload_mod =
    read("retry_list_running_processes_in_redownload_mod", "the process list could not be read");
inline constexpr CallSite list_processes_in_redownload_mod_2 =
    read("retry_list_running_processes_in_redownload_mod_2", {});
inline constexpr CallSite list_processes_in_readiness =
    read("retry_list_running_processes_in_readiness", {});
inline constexpr CallSite list_processes_in_steam_restart_for_mods =
    read("retry_list_running_processes_in_steam_restart_for_mods", {});
inline constexpr CallSite list_processes_in_readiness_round =
    read("retry_list_running_processes_in_readiness_round", {});
inline constexpr CallSite list_processes_in_running_programs =
    read("retry_list_running_processes_in_running_programs", "could not list running programs");
inline constexpr CallSite find_steam_dir_in_readiness =
    read("retry_find_steam_dir_in_readiness", {});
inline constexpr CallSite find_steam_dir_in_steam_watch =
    read("retry_find_steam_dir_in_steam_watch", {});
inline constexpr CallSite find_steam_dir_in_steam_action =
    read("retry_find_steam_dir_in_steam_action");

// Network reads: they watch the coordinator's signal and keep the last attempt's error.
inline constexpr CallSite http_get_optional{"http_get_optional", CallRunner::RetryAsync,
                                            kDocumentPolicy, CancelSource::Coordinator,
                                            kFailureWords};
inline constexpr CallSite fetch_workshop_details{"retry_fetch_workshop_details",
                                                 CallRunner::Retry,
                                                 kWorkshopDetailsPolicy,
                                                 CancelSource::Coordinator,
                                                 {}};
inline constexpr CallSite query_server_rules{"retry_query_server_rules",
                                             CallRunner::Retry,
                                             kServerQueryPolicy,
                                             CancelSource::Coordinator,
                                             {}};
inline constexpr CallSite query_server_info{"retry_query_server_info",
                                            CallRunner::Retry,
                                            kServerQueryPolicy,
                                            CancelSource::Coordinator,
                                            {}};

// Steam and game reads.
inline constexpr CallSite find_game_install = read("retry_find_game_install", {});
inline constexpr CallSite read_game_version = read("retry_read_game_version", {});
inline constexpr CallSite check_steam_api_dll = read("retry_check_steam_api_dll", {});
inline constexpr CallSite check_battleye_files = read("retry_check_battleye_files", {});
inline constexpr CallSite scan_workshop_items = read("retry_scan_workshop_items", {});
inline constexpr CallSite steam_sign_in_state = read("retry_steam_sign_in_state", {});
inline constexpr CallSite read_passports = read("retry_read_passports", {});
// The map count cannot be read on any system the launcher runs on: the probe spends no job.
inline constexpr CallSite fixed_probe_in_readiness{
    "retry_fixed_probe_in_readiness", CallRunner::NoWork, kReadPolicy, CancelSource::PerCall, {}};
inline constexpr CallSite list_steam_accounts = read("retry_list_steam_accounts", {});
inline constexpr CallSite scan_mod_files{"retry_scan_mod_files", CallRunner::Retry, kModScanPolicy,
                                         CancelSource::PerCall, kFailureWords};

// Diagnostics.
inline constexpr CallSite gather_diagnostics = read("retry_gather_diagnostics", "diagnostics {}");

// Program starts and openings: exactly one attempt. Their callers report a failed job with its
// text, and both a passed limit and a cancelled call as "timed out".
inline constexpr CallSite start_game = side_effect("retry_start_game");
inline constexpr CallSite shutdown_steam = side_effect("retry_shutdown_steam");
inline constexpr CallSite open_config_in_notepad = side_effect("retry_open_config_in_notepad");
inline constexpr CallSite start_steam_in_start_steam =
    side_effect("retry_start_steam_in_start_steam");
inline constexpr CallSite start_steam_in_redownload_mod =
    side_effect("retry_start_steam_in_redownload_mod");
inline constexpr CallSite start_steam_in_restart_steam =
    side_effect("retry_start_steam_in_restart_steam");
inline constexpr CallSite open_link_in_open_community =
    side_effect("retry_open_link_in_open_community");
inline constexpr CallSite open_steam_url = side_effect("retry_open_steam_url");
inline constexpr CallSite open_log_in_notepad = side_effect("retry_open_log_in_notepad");
inline constexpr CallSite open_https_url_in_open_news =
    side_effect("retry_open_https_url_in_open_news");
inline constexpr CallSite open_https_url_in_sign_in =
    side_effect("retry_open_https_url_in_sign_in");

// Sign-in and download preparations.
inline constexpr CallSite fill_random = read("retry_fill_random");
inline constexpr CallSite bind_loopback_listener = read("retry_bind_loopback_listener");
inline constexpr CallSite start_workshop_helper = read("retry_start_workshop_helper");

// Data-directory files.
inline constexpr CallSite clear_launch_journal =
    read("retry_clear_launch_journal", "launch journal not written: {}");
inline constexpr CallSite write_launch_journal =
    read("retry_write_launch_journal", "launch journal not written: {}");
inline constexpr CallSite read_news_cover = read("retry_read_news_cover", {});
inline constexpr CallSite read_news_cache = read("retry_read_news_cache", {});
inline constexpr CallSite write_news_cover = read("retry_write_news_cover", {});
inline constexpr CallSite prune_news_covers = read("retry_prune_news_covers", {});
inline constexpr CallSite write_news_read_state = read("retry_write_news_read_state", {});
inline constexpr CallSite write_news_cache = read("retry_write_news_cache", {});
inline constexpr CallSite filter_cached_covers = read("retry_filter_cached_covers", {});
inline constexpr CallSite filter_cached_covers_2 = read("retry_filter_cached_covers_2", {});
inline constexpr CallSite save_settings = plain_job("save_settings_job");

// Catalog, passport and server list.
inline constexpr CallSite store_catalog = read("retry_store_catalog");
inline constexpr CallSite commit_selected_passport = read("retry_commit_selected_passport");
inline constexpr CallSite reload_server_list = plain_job("reload_server_list_job");

// Jobs awaited without a limit of their own; where time is bounded, the bound lies inside the
// platform operation or around the task that awaits the job.
inline constexpr CallSite route_view = plain_job("route_view_job");
inline constexpr CallSite route_change = plain_job("route_change_job");
inline constexpr CallSite probe_past_vpn = plain_job("probe_past_vpn_job");
inline constexpr CallSite resolve_ipv4 = plain_job("resolve_ipv4_job");
inline constexpr CallSite read_vpn_routes = plain_job("read_vpn_routes_job");
inline constexpr CallSite save_vpn_routes = plain_job("save_vpn_routes_job");
inline constexpr CallSite link_interface = plain_job("link_interface_job");
inline constexpr CallSite link_sample = plain_job("link_sample_job");
inline constexpr CallSite adapter_probe = plain_job("adapter_probe_job");
inline constexpr CallSite route_probe = plain_job("route_probe_job");
inline constexpr CallSite pc_probe = plain_job("pc_probe_job");
inline constexpr CallSite hosts_probe = plain_job("hosts_probe_job");
inline constexpr CallSite apply_fix = plain_job("apply_fix_job");
inline constexpr CallSite game_process_ids = plain_job("game_process_ids_job");
inline constexpr CallSite crash_dumps = plain_job("crash_dumps_job");
inline constexpr CallSite app_crashes = plain_job("app_crashes_job");
inline constexpr CallSite forget_workshop_item = plain_job("forget_workshop_item_job");
inline constexpr CallSite stop_helper = plain_job("stop_helper_job");
inline constexpr CallSite read_hosts = plain_job("read_hosts_job");
inline constexpr CallSite relay_hosts = plain_job("relay_hosts_job");
// Waits up to the sign-in's 600 s: on a pool thread it would keep that thread from the reads.
inline constexpr CallSite sign_in_callback{
    "sign_in_callback_job", CallRunner::OwnThread, std::nullopt, CancelSource::None, {}};
inline constexpr CallSite store_signin_key = plain_job("store_signin_key_job");

}  // namespace sites

// Every call site, in the order above.
inline constexpr std::array kCallSites = {
    sites::list_processes_in_steam_close_wait,
    sites::list_processes_in_redownload_mod,
    sites::list_processes_in_redownload_mod_2,
    sites::list_processes_in_readiness,
    sites::list_processes_in_steam_restart_for_mods,
    sites::list_processes_in_readiness_round,
    sites::list_processes_in_running_programs,
    sites::find_steam_dir_in_readiness,
    sites::find_steam_dir_in_steam_watch,
    sites::find_steam_dir_in_steam_action,
    sites::http_get_optional,
    sites::fetch_workshop_details,
    sites::query_server_rules,
    sites::query_server_info,
    sites::find_game_install,
    sites::read_game_version,
    sites::check_steam_api_dll,
    sites::check_battleye_files,
    sites::scan_workshop_items,
    sites::steam_sign_in_state,
    sites::read_passports,
    sites::fixed_probe_in_readiness,
    sites::list_steam_accounts,
    sites::scan_mod_files,
    sites::gather_diagnostics,
    sites::start_game,
    sites::shutdown_steam,
    sites::open_config_in_notepad,
    sites::start_steam_in_start_steam,
    sites::start_steam_in_redownload_mod,
    sites::start_steam_in_restart_steam,
    sites::open_link_in_open_community,
    sites::open_steam_url,
    sites::open_log_in_notepad,
    sites::open_https_url_in_open_news,
    sites::open_https_url_in_sign_in,
    sites::fill_random,
    sites::bind_loopback_listener,
    sites::start_workshop_helper,
    sites::clear_launch_journal,
    sites::write_launch_journal,
    sites::read_news_cover,
    sites::read_news_cache,
    sites::write_news_cover,
    sites::prune_news_covers,
    sites::write_news_read_state,
    sites::write_news_cache,
    sites::filter_cached_covers,
    sites::filter_cached_covers_2,
    sites::save_settings,
    sites::store_catalog,
    sites::commit_selected_passport,
    sites::reload_server_list,
    sites::route_view,
    sites::route_change,
    sites::probe_past_vpn,
    sites::resolve_ipv4,
    sites::read_vpn_routes,
    sites::save_vpn_routes,
    sites::link_interface,
    sites::link_sample,
    sites::adapter_probe,
    sites::route_probe,
    sites::pc_probe,
    sites::hosts_probe,
    sites::apply_fix,
    sites::game_process_ids,
    sites::crash_dumps,
    sites::app_crashes,
    sites::forget_workshop_item,
    sites::stop_helper,
    sites::read_hosts,
    sites::relay_hosts,
    sites::sign_in_callback,
    sites::store_signin_key,
};

// The row of that name, or none.
[[nodiscard]] constexpr std::optional<CallSite> find_call_site(std::string_view name) {
  for (const CallSite& site : kCallSites) {
    if (site.name == name) {
      return site;
    }
  }
  return std::nullopt;
}

}  // namespace kovra::runtime
