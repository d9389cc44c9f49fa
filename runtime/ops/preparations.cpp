#include "runtime/ops/preparations.h"

#include "platform/context/machine_handle.h"
#include "platform/context/steam_handle.h"

namespace kovra::runtime {

using platform::PlatformContext;

asio::awaitable<OpResult<std::expected<RandomBytes, std::string>>> retry_fill_random(
    async::AsyncEnv env, ContextRef ctx) {
  using Value = std::expected<RandomBytes, std::string>;
  return run_site(env, sites::fill_random, std::move(ctx),
                  [](const PlatformContext& c) -> std::expected<Value, std::string> {
                    RandomBytes bytes{};
                    auto filled = platform::fill_random(c, bytes);
                    if (!filled) {
                      return Value(std::unexpect, filled.error().describe());
                    }
                    return Value(bytes);
                  });
}

asio::awaitable<OpResult<std::expected<std::shared_ptr<platform::LoopbackListener>, std::string>>>
retry_bind_loopback_listener(async::AsyncEnv env, ContextRef ctx) {
  using Value = std::expected<std::shared_ptr<platform::LoopbackListener>, std::string>;
  return run_site(env, sites::bind_loopback_listener, std::move(ctx),
                  [](const PlatformContext& c) -> std::expected<Value, std::string> {
                    auto bound = platform::bind_loopback_listener(c);
                    if (!bound) {
                      return Value(std::unexpect, bound.error().describe());
                    }
                    return Value(std::make_shared<platform::LoopbackListener>(std::move(*bound)));
                  });
}

asio::awaitable<OpResult<std::expected<std::shared_ptr<platform::WorkshopHelper>, std::string>>>
retry_start_workshop_helper(async::AsyncEnv env, ContextRef ctx, std::filesystem::path steam_dir,
                            std::vector<std::string> ids) {
  using Value = std::expected<std::shared_ptr<platform::WorkshopHelper>, std::string>;
  return run_site(env, sites::start_workshop_helper, std::move(ctx),
                  [steam_dir = std::move(steam_dir), ids = std::move(ids)](
                      const PlatformContext& c) -> std::expected<Value, std::string> {
                    auto started = platform::start_workshop_helper(c, steam_dir, ids);
                    if (!started) {
                      return Value(std::unexpect, started.error().describe());
                    }
                    return Value(std::shared_ptr<platform::WorkshopHelper>(std::move(*started)));
                  });
}

}  // namespace kovra::runtime
