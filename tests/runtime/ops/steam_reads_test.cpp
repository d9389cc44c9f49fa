/*
 * Runs each read operation on a test runtime and checks its answer for present, absent, broken and
 * slow input. Most tests put files under the fixture's directory or set its fake process list,
 * then call finish, which carries the coroutine through one round of pool jobs and hands back its
 * result. Across the operations, a thing that is not there gives a successful result with no
 * value, while a read that went wrong gives an error. The lock and timeout tests step the runtime
 * by hand, since they look at an operation that is still waiting.
 */
#include "runtime/ops/steam_reads.h"

#include "platform/storage/files.h"
#include "runtime/coordinator/coordinator_ops.h"
#include "runtime/ops/diagnostics_facts.h"
#include "tests/runtime/ops/ops_fixture.h"
#include "tests/support/code_points.h"

#include <gtest/gtest.h>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;

// The first drain lets the coroutine run until it waits for its jobs, run_all does the jobs, and
// the second drain resumes it with their answers. There is only one such round, so an operation
// that submits another job after the first answer would still be pending here.
template <class T>
T finish(test::OpsFixture& fx, asio::awaitable<T> op) {
  auto r = fx.rt.start(std::move(op));
  fx.rt.drain();
  fx.rt.pool.run_all();
  fx.rt.drain();
  EXPECT_TRUE(r->done());
  return std::move(*r->value);
}

class PassportPairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hand-placed copy gets no signature file, so its expected signature is nullopt; the
    // stored copy under data/state has both parts.
    fx.dir.write("data/passports/eu-1.json", "hand");
    fx.dir.write("data/state/passports/eu-1.json", "stored");
    fx.dir.write("data/state/passports/eu-1.json.sig", "sig");
  }
  test::OpsFixture fx;
};

TEST_F(PassportPairTest, ServerWithoutPassportAddressReadsBoth) {
  const auto pair = finish(fx, retry_read_passports(fx.coordinator(), "eu-1", false));
  ASSERT_TRUE(pair.has_value());
  EXPECT_EQ(pair->hand_placed, PassportRead(platform::SignedFile{"hand", std::nullopt}));
  EXPECT_EQ(pair->stored, PassportRead(platform::SignedFile{"stored", "sig"}));
}

TEST_F(PassportPairTest, ServerWithPassportAddressIgnoresTheHandPlacedFile) {
  // The hand-placed file is on disk here too, so the empty side comes from the flag and not from a
  // missing file.
  const auto pair = finish(fx, retry_read_passports(fx.coordinator(), "eu-1", true));
  ASSERT_TRUE(pair.has_value());
  EXPECT_EQ(pair->hand_placed, PassportRead(std::nullopt));
  EXPECT_EQ(pair->stored, PassportRead(platform::SignedFile{"stored", "sig"}));
}

TEST_F(PassportPairTest, IdThatIsNoFileNameOpensNothing) {
  // An id that would climb out of the passport folder still gives a pair, with both sides empty:
  // it counts as having no copies, not as a failed read.
  const auto pair = finish(fx, retry_read_passports(fx.coordinator(), "../eu-1", false));
  ASSERT_TRUE(pair.has_value());
  EXPECT_EQ(pair->hand_placed, PassportRead(std::nullopt));
  EXPECT_EQ(pair->stored, PassportRead(std::nullopt));
}

TEST_F(PassportPairTest, WaitsWhileTheDocumentsLockIsHeld) {
  auto coordinator = fx.coordinator();
  auto r = fx.rt.start(retry_read_passports(coordinator, "eu-1", false));
  fx.rt.drain();
  coordinator->documents_lock.lock();
  // The job needs its own thread: this one holds the lock, so running the pool here would block
  // forever. The check below holds whether or not the thread has reached the lock yet. Unlock has
  // to come before join, or join would wait for a job that waits for the lock.
  std::thread job([&] { fx.rt.pool.run_all(); });
  // The job cannot finish its reads while a server-list load would hold the lock.
  fx.rt.drain();
  EXPECT_FALSE(r->done());
  coordinator->documents_lock.unlock();
  job.join();
  fx.rt.drain();
  EXPECT_TRUE(r->done());
}

// The map count is never known: the probe answers at once, spending no job on the pool.
TEST(MapCountProbe, NoValueAndNoJob) {
  test::OpsFixture fx;
  EXPECT_EQ(finish(fx, retry_fixed_probe_in_readiness(fx.rt.env(), fx.ctx)), std::nullopt);
  EXPECT_EQ(fx.rt.pool.submitted(), 0u);
}

