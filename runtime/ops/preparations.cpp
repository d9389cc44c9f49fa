#include "runtime/ops/preparations.h"

#include "platform/context/machine_handle.h"
#include "platform/context/steam_handle.h"

namespace kovra::runtime {

using platform::PlatformContext;

asio::awaitable<OpResult<RandomBytes>> retry_fill_random(async::AsyncEnv env, ContextRef ctx) {
  return run_site(env, sites::fill_random, std::move(ctx),
                  [](const PlatformContext& c) -> std::expected<RandomBytes, std::string> {
                    RandomBytes bytes{};
                    auto filled = with_error_text(platform::fill_random(c, bytes));
                    if (!filled) {
                      return std::unexpected(std::move(filled.error()));
                    }
                    return bytes;
                  });
}

asio::awaitable<OpResult<std::shared_ptr<platform::LoopbackListener>>> retry_bind_loopback_listener(
    async::AsyncEnv env, ContextRef ctx) {
  return run_site(env, sites::bind_loopback_listener, std::move(ctx),
                  [](const PlatformContext& c)
                      -> std::expected<std::shared_ptr<platform::LoopbackListener>, std::string> {
                    auto bound = with_error_text(platform::bind_loopback_listener(c));
                    if (!bound) {
                      return std::unexpected(std::move(bound.error()));
                    }
                    return std::make_shared<platform::LoopbackListener>(std::move(*bound));
                  });
}

asio::awaitable<OpResult<std::shared_ptr<platform::WorkshopHelper>>> retry_start_workshop_helper(
    async::AsyncEnv env, ContextRef ctx, std::filesystem::path steam_dir,
    std::vector<std::string> ids) {
  return run_site(env, sites::start_workshop_helper, std::move(ctx),
                  [steam_dir = std::move(steam_dir), ids = std::move(ids)](const PlatformContext& c)
                      -> std::expected<std::shared_ptr<platform::WorkshopHelper>, std::string> {
                    auto started =
                        with_error_text(platform::start_workshop_helper(c, steam_dir, ids));
                    if (!started) {
                      return std::unexpected(std::move(started.error()));
                    }
                    return std::shared_ptr<platform::WorkshopHelper>(std::move(*started));
                  });
}

}  // namespace kovra::runtime
