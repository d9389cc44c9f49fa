/*
 * Turns reads of the process list, Steam's files and the game's files into operations that callers
 * await. All but the fixed probe pass a job, the context and a call-site row to run_site. The jobs
 * capture their inputs by value, since a job that outlives its operation is not interrupted and
 * may still be reading. Results have two layers: the outer one says whether the job gave a value,
 * the inner one what the read found. The passport read also takes the documents lock, inside its
 * job.
 */
#include "runtime/ops/steam_reads.h"

#include "platform/context/machine_handle.h"
#include "platform/context/steam_handle.h"
#include "platform/steam/game_install.h"
#include "platform/steam/mod_files_scan.h"
#include "platform/storage/files.h"

namespace kovra::runtime {

namespace fs = std::filesystem;
using platform::PlatformContext;

// An empty inner optional is a successful result without a list; callers must test both layers
// before they use the names.
std::expected<ProcessNames, std::string> list_running_processes_job(const PlatformContext& ctx) {
  return platform::list_running_processes(ctx);
}

std::expected<SteamDir, std::string> find_steam_dir_job(const PlatformContext& ctx) {
  return platform::find_steam_dir(ctx);
}

// A plain function, not a coroutine: it returns run_site's awaitable directly. The row comes from
// the caller because several call sites share this one job.
asio::awaitable<OpResult<ProcessNames>> retry_list_running_processes(async::AsyncEnv env,
                                                                     ContextRef ctx,
                                                                     const CallSite& site) {
  return run_site(env, site, std::move(ctx), &list_running_processes_job);
}

asio::awaitable<OpResult<SteamDir>> retry_find_steam_dir(async::AsyncEnv env, ContextRef ctx,
                                                         const CallSite& site) {
  return run_site(env, site, std::move(ctx), &find_steam_dir_job);
}

asio::awaitable<OpResult<std::optional<core::GameInstall>>> retry_find_game_install(
    async::AsyncEnv env, ContextRef ctx, fs::path steam_dir) {
  // The job's context parameter is unnamed because the lookup needs only the Steam folder, which
  // the lambda owns. A folder without the game gives an empty optional, not a failure.
  return run_site(env, sites::find_game_install, std::move(ctx),
                  [steam_dir = std::move(steam_dir)](const PlatformContext&)
                      -> std::expected<std::optional<core::GameInstall>, std::string> {
                    return platform::find_game_install(steam_dir);
                  });
}

asio::awaitable<OpResult<std::optional<std::string>>> retry_read_game_version(
    async::AsyncEnv env, ContextRef ctx, core::GameInstall install) {
  return run_site(env, sites::read_game_version, std::move(ctx),
                  [install = std::move(install)](const PlatformContext&)
                      -> std::expected<std::optional<std::string>, std::string> {
                    return platform::read_game_version(install);
                  });
}

asio::awaitable<OpResult<bool>> retry_check_steam_api_dll(async::AsyncEnv env, ContextRef ctx,
                                                          core::GameInstall install) {
  // Only the game folder's path goes into the job; the rest of the install record is dropped when
  // this function returns.
  return run_site(env, sites::check_steam_api_dll, std::move(ctx),
                  [game_dir = platform::text_path(install.game_dir)](
                      const PlatformContext&) -> std::expected<bool, std::string> {
                    return platform::steam_api_dll_present(game_dir);
                  });
}

asio::awaitable<OpResult<bool>> retry_check_steam_api_dll(async::AsyncEnv env, ContextRef ctx,
                                                          fs::path steam_dir) {
  // Same row and same check as the overload above, on another folder. The argument's type picks
  // the overload: a GameInstall means the game folder, a bare path the Steam folder.
  return run_site(env, sites::check_steam_api_dll, std::move(ctx),
                  [steam_dir = std::move(steam_dir)](
                      const PlatformContext&) -> std::expected<bool, std::string> {
                    return platform::steam_api_dll_present(steam_dir);
                  });
}

asio::awaitable<OpResult<bool>> retry_check_battleye_files(async::AsyncEnv env, ContextRef ctx,
                                                           core::GameInstall install) {
  return run_site(
      env, sites::check_battleye_files, std::move(ctx),
      [install = std::move(install)](const PlatformContext&) -> std::expected<bool, std::string> {
        auto found = platform::check_battleye_files(install);
        // This tests whether the check succeeded, not the bool inside. A check that ends with
        // false passes here and returns false as a value; only a check that could not be made
        // becomes a failure, its error turned into text because the job's error type is a string.
        if (!found)
          return std::unexpected(found.error().describe());
        return *found;
      });
}

asio::awaitable<OpResult<std::vector<platform::InstalledItem>>> retry_scan_workshop_items(
    async::AsyncEnv env, ContextRef ctx, core::GameInstall install, std::vector<std::string> ids) {
  // The Workshop manifest and content lie in the library that holds the game.
  return run_site(env, sites::scan_workshop_items, std::move(ctx),
                  [library = platform::text_path(install.library_dir),
                   ids = std::move(ids)](const PlatformContext& c)
                      -> std::expected<std::vector<platform::InstalledItem>, std::string> {
                    return platform::scan_workshop_items(c, library, ids);
                  });
}

asio::awaitable<OpResult<core::SteamSignInState>> retry_steam_sign_in_state(async::AsyncEnv env,
                                                                            ContextRef ctx,
                                                                            fs::path steam_dir) {
  return run_site(env, sites::steam_sign_in_state, std::move(ctx),
                  [steam_dir = std::move(steam_dir)](const PlatformContext& c)
                      -> std::expected<core::SteamSignInState, std::string> {
                    return platform::steam_sign_in_state(c, steam_dir);
                  });
}

asio::awaitable<OpResult<std::optional<core::SteamAccount>>> retry_list_steam_accounts(
    async::AsyncEnv env, ContextRef ctx, fs::path steam_dir) {
  // The only read here whose job can fail: a file that exists but does not read gives nothing.
  return run_site(env, sites::list_steam_accounts, std::move(ctx),
                  [steam_dir = std::move(steam_dir)](const PlatformContext& c) {
                    // The lambda names no return type, so the platform call's own result type
                    // becomes the job's and its error goes through unchanged. Writing the inner
                    // optional as the return type would lose the difference between an absent file
                    // and an unreadable one.
                    return platform::list_steam_accounts(c, steam_dir);
                  });
}

asio::awaitable<OpResult<core::ModFilesScan>> retry_scan_mod_files(async::AsyncEnv env,
                                                                   ContextRef ctx,
                                                                   core::GameInstall install,
                                                                   std::string id) {
  return run_site(env, sites::scan_mod_files, std::move(ctx),
                  [library = platform::text_path(install.library_dir), id = std::move(id)](
                      const PlatformContext&) -> std::expected<core::ModFilesScan, std::string> {
                    return platform::scan_mod_files(library, id);
                  });
}

// Runs on a pool thread and reads both places a passport can come from. Each half keeps its own
// error text, so a failed hand-placed read neither stops nor hides the stored one.
PassportPair read_passports_job(async::Mutex& documents_lock, const PlatformContext& ctx,
                                const std::string& server_id, bool has_passport_url) {
  const auto& data_dir = ctx.data_dir();
  // Held until the return, so it covers both reads; released between them, a commit could slip in
  // and the pair would mix two states. The wait for the lock happens inside the job and so uses up
  // the operation's time limit.
  const async::MutexLock lock(documents_lock);
  // Both halves start as a successful read with no document. With has_passport_url true,
  // hand_placed stays that way even if such a file lies on disk, and the caller sees "absent", not
  // an error.
  PassportPair pair{PassportRead(std::nullopt), PassportRead(std::nullopt)};
  // A server the catalog lists with a passport address never takes a hand-placed passport.
  if (!has_passport_url) {
    pair.hand_placed = with_error_text(platform::read_passport_file(data_dir, server_id));
  }
  // Read whatever has_passport_url says; choosing between the two documents is left to the caller.
  pair.stored = with_error_text(platform::read_stored_passport(data_dir, server_id));
  return pair;
}

asio::awaitable<OpResult<PassportPair>> retry_read_passports(async::AsyncEnv env, ContextRef ctx,
                                                             LockRef documents_lock,
                                                             std::string server_id,
                                                             bool has_passport_url) {
  // The job keeps its own LockRef and server id because read_passports_job takes the mutex and the
  // id by reference, and both must last as long as the job runs.
  return run_site(
      env, sites::read_passports, std::move(ctx),
      [documents_lock = std::move(documents_lock), server_id = std::move(server_id),
       has_passport_url](const PlatformContext& c) -> std::expected<PassportPair, std::string> {
        // A pair with an error in either half is still a value to the outer result. Callers must
        // look into both halves; an outer success does not mean that a passport was read.
        return read_passports_job(*documents_lock, c, server_id, has_passport_url);
      });
}

// The co_return makes this a coroutine that finishes without waiting once it is awaited. It gives
// a bare optional and not an OpResult, as there is no job here that could fail or time out.
asio::awaitable<std::optional<std::uint64_t>> retry_fixed_probe_in_readiness(async::AsyncEnv,
                                                                             ContextRef) {
  co_return std::nullopt;
}

}  // namespace kovra::runtime