TEST(SteamAccounts, UnparsableLoginFileFailsNotNone) {
  test::OpsFixture fx;
  fx.dir.write("steam/config/loginusers.vdf", "\"users\" {");
  const auto unparsable =
      finish(fx, retry_list_steam_accounts(fx.rt.env(), fx.ctx, fx.dir / "steam"));
  ASSERT_FALSE(unparsable.has_value());
  EXPECT_EQ(unparsable.error().kind, FailureKind::Failed);
  // A folder that does not exist is a success without an account, unlike the file above whose
  // brace is never closed.
  EXPECT_EQ(finish(fx, retry_list_steam_accounts(fx.rt.env(), fx.ctx, fx.dir / "no-steam")),
            OpResult<std::optional<core::SteamAccount>>(std::in_place));
}

// The install names its library as UTF-8 text; the jobs read the folder that text names.
TEST(WorkshopReads, LibraryNamedInAnotherScriptIsScanned) {
  test::OpsFixture fx;
  // The folder name mixes a Latin letter with an umlaut and a Chinese character, so a detour
  // through a Western single-byte encoding would lose part of it and the scan would find nothing.
  const std::filesystem::path library =
      fx.dir.path() / platform::text_path(test::chars(U"J\u00FCrgen \u4E2D"));
  const std::filesystem::path content = library / "steamapps/workshop/content/221100/1559212036";
  test::write_file(content / "addons" / "a.pbo", "x");
  test::write_file(content / "meta.cpp", "name = \"CF\";");
  core::GameInstall install;
  install.library_dir = platform::path_text(library);

  const auto items =
      finish(fx, retry_scan_workshop_items(fx.rt.env(), fx.ctx, install, {"1559212036"}));
  ASSERT_TRUE(items.has_value());
  ASSERT_EQ(items->size(), 1u);
  EXPECT_EQ((*items)[0].content, content);
  EXPECT_TRUE((*items)[0].installed);
  EXPECT_EQ((*items)[0].name, "CF");

  const auto files = finish(fx, retry_scan_mod_files(fx.rt.env(), fx.ctx, install, "1559212036"));
  ASSERT_TRUE(files.has_value());
  EXPECT_TRUE(files->present);
  // The list holds the bare name without "addons/", and meta.cpp beside that folder is not in it.
  EXPECT_EQ(files->files, std::vector<std::string>{"a.pbo"});
}

TEST(ProcessList, EmptyListIsNoneNotAnEmptyList) {
  test::OpsFixture fx;
  fx.os.processes->images = std::vector<std::string>{};
  EXPECT_EQ(finish(fx, retry_list_running_processes_in_readiness(fx.rt.env(), fx.ctx)),
            OpResult<ProcessNames>(std::in_place));
}

TEST(DiagnosticsFacts, HiddenWordsArePasswordsThenTheKey) {
  // The middle server has no password and adds no word; the others keep their list order and the
  // key comes last.
  std::vector<core::Server> servers(3);
  servers[0].password = "first";
  servers[2].password = "second";
  EXPECT_EQ(collect_hidden_words(servers, std::string("key")),
            (std::vector<std::string>{"first", "second", "key"}));
  EXPECT_TRUE(collect_hidden_words({core::Server{}}, std::nullopt).empty());
}

TEST(DiagnosticsFacts, WithoutSteamTheSteamAndGameRowsStop) {
  test::OpsFixture fx;
  fx.os.processes->images = std::nullopt;  // the listing fails
  const FactRows rows = gather_fact_rows(*fx.ctx);
  // Stops the test before the fixed indexes below could run past the end.
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0].first, "log");
  EXPECT_EQ(rows[1], (std::pair<std::string, std::string>{"steam running", "unknown"}));
  EXPECT_EQ(rows[2], (std::pair<std::string, std::string>{"dayz running", "unknown"}));
  EXPECT_EQ(rows[3], (std::pair<std::string, std::string>{"steam", "not found"}));
  // The "not found" row ends this part, so rows that need a Steam folder may not appear at any
  // position.
  for (const auto& row : rows) {
    EXPECT_NE(row.first, "steam login");
    EXPECT_NE(row.first, "dayz");
  }
}

TEST(DiagnosticsFacts, GatheringPastTenSecondsTimesOut) {
  test::OpsFixture fx;
  auto r = fx.rt.start(retry_gather_diagnostics(fx.rt.env(), fx.ctx, DiagnosticsHanded{}));
  // The test never runs the pool itself, so the deadline ends the gathering, and it already counts
  // at exactly ten seconds.
  fx.rt.advance(10s);
  ASSERT_TRUE(r->done());
  EXPECT_EQ(*r->value, OpResult<std::string>(std::unexpect, OpFailure::timed_out()));
}

}  // namespace
}  // namespace kovra::runtime
