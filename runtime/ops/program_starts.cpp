#include "runtime/ops/program_starts.h"

namespace kovra::runtime {

namespace fs = std::filesystem;
using platform::PlatformContext;

namespace {

// The ten single-platform-call sites differ only in the call; the policy is the side effects'.
template <class Call>
asio::awaitable<ActionOutcome> run_action(async::AsyncEnv env, ContextRef ctx, Call call) {
  return run_blocking_action(env, std::move(ctx),
                             [call = std::move(call)](const PlatformContext& c) mutable {
                               return with_error_text(call(c));
                             });
}

asio::awaitable<std::expected<bool, GameStartError>> start_game_attempt(async::BlockingPool& pool,
                                                                        ContextRef ctx,
                                                                        GameStartRequest request,
                                                                        LaunchCheck check) {
  auto job = [ctx = std::move(ctx), request = std::move(request),
              check = std::move(check)]() mutable { return start_game_job(*ctx, request, check); };
  auto result = co_await async::run_job(pool, std::move(job));
  if (!result) {
    // Ended abnormally or dropped: the pool's text, never an antivirus refusal.
    co_return std::unexpected(GameStartError{false, std::move(result.error())});
  }
  co_return std::move(*result);
}

}  // namespace

std::string display_text(const GameStartError& error) {
  return error.antivirus ? "antivirus: " + error.text : error.text;
}

std::expected<bool, GameStartError> start_game_job(const PlatformContext& ctx,
                                                   const GameStartRequest& request,
                                                   LaunchCheck& check) {
  if (!check(request)) {
    return false;
  }
  const platform::GameStartOutcome outcome = platform::start_game(ctx, request.launch);
  if (const auto* blocked =
          std::get_if<platform::GameStartOutcome::AntivirusBlocked>(&outcome.value)) {
    return std::unexpected(GameStartError{true, blocked->text});
  }
  if (const auto* failed = std::get_if<platform::GameStartOutcome::Failed>(&outcome.value)) {
    return std::unexpected(GameStartError{false, failed->text});
  }
  return true;
}

asio::awaitable<RetryOutcome<bool, GameStartError>> retry_start_game(async::AsyncEnv env,
                                                                     ContextRef ctx,
                                                                     GameStartRequest request,
                                                                     LaunchCheck check) {
  // Single shot: the one attempt takes the request and the check.
  auto attempt = [&pool = env.pool, ctx = std::move(ctx),
                  once = std::optional<std::pair<GameStartRequest, LaunchCheck>>(
                      std::in_place, std::move(request), std::move(check))]() mutable {
    auto [req, chk] = std::move(*std::exchange(once, std::nullopt));
    return start_game_attempt(pool, ctx, std::move(req), std::move(chk));
  };
  return retry_with_policy(env.clock, *sites::start_game.policy, async::new_cancel_signal(),
                           std::move(attempt));
}

asio::awaitable<ActionOutcome> retry_shutdown_steam(async::AsyncEnv env, ContextRef ctx,
                                                    fs::path steam_dir) {
  return run_action(env, std::move(ctx),
                    [steam_dir = std::move(steam_dir)](const PlatformContext& c) {
                      return platform::shutdown_steam(c, steam_dir);
                    });
}

asio::awaitable<ActionOutcome> retry_open_config_in_notepad(async::AsyncEnv env, ContextRef ctx) {
  return run_action(env, std::move(ctx), [](const PlatformContext& c) {
    return platform::open_servers_file_in_notepad(c);
  });
}

namespace {

asio::awaitable<ActionOutcome> start_steam(async::AsyncEnv env, ContextRef ctx,
                                           fs::path steam_dir) {
  return run_action(env, std::move(ctx),
                    [steam_dir = std::move(steam_dir)](const PlatformContext& c) {
                      return platform::start_steam_process(c, steam_dir);
                    });
}

asio::awaitable<ActionOutcome> open_https(async::AsyncEnv env, ContextRef ctx, std::string address,
                                          std::chrono::milliseconds wait) {
  return run_action(env, std::move(ctx),
                    [address = std::move(address), wait](const PlatformContext& c) {
                      return platform::open_https_url(c, address, wait);
                    });
}

}  // namespace

asio::awaitable<ActionOutcome> retry_start_steam_in_start_steam(async::AsyncEnv env, ContextRef ctx,
                                                                fs::path steam_dir) {
  return start_steam(env, std::move(ctx), std::move(steam_dir));
}

asio::awaitable<ActionOutcome> retry_start_steam_in_redownload_mod(async::AsyncEnv env,
                                                                   ContextRef ctx,
                                                                   fs::path steam_dir) {
  return start_steam(env, std::move(ctx), std::move(steam_dir));
}

asio::awaitable<ActionOutcome> retry_start_steam_in_restart_steam(async::AsyncEnv env,
                                                                  ContextRef ctx,
                                                                  fs::path steam_dir) {
  return start_steam(env, std::move(ctx), std::move(steam_dir));
}

asio::awaitable<ActionOutcome> retry_open_link_in_open_community(async::AsyncEnv env,
                                                                 ContextRef ctx,
                                                                 std::string app_link,
                                                                 std::string fallback) {
  return run_action(
      env, std::move(ctx),
      [app_link = std::move(app_link), fallback = std::move(fallback)](const PlatformContext& c) {
        return platform::open_link(c, app_link, fallback);
      });
}

asio::awaitable<ActionOutcome> retry_open_steam_url(async::AsyncEnv env, ContextRef ctx,
                                                    fs::path steam_dir, std::string address) {
  return run_action(
      env, std::move(ctx),
      [steam_dir = std::move(steam_dir), address = std::move(address)](const PlatformContext& c) {
        return platform::run_steam_with_arguments(c, steam_dir, address);
      });
}

asio::awaitable<ActionOutcome> retry_open_log_in_notepad(async::AsyncEnv env, ContextRef ctx) {
  return run_action(env, std::move(ctx), [](const PlatformContext& c) {
    return platform::open_file_in_notepad(c, c.log_file_path());
  });
}

asio::awaitable<ActionOutcome> retry_open_https_url_in_open_news(async::AsyncEnv env,
                                                                 ContextRef ctx,
                                                                 std::string address) {
  return open_https(env, std::move(ctx), std::move(address), platform::kHandlerAnswerWait);
}

asio::awaitable<ActionOutcome> retry_open_https_url_in_sign_in(async::AsyncEnv env, ContextRef ctx,
                                                               std::string address) {
  // The sign-in stops waiting for the handler's answer long before this (it shows the address by
  // hand then), but a failure the handler still reports while the job may answer is told.
  const auto watched = std::chrono::duration_cast<std::chrono::milliseconds>(
      sites::open_https_url_in_sign_in.policy->timeout);
  return open_https(env, std::move(ctx), std::move(address), watched);
}

}  // namespace kovra::runtime
