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

}  // namespace kovra::runtime
