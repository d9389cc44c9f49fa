/*
 * Checks that an evaluated passport is stored only while the server it was evaluated for still
 * stands unchanged in the coordinator's list. A server as first seen is turned into a commit, an
 * edited copy of it becomes the whole list, and the commit then runs on the manual pool. Both the
 * returned result and the file on disk are compared, so a refusal that wrote anyway would fail
 * too.
 */
#include "runtime/ops/document_jobs.h"

#include "runtime/coordinator/coordinator_ops.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/runtime/ops/ops_fixture.h"

#include <gtest/gtest.h>

namespace kovra::runtime {
namespace {

using Committed = std::optional<std::expected<void, core::DocumentError>>;

core::Server listed_server() {
  core::Server server;
  server.id = "eu-1";
  server.name = "EU 1";
  server.host = "203.0.113.5";
  server.port = 2302;
  server.passport_key = "key-a";
  server.min_passport_revision = 3;
  return server;
}

// Carries over the server's fields as they were when the evaluation began; a missing key becomes
// an empty string. Revision 7 is above the minimum of 3 and also above the 4 that minimum_changed
// sets, so that case is refused for the change itself and not for a document that is too old.
PassportCommit commit_of(const core::Server& server) {
  PassportCommit commit;
  commit.server_id = server.id;
  commit.passport_key = server.passport_key.value_or("");
  commit.passport_url = server.passport_url;
  commit.min_passport_revision = server.min_passport_revision;
  commit.revision = 7;
  commit.store = true;
  commit.document = {"{\"revision\":7}", "sig"};
  return commit;
}

struct CommitCase {
  const char* name;
  void (*edit)(core::Server&);  // what the user changed in the list after the evaluation began
  bool committed;
};

class PassportCommitTest : public testing::TestWithParam<CommitCase> {};

TEST_P(PassportCommitTest, CommitsOnlyForTheUnchangedServer) {
  const CommitCase& c = GetParam();
  test::OpsFixture fx;
  auto coordinator = fx.coordinator();
  const core::Server seen = listed_server();
  core::Server now = seen;
  c.edit(now);
  coordinator->with_state(
      [&](CoordinatorState& state) { server_list_area(state).servers = {now}; });

  // The commit is built from the old copy while the state holds the edited one. The pool runs
  // between two drains: the first lets the operation queue its work, the second brings the result
  // back.
  auto r = fx.rt.start(retry_commit_selected_passport(coordinator, commit_of(seen)));
  fx.rt.drain();
  fx.rt.pool.run_all();
  fx.rt.drain();
  ASSERT_TRUE(r->done());
  const bool written = std::filesystem::exists(fx.dir / "data/state/passports/eu-1.json");
  if (c.committed) {
    EXPECT_TRUE(r->value->has_value());
    EXPECT_TRUE(written);
  } else {
    EXPECT_EQ(*r->value, (std::expected<void, core::DocumentError>(
                             std::unexpect,
                             core::DocumentError::StateUnavailable{"the server list changed"})));
    EXPECT_FALSE(written);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PassportCommitTest,
    testing::Values(
        CommitCase{"unchanged_without_address", [](core::Server&) {}, true},
        CommitCase{"key_changed", [](core::Server& s) { s.passport_key = "key-b"; }, false},
        CommitCase{"key_removed", [](core::Server& s) { s.passport_key.reset(); }, false},
        CommitCase{"minimum_changed", [](core::Server& s) { s.min_passport_revision = 4; }, false},
        CommitCase{"address_appeared",
                   [](core::Server& s) { s.passport_url = "https://example.com/p"; }, false},
        CommitCase{"server_gone", [](core::Server& s) { s.id = "eu-2"; }, false}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace kovra::runtime
