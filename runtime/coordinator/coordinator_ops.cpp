#include "runtime/coordinator/coordinator_ops.h"

#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/coordinator/state/status_records.h"

#include <utility>

namespace kovra::runtime {

namespace {

// One of the coordinator's file locks, keeping the coordinator alive while it is held.
LockRef lock_of(const std::shared_ptr<Coordinator>& coordinator, async::Mutex& lock) {
  return {coordinator, &lock};
}

}  // namespace

asio::awaitable<OpResult<Done>> retry_clear_launch_journal(std::shared_ptr<Coordinator> coordinator,
                                                           std::uint64_t started_unix) {
  auto lock = lock_of(coordinator, coordinator->launch_journal_lock);
  return retry_clear_launch_journal(coordinator->env, coordinator->platform, std::move(lock),
                                    started_unix);
}

asio::awaitable<OpResult<Done>> retry_write_launch_journal(std::shared_ptr<Coordinator> coordinator,
                                                           core::LaunchIntent intent) {
  auto lock = lock_of(coordinator, coordinator->launch_journal_lock);
  return retry_write_launch_journal(coordinator->env, coordinator->platform, std::move(lock),
                                    std::move(intent));
}

void log_journal_failure(const Coordinator& coordinator, const CallSite& site,
                         const OpResult<Done>& done) {
  log_journal_failure(coordinator.context(), site, done);
}

asio::awaitable<OpResult<Done>> retry_write_news_read_state(
    std::shared_ptr<Coordinator> coordinator) {
  auto lock = lock_of(coordinator, coordinator->read_marks_lock);
  ReadMarksCopy marks = [coordinator] {
    return coordinator->with_state(
        [](const CoordinatorState& state) { return community_area(state).news.read_marks; });
  };
  return retry_write_news_read_state(coordinator->env, coordinator->platform, std::move(lock),
                                     std::move(marks));
}

asio::awaitable<OpResult<PassportPair>> retry_read_passports(
    std::shared_ptr<Coordinator> coordinator, std::string server_id, bool has_passport_url) {
  auto lock = lock_of(coordinator, coordinator->documents_lock);
  return retry_read_passports(coordinator->env, coordinator->platform, std::move(lock),
                              std::move(server_id), has_passport_url);
}

LaunchCheck launch_check_of(std::shared_ptr<Coordinator> coordinator) {
  return [coordinator = std::move(coordinator)](const GameStartRequest& request) {
    return coordinator->with_state([&](const CoordinatorState& state) {
      // The server list changed, or a newer passport of the server was accepted meanwhile.
      return server_list_area(state).server_list_generation == request.generation &&
             !lookup_server_status(state, request.server_id, request.passport);
    });
  };
}

asio::awaitable<RetryOutcome<bool, GameStartError>> retry_start_game(
    std::shared_ptr<Coordinator> coordinator, GameStartRequest request) {
  const auto env = coordinator->env;
  auto ctx = coordinator->platform;
  return retry_start_game(env, std::move(ctx), std::move(request),
                          launch_check_of(std::move(coordinator)));
}

asio::awaitable<std::expected<void, core::DocumentError>> retry_commit_selected_passport(
    std::shared_ptr<Coordinator> coordinator, PassportCommit commit) {
  auto lock = lock_of(coordinator, coordinator->documents_lock);
  ServerListLook unchanged = [coordinator](const PassportCommit& c) {
    return coordinator->with_state([&](const CoordinatorState& state) {
      return server_unchanged(server_list_area(state).servers, c);
    });
  };
  auto job = [coordinator](const PassportCommit& c, const platform::PlatformContext& ctx) {
    return commit_passport_revision_job(*coordinator, c.server_id, c.revision, c.store, ctx,
                                        c.document);
  };
  return retry_commit_selected_passport(coordinator->env, coordinator->platform, std::move(lock),
                                        std::move(unchanged), std::move(commit), std::move(job));
}

asio::awaitable<OpResult<CatalogStoreResult>> retry_store_catalog(
    std::shared_ptr<Coordinator> coordinator, platform::SignedFile download) {
  const auto env = coordinator->env;
  auto ctx = coordinator->platform;
  // The job owns the downloaded bytes and its reference to the coordinator until it ends.
  auto job = [coordinator = std::move(coordinator),
              download = std::move(download)](const platform::PlatformContext& c) {
    return store_catalog_job(*coordinator, c, download);
  };
  return retry_store_catalog(env, std::move(ctx), std::move(job));
}

}  // namespace kovra::runtime
