#include "runtime/live_servers/live_server_query.h"

#include "runtime/ops/network_reads.h"

#include <utility>

namespace kovra::runtime {

asio::awaitable<std::optional<LiveServerAnswer>> query_live_server(
    async::AsyncEnv env, ContextRef ctx, CancelSignal cancel,
    std::shared_ptr<async::CountingSemaphore> limiter, core::Server entry, std::string host) {
  auto waiting = limiter->acquire();
  std::optional<async::CountingSemaphore::Permit> permit = co_await std::move(waiting);
  if (!permit) {
    co_return std::nullopt;
  }
  const std::uint16_t port = entry.query_port;
  auto query =
      retry_query_server_info(env, std::move(ctx), std::move(cancel), std::move(host), port);
  RetryOutcome<platform::A2sInfo, std::string> outcome = co_await std::move(query);
  permit->release();
  LiveServerAnswer answer{std::move(entry), std::nullopt};
  if (outcome.is_ok()) {
    answer.info = std::move(outcome.value());
  }
  co_return answer;
}

}  // namespace kovra::runtime
