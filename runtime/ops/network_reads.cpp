#include "runtime/ops/network_reads.h"

#include "platform/context/steam_handle.h"
#include "runtime/ops/http_request.h"

#include <fmt/format.h>

#include <variant>

namespace kovra::runtime {

using platform::PlatformContext;

asio::awaitable<std::expected<OptionalDocument, std::string>> http_get_attempt(
    ContextRef ctx, std::string url, std::uint64_t limit, CancelSignal cancel,
    bool public_address_only) {
  using Result = std::expected<OptionalDocument, std::string>;
  const auto& client = ctx->http();
  if (!client) {
    co_return Result(std::unexpect, client.error());
  }
  platform::HttpRequest request{std::move(url), false, std::nullopt, std::nullopt, limit};
  request.public_address_only = public_address_only;
  auto pending = http_request(*client, std::move(request), std::move(cancel));
  platform::HttpOutcome outcome = co_await std::move(pending);
  if (auto* failed = std::get_if<platform::HttpFailed>(&outcome)) {
    // The client's own time-out reads as the operation's, whatever its cause.
    if (failed->error && failed->error->kind == platform::HttpErrorKind::Timeout) {
      co_return Result(std::unexpect, std::string(kTimedOutText));
    }
    co_return Result(std::unexpect, std::move(failed->text));
  }
  if (std::holds_alternative<platform::HttpCancelled>(outcome)) {
    co_return Result(std::unexpect, std::string(kCancelledText));
  }
  auto& answer = std::get<platform::HttpAnswer>(outcome);
  if (answer.status == 404) {
    co_return Result(std::nullopt);
  }
  if (answer.status < 200 || answer.status > 299) {
    co_return Result(std::unexpect, fmt::format("HTTP {}", answer.status));
  }
  // The client refuses a body over the limit, announced or not; this is the last guard.
  if (answer.body.size() > limit) {
    co_return Result(std::unexpect, fmt::format("larger than {} bytes", limit));
  }
  co_return Result(std::move(answer.body));
}

asio::awaitable<RetryOutcome<OptionalDocument, std::string>> http_get_optional(
    async::AsyncEnv env, ContextRef ctx, CancelSignal cancel, std::string url, std::uint64_t limit,
    bool public_address_only) {
  auto attempt = [ctx = std::move(ctx), url = std::move(url), limit, cancel, public_address_only] {
    return http_get_attempt(ctx, url, limit, cancel, public_address_only);
  };
  return retry_with_policy(env.clock, *sites::http_get_optional.policy, std::move(cancel),
                           std::move(attempt));
}

asio::awaitable<RetryOutcome<platform::WorkshopDetailsMap, std::string>>
retry_fetch_workshop_details(async::AsyncEnv env, ContextRef ctx, CancelSignal cancel,
                             std::vector<std::string> ids) {
  return run_site_until_cancelled(
      env, sites::fetch_workshop_details, std::move(cancel), std::move(ctx),
      [ids = std::move(ids)](
          const PlatformContext& c) -> std::expected<platform::WorkshopDetailsMap, std::string> {
        auto details = platform::fetch_workshop_details(c, ids);
        if (!details) {
          return std::unexpected("no answer");
        }
        return std::move(*details);
      });
}

asio::awaitable<RetryOutcome<platform::ServerModList, std::string>> retry_query_server_rules(
    async::AsyncEnv env, ContextRef ctx, CancelSignal cancel, std::string host,
    std::uint16_t port) {
  return run_site_until_cancelled(
      env, sites::query_server_rules, std::move(cancel), std::move(ctx),
      [host = std::move(host), port](const PlatformContext&) {
        return with_error_text(platform::query_server_rules(host, port));
      });
}

asio::awaitable<RetryOutcome<platform::A2sInfo, std::string>> retry_query_server_info(
    async::AsyncEnv env, ContextRef ctx, CancelSignal cancel, std::string host,
    std::uint16_t port) {
  return run_site_until_cancelled(env, sites::query_server_info, std::move(cancel), std::move(ctx),
                                  [host = std::move(host), port](const PlatformContext&) {
                                    return with_error_text(platform::query_server_info(host, port));
                                  });
}

}  // namespace kovra::runtime
