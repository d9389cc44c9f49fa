#pragma once

// Reads of the process list, Steam's files and the game's files, each call site under its own row
// of the call-site table. A value that says none (no list, no Steam folder, no game) is a value;
// the outer none means the job did not give one in time.

#include "core/snapshot/community.h"
#include "core/snapshot/internal_states.h"
#include "core/steam/mod_files.h"
#include "platform/steam/workshop_items.h"
#include "platform/storage/data_dir.h"
#include "runtime/ops/call_site_run.h"

#include <asio/awaitable.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kovra::runtime {

using ProcessNames = std::optional<std::vector<std::string>>;
using SteamDir = std::optional<std::filesystem::path>;

// The jobs, as they run on the pool.
[[nodiscard]] std::expected<ProcessNames, std::string> list_running_processes_job(
    const platform::PlatformContext& ctx);
[[nodiscard]] std::expected<SteamDir, std::string> find_steam_dir_job(
    const platform::PlatformContext& ctx);

// Any of the process-list call sites, and any of the Steam-folder call sites.
[[nodiscard]] asio::awaitable<OpResult<ProcessNames>> retry_list_running_processes(
    async::AsyncEnv env, ContextRef ctx, const CallSite& site);
[[nodiscard]] asio::awaitable<OpResult<SteamDir>> retry_find_steam_dir(async::AsyncEnv env,
                                                                       ContextRef ctx,
                                                                       const CallSite& site);

// One operation per call site.
inline asio::awaitable<OpResult<ProcessNames>> retry_list_running_processes_in_steam_close_wait(
    async::AsyncEnv env, ContextRef ctx) {
  return retry_list_running_processes(env, std::move(ctx),
                                      sites::list_processes_in_steam_close_wait);
}
inline asio::awaitable<OpResult<ProcessNames>> retry_list_running_processes_in_redownload_mod(
    async::AsyncEnv env, ContextRef ctx) {
  return retry_list_running_processes(env, std::move(ctx), sites::list_processes_in_redownload_mod);
}
inline asio::awaitable<OpResult<ProcessNames>> retry_list_running_processes_in_redownload_mod_2(
    async::AsyncEnv env, ContextRef ctx) {
  return retry_list_running_processes(env, std::move(ctx),
                                      sites::list_processes_in_redownload_mod_2);
}
inline asio::awaitable<OpResult<ProcessNames>> retry_list_running_processes_in_readiness(
    async::AsyncEnv env, ContextRef ctx) {
  return retry_list_running_processes(env, std::move(ctx), sites::list_processes_in_readiness);
}
inline asio::awaitable<OpResult<ProcessNames>>
retry_list_running_processes_in_steam_restart_for_mods(async::AsyncEnv env, ContextRef ctx) {
  return retry_list_running_processes(env, std::move(ctx),
                                      sites::list_processes_in_steam_restart_for_mods);
}
inline asio::awaitable<OpResult<ProcessNames>> retry_list_running_processes_in_readiness_round(
    async::AsyncEnv env, ContextRef ctx) {
  return retry_list_running_processes(env, std::move(ctx),
                                      sites::list_processes_in_readiness_round);
}
inline asio::awaitable<OpResult<ProcessNames>> retry_list_running_processes_in_running_programs(
    async::AsyncEnv env, ContextRef ctx) {
  return retry_list_running_processes(env, std::move(ctx),
                                      sites::list_processes_in_running_programs);
}
inline asio::awaitable<OpResult<SteamDir>> retry_find_steam_dir_in_readiness(async::AsyncEnv env,
                                                                             ContextRef ctx) {
  return retry_find_steam_dir(env, std::move(ctx), sites::find_steam_dir_in_readiness);
}
inline asio::awaitable<OpResult<SteamDir>> retry_find_steam_dir_in_steam_watch(async::AsyncEnv env,
                                                                               ContextRef ctx) {
  return retry_find_steam_dir(env, std::move(ctx), sites::find_steam_dir_in_steam_watch);
}
inline asio::awaitable<OpResult<SteamDir>> retry_find_steam_dir_in_steam_action(async::AsyncEnv env,
                                                                                ContextRef ctx) {
  return retry_find_steam_dir(env, std::move(ctx), sites::find_steam_dir_in_steam_action);
}

