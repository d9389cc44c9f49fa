#pragma once

// Starts and openings for the player: the game, Steam, Steam's shut-down, steam:// addresses, the
// community's chat link, web addresses and the launcher's own files in the text editor. Each runs
// exactly once under the side-effect policy; whatever happens after the limit (the program may
// still appear) is not undone.

#include "core/snapshot/readiness.h"
#include "platform/context/steam_handle.h"
#include "runtime/ops/call_site_run.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>

namespace kovra::runtime {

// Ok with no value; Failed with the platform's text; TimedOut; Cancelled.
using ActionOutcome = RetryOutcome<std::monostate, std::string>;

// The game start of a prepared launch. It carries the whole plan the start needs (the game
// folder, the arguments and the mods' folders), and what the launch was prepared for, so that the
// job can see at the last moment whether it still holds.
struct GameStartRequest {
  platform::GameLaunch launch;
  std::string server_id;
  core::PassportState passport;
  std::uint64_t generation = 0;
};

// Why the game's process was not created.
struct GameStartError {
  bool antivirus = false;
  std::string text;
  bool operator==(const GameStartError&) const = default;
};

// The text, after "antivirus: " when the system refused the file as infected.
[[nodiscard]] std::string display_text(const GameStartError& error);

// Run on the pool thread just before the start (it may take its holder's state lock): true while
// the launch still holds.
using LaunchCheck = std::move_only_function<bool(const GameStartRequest&)>;

// The job: checks the launch, then starts the game; false when the launch no longer held and
// nothing was started.
[[nodiscard]] std::expected<bool, GameStartError> start_game_job(
    const platform::PlatformContext& ctx, const GameStartRequest& request, LaunchCheck& check);

[[nodiscard]] asio::awaitable<RetryOutcome<bool, GameStartError>> retry_start_game(
    async::AsyncEnv env, ContextRef ctx, GameStartRequest request, LaunchCheck check);

[[nodiscard]] asio::awaitable<ActionOutcome> retry_shutdown_steam(async::AsyncEnv env,
                                                                  ContextRef ctx,
                                                                  std::filesystem::path steam_dir);
[[nodiscard]] asio::awaitable<ActionOutcome> retry_open_config_in_notepad(async::AsyncEnv env,
                                                                          ContextRef ctx);
[[nodiscard]] asio::awaitable<ActionOutcome> retry_start_steam_in_start_steam(
    async::AsyncEnv env, ContextRef ctx, std::filesystem::path steam_dir);
[[nodiscard]] asio::awaitable<ActionOutcome> retry_start_steam_in_redownload_mod(
    async::AsyncEnv env, ContextRef ctx, std::filesystem::path steam_dir);
[[nodiscard]] asio::awaitable<ActionOutcome> retry_start_steam_in_restart_steam(
    async::AsyncEnv env, ContextRef ctx, std::filesystem::path steam_dir);
[[nodiscard]] asio::awaitable<ActionOutcome> retry_open_link_in_open_community(
    async::AsyncEnv env, ContextRef ctx, std::string app_link, std::string fallback);
[[nodiscard]] asio::awaitable<ActionOutcome> retry_open_steam_url(async::AsyncEnv env,
                                                                  ContextRef ctx,
                                                                  std::filesystem::path steam_dir,
                                                                  std::string address);
[[nodiscard]] asio::awaitable<ActionOutcome> retry_open_log_in_notepad(async::AsyncEnv env,
                                                                       ContextRef ctx);
[[nodiscard]] asio::awaitable<ActionOutcome> retry_open_https_url_in_open_news(async::AsyncEnv env,
                                                                               ContextRef ctx,
                                                                               std::string address);
[[nodiscard]] asio::awaitable<ActionOutcome> retry_open_https_url_in_sign_in(async::AsyncEnv env,
                                                                             ContextRef ctx,
                                                                             std::string address);

}  // namespace kovra::runtime
