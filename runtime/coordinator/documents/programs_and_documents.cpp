#include "runtime/coordinator/documents/programs_and_documents.h"

#include "platform/steam/steam_client.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/documents/server_list_loading.h"
#include "runtime/ops/steam_reads.h"

#include <fmt/format.h>

namespace kovra::runtime {

asio::awaitable<std::expected<bool, core::Problem>> list_running_programs(async::AsyncEnv env,
                                                                          ContextRef ctx) {
  auto pending = retry_list_running_processes_in_running_programs(env, std::move(ctx));
  const OpResult<ProcessNames> names = co_await std::move(pending);
  // The platform gives no list rather than an empty one; an empty one still means no answer.
  if (!names || !*names || (*names)->empty()) {
    co_return std::unexpected(
        core::action_failed_from_str(core::Action::UpdateLauncher, kRunningProgramsUnknownText));
  }
  const auto& list = **names;
  co_return platform::is_game_process(list) || platform::is_battleye_launcher_process(list);
}

std::expected<OptionalDocument, std::string> document_result(
    RetryOutcome<OptionalDocument, std::string> outcome) {
  auto result = to_result(std::move(outcome));
  if (!result) {
    return std::unexpected(std::move(result.error().text));
  }
  return std::move(*result);
}

namespace {

asio::awaitable<std::expected<OptionalDocument, std::string>> fetch_owned_document(
    async::AsyncEnv env, ContextRef ctx, CancelSignal cancel, std::string url, std::uint64_t limit,
    bool public_address_only) {
  auto pending = http_get_optional(env, std::move(ctx), std::move(cancel), std::move(url), limit,
                                   public_address_only);
  auto outcome = co_await std::move(pending);
  co_return document_result(std::move(outcome));
}

}  // namespace

asio::awaitable<std::expected<OptionalDocument, std::string>> fetch_document(
    async::AsyncEnv env, ContextRef ctx, CancelSignal cancel, std::string_view address,
    std::uint64_t limit, bool public_address_only) {
  // Not a coroutine itself: the address is copied now, before the caller's text may go.
  return fetch_owned_document(env, std::move(ctx), std::move(cancel), std::string(address), limit,
                              public_address_only);
}

asio::awaitable<std::expected<OptionalDocument, std::string>> fetch_document(
    const Coordinator& coordinator, std::string_view address, std::uint64_t limit,
    bool public_address_only) {
  return fetch_document(coordinator.env, coordinator.platform, coordinator.cancel, address, limit,
                        public_address_only);
}

void reload_server_list_job(std::shared_ptr<Coordinator> coordinator) {
  load_server_list(*coordinator);
  coordinator.reset();
}

asio::awaitable<void> await_blocking_job(std::shared_ptr<Coordinator> coordinator) {
  auto& pool = coordinator->pool();
  const auto platform = coordinator->platform;
  auto job = [coordinator = std::move(coordinator)]() mutable {
    reload_server_list_job(std::move(coordinator));
  };
  // Built before the co_await: g++ 12 mishandles temporaries inside a co_await expression.
  auto running = async::run_job(pool, std::move(job));
  auto ended = co_await std::move(running);
  // The state stays as it was; a wait given up is the run's own end, not a failed load.
  if (!ended && ended.error() != async::kJobAbandonedText) {
    platform->log_line(fmt::format("server list not reloaded: {}", ended.error()));
  }
}

}  // namespace kovra::runtime