// Steam and game reads of the readiness evaluation, the Steam watcher and the mod-files check.
[[nodiscard]] asio::awaitable<OpResult<std::optional<core::GameInstall>>> retry_find_game_install(
    async::AsyncEnv env, ContextRef ctx, std::filesystem::path steam_dir);
[[nodiscard]] asio::awaitable<OpResult<std::optional<std::string>>> retry_read_game_version(
    async::AsyncEnv env, ContextRef ctx, core::GameInstall install);
// Whether "steam_api64.dll" lies in the game folder.
[[nodiscard]] asio::awaitable<OpResult<bool>> retry_check_steam_api_dll(async::AsyncEnv env,
                                                                        ContextRef ctx,
                                                                        core::GameInstall install);
// Whether "steam_api64.dll" lies in the Steam folder, where Steam keeps its client library.
[[nodiscard]] asio::awaitable<OpResult<bool>> retry_check_steam_api_dll(
    async::AsyncEnv env, ContextRef ctx, std::filesystem::path steam_dir);
[[nodiscard]] asio::awaitable<OpResult<bool>> retry_check_battleye_files(async::AsyncEnv env,
                                                                         ContextRef ctx,
                                                                         core::GameInstall install);
[[nodiscard]] asio::awaitable<OpResult<std::vector<platform::InstalledItem>>>
retry_scan_workshop_items(async::AsyncEnv env, ContextRef ctx, core::GameInstall install,
                          std::vector<std::string> ids);
[[nodiscard]] asio::awaitable<OpResult<core::SteamSignInState>> retry_steam_sign_in_state(
    async::AsyncEnv env, ContextRef ctx, std::filesystem::path steam_dir);
// The account "config/loginusers.vdf" names; none inside when the file does not exist; nothing
// also when it exists but cannot be read or parsed.
[[nodiscard]] asio::awaitable<OpResult<std::optional<core::SteamAccount>>>
retry_list_steam_accounts(async::AsyncEnv env, ContextRef ctx, std::filesystem::path steam_dir);
[[nodiscard]] asio::awaitable<OpResult<core::ModFilesScan>> retry_scan_mod_files(
    async::AsyncEnv env, ContextRef ctx, core::GameInstall install, std::string id);

// A stored passport with its signature: absent, the document, or the read's error text.
using PassportRead = std::expected<std::optional<platform::SignedFile>, std::string>;
struct PassportPair {
  PassportRead hand_placed;  // "passports/<id>.json"; absent for a server with a passport address
  PassportRead stored;       // "state/passports/<id>.json"
};
// Both reads under one holding of the documents lock, so that a server-list load, a catalog
// store or a passport commit happens wholly before or after the pair.
[[nodiscard]] PassportPair read_passports_job(async::Mutex& documents_lock,
                                              const platform::PlatformContext& ctx,
                                              const std::string& server_id, bool has_passport_url);
[[nodiscard]] asio::awaitable<OpResult<PassportPair>> retry_read_passports(async::AsyncEnv env,
                                                                           ContextRef ctx,
                                                                           LockRef documents_lock,
                                                                           std::string server_id,
                                                                           bool has_passport_url);

// The map count of the readiness evaluation. No system the launcher runs on tells it, so the
// answer is always "unknown" and the play gate's low-map-count problem never arises; rather than
// spend a pool job and a wait on every evaluation to learn nothing, the operation answers at once.
// Kept as its own operation so the evaluation's order of steps and the call-site table stay whole.
[[nodiscard]] asio::awaitable<std::optional<std::uint64_t>> retry_fixed_probe_in_readiness(
    async::AsyncEnv env, ContextRef ctx);

}  // namespace kovra::runtime
