#include "runtime/ops/document_jobs.h"

#include <algorithm>

namespace kovra::runtime {

bool server_unchanged(const std::vector<core::Server>& servers, const PassportCommit& commit) {
  return std::any_of(servers.begin(), servers.end(), [&](const core::Server& server) {
    return server.id == commit.server_id && server.passport_key &&
           *server.passport_key == commit.passport_key &&
           server.min_passport_revision == commit.min_passport_revision &&
           server.passport_url == commit.passport_url;
  });
}

asio::awaitable<OpResult<std::expected<void, core::DocumentError>>> retry_commit_selected_passport(
    std::shared_ptr<Coordinator> coordinator, PassportCommit commit) {
  auto job = [coordinator](const PassportCommit& c, const platform::PlatformContext& ctx) {
    return commit_passport_revision_job(*coordinator, c.server_id, c.revision, c.store, ctx,
                                        c.document);
  };
  return retry_commit_selected_passport(std::move(coordinator), std::move(commit), std::move(job));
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
