/*
 * Tests how a downloaded catalog and a fetched passport reach the data folder, and how the record
 * of accepted revisions in state/revisions.json guards both. A download is signed and handed to
 * store_catalog_job, which writes files but leaves the state alone; load_server_list then takes
 * the stored catalog into the state. Passports go through commit_passport_revision_job, called
 * with documents_lock held, and are checked in the files, in the guard on disk and in the state's
 * copy of it. Whatever the first load should see has to be on disk before create().
 */
#include "runtime/coordinator/documents/catalog_commit.h"

#include "core/json/log_form.h"
#include "core/snapshot/errors_json.h"
#include "platform/storage/data_dir.h"
#include "platform/storage/files.h"
#include "platform/storage/stored_records.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/documents/server_list_loading.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/runtime/coordinator/documents/signed_catalog.h"
#include "tests/support/coordinator_fixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using test::CatalogSigner;
using test::CatalogText;
using test::CoordinatorFixture;

// Flattens the three kinds of result into one string, so that a table row can name its expectation
// as text. The last line is reached when the result is neither stored nor unchanged; std::get
// would throw if it held some further alternative.
std::string outcome(const CatalogStoreResult& result) {
  if (const auto* stored = std::get_if<CatalogStored>(&result)) {
    return fmt::format("stored {}", stored->revision);
  }
  if (std::holds_alternative<CatalogUnchanged>(result)) {
    return "unchanged";
  }
  return display_text(std::get<PassportFetchStatus>(result));
}

// The log form of the refusal that an unreadable guard gives, its text quoted as log lines quote it
// (a Windows path's separators escaped).
std::string unavailable_form(const std::string& detail) {
  return core::log_form(core::DocumentError{core::DocumentError::StateUnavailable{detail}});
}

// The revision of the stored catalog, read back through the loader's own reading.
std::string stored_catalog(const CoordinatorFixture& f) {
  // The outer level tells whether the read worked, the inner one whether there was a catalog. A
  // failed read and an absent catalog therefore give different words, and a present one gives its
  // whole body, which the table test compares byte for byte.
  auto stored = read_stored_catalog(f.data_dir());
  if (!stored) {
    return "unreadable";
  }
  return *stored ? (*stored)->body : "none";
}

TEST(CatalogStore, DownloadJudgedAgainstTheStoredCatalogAndTheAcceptedRevision) {
  // One row: what is on disk before creation, what is downloaded, and what must come of it. The
  // download is a function because the signer it needs is made anew for each row, long after the
  // table is built.
  struct Case {
    const char* name;
    std::optional<std::uint64_t> stored;  // revision of a good stored catalog
    std::optional<std::uint64_t> accepted;
    std::function<CatalogText(const CatalogSigner&)> download;
    std::string want;
    bool written;
  };
  const auto plain = [](std::uint64_t revision) {
    return [revision](const CatalogSigner& s) { return s.catalog(revision, {"eu-1"}); };
  };
  // The rows without a stored catalog show the guard working by itself: with 20 accepted and no
  // file, revision 11 is still turned away. With 12 stored and 12 accepted, 11 gives "unchanged"
  // rather than an error, so an older download is no failure here.
  const Case cases[] = {
      {"nothing stored", std::nullopt, std::nullopt, plain(10), "stored 10", true},
      {"newer than stored", 10, 10, plain(11), "stored 11", true},
      {"the stored one", 10, 10, plain(10), "unchanged", false},
      {"older than stored", 12, 12, plain(11), "unchanged", false},
      {"below the accepted revision", std::nullopt, 20, plain(11), "unchanged", false},
      {"newer format", std::nullopt, std::nullopt,
       [](const CatalogSigner& s) {
         auto c = s.catalog(11, {"eu-1"});
         c.schema = 2;
         return c;
       },
       "newer format (schema 2)", false},
      {"newer format but expired", std::nullopt, std::nullopt,
       [](const CatalogSigner& s) {
         auto c = s.catalog(11, {"eu-1"});
         c.schema = 2;
         // Both faults at once, a schema of 2 and an expiry one second in the past. The expected
         // text is the expiry, so an outdated catalog must not be reported as a newer format.
         c.expires_at = CoordinatorFixture::kStartUnix - 1;
         return c;
       },
       "catalog: Expired", false},
      {"expired", std::nullopt, std::nullopt,
       [](const CatalogSigner& s) {
         auto c = s.catalog(11, {"eu-1"});
         // The expiry equals the fixture's start second, which fixes the edge: a catalog is
         // already expired at its expiry time, not one second later.
         c.expires_at = CoordinatorFixture::kStartUnix;
         return c;
       },
       "catalog: Expired", false},
      {"no servers", std::nullopt, std::nullopt,
       [](const CatalogSigner& s) { return s.catalog(11, {}); }, "catalog: Empty", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    CoordinatorFixture f;
    CatalogSigner signer(f);
    // Catalog and guard are laid down before create(), because creation runs the first load and
    // reads the guard then.
    if (k.stored) {
      signer.store(signer.catalog(*k.stored, {"eu-1"}));
    }
    if (k.accepted) {
      // Doubled braces are fmt's escape for single ones. With 20 accepted the file reads
      // {"catalog": 20, "passports": {}}.
      f.write("state/revisions.json",
              fmt::format(R"({{"catalog": {}, "passports": {{}}}})", *k.accepted));
    }
    f.create();
    const std::string before = stored_catalog(f);
    const auto download = signer.sign(k.download(signer));

    EXPECT_EQ(outcome(store_catalog_job(f.coordinator(), f.coordinator().context(), download)),
              k.want);
    // A row that writes must leave exactly the downloaded body; one that does not must leave what
    // was there before, which is "none" when no catalog had been stored.
    EXPECT_EQ(stored_catalog(f), k.written ? download.body : before);
    if (k.written) {
      // The signature has to be replaced together with the body, since the loader refuses a
      // catalog whose signature belongs to other bytes.
      EXPECT_EQ(f.dir.read("data/catalog.json.sig"), *download.sig);
    }
  }
}

TEST(CatalogStore, ForeignSignatureIsRejected) {
  CoordinatorFixture f;
  CatalogSigner signer(f);
  f.create();
  CoordinatorFixture other;
  // The stranger is bound to a second fixture, so its key does not become one that f's coordinator
  // accepts. The catalog it signs is otherwise good, which leaves the signature as the only reason
  // to refuse.
  CatalogSigner stranger(other);
  const auto download = stranger.sign(stranger.catalog(11, {"eu-1"}));
  EXPECT_EQ(outcome(store_catalog_job(f.coordinator(), f.coordinator().context(), download)),
            "catalog: SignatureMismatch");
  EXPECT_FALSE(f.exists("catalog.json"));
}

TEST(CatalogStore, UnreadableStoredCatalogDoesNotKeepAGoodDownloadOut) {
  CoordinatorFixture f;
  CatalogSigner signer(f);
  f.create();
#ifdef _WIN32
  GTEST_SKIP() << "a symbolic link needs a privilege on Windows that a player's launcher lacks";
#endif
  // A link that points at itself cannot be read, yet the write replaces it like any file.
  std::filesystem::create_symlink("catalog.json", f.data_dir() / "catalog.json");
  // Checks the precondition: if the link could be read or counted as absent, the store below would
  // succeed without having met an unreadable catalog.
  ASSERT_FALSE(read_stored_catalog(f.data_dir()));
  const auto download = signer.sign(signer.catalog(11, {"eu-1"}));
  EXPECT_EQ(outcome(store_catalog_job(f.coordinator(), f.coordinator().context(), download)),
            "stored 11");
}

// The advice names what is damaged and what it is: a file where the record's folder belongs, or a
// folder in the record's place, cannot be deleted as a file of the record would be.
TEST(CatalogStore, TheAdviceNamesWhatIsDamaged) {
  struct Row {
    const char* name;
    const char* written;  // relative path and then its text
    const char* damaged;  // relative, "/" between folders
    // The advice is a format string. A "{}" in it takes the path of the damaged entry; the row
    // without one ignores that argument.
    const char* advice;
  };
  const Row rows[] = {
      {"the state folder is a file", "state", "state",
       "{} is a file where a folder belongs: delete that file to start the record anew"},
      {"a folder in the record's place", "state/revisions.json/kept", "state/revisions.json",
       "a folder stands in its place: delete that folder to start the record anew"},
      {"the record does not read", "state/revisions.json", "state/revisions.json",
       "delete that file to start the record anew"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CoordinatorFixture f;
    // The same text makes three kinds of damage, depending on the path: "state" becomes a file,
    // "state/revisions.json/kept" turns the record's own path into a folder, and
    // "state/revisions.json" is a record that does not parse.
    f.write(row.written, "not json");
    f.create();
    const auto detail = f.state([](const CoordinatorState& s) {
      return server_list_area(s).revisions_unavailable.value_or("");
    });
    // make_preferred gives the separators of the platform, as the message shows them; the rows
    // write "/" throughout.
    const std::string damaged =
        platform::path_text(platform::data_file(f.data_dir(), row.damaged).make_preferred());
    // Only the end is compared, because the text before the advice differs with the damage. An
    // empty detail, meaning that the guard was readable, fails here too.
    EXPECT_TRUE(detail.ends_with(fmt::format(fmt::runtime(row.advice), damaged))) << detail;
  }
}

TEST(CatalogStore, UnreadableGuardStoresNothing) {
  CoordinatorFixture f;
  CatalogSigner signer(f);
  f.write("state/revisions.json", "not json");
  f.create();
  const auto detail = f.state([](const CoordinatorState& s) {
    return server_list_area(s).revisions_unavailable.value_or("");
  });
  // A filled detail shows that creation found the guard unreadable. The refusal below must carry
  // this very text, so the reason found at start is what a later download reports.
  ASSERT_FALSE(detail.empty());
  const auto download = signer.sign(signer.catalog(11, {"eu-1"}));
  EXPECT_EQ(outcome(store_catalog_job(f.coordinator(), f.coordinator().context(), download)),
            unavailable_form(detail));
  EXPECT_FALSE(f.exists("catalog.json"));
}

// A damaged record of accepted revisions keeps the stored catalog refused; the problem the player
// sees and the log line name the file and what to do, as well as what the reader found.
TEST(CatalogStore, ADamagedGuardIsNamedWithWhatThePlayerCanDo) {
  CoordinatorFixture f;
  CatalogSigner signer(f);
  signer.store(signer.catalog(40, {"eu-1"}));
  // The text breaks off inside a passport id, as a half-written file would, so the reader fails at
  // a position it can name.
  f.write("state/revisions.json", "{\"catalog\": 40, \"passports\": {\"eu");
  f.create();
  const std::string path = platform::path_text(f.data_dir() / "state" / "revisions.json");
  const auto detail = f.state([](const CoordinatorState& s) {
    return server_list_area(s).revisions_unavailable.value_or("");
  });
  EXPECT_TRUE(detail.starts_with("the record of accepted server lists and passports, " + path +
                                 ", cannot be read ("))
      << detail;
  EXPECT_TRUE(detail.ends_with("); delete that file to start the record anew")) << detail;
  EXPECT_NE(detail.find("line 1 column"), std::string::npos)
      << "the reader's own words: " << detail;

  const auto problem = f.last_snapshot().body.config_error;
  ASSERT_TRUE(problem);
  // The snapshot must hold the guard's detail unchanged inside both wrappers, the document error
  // and the config error. The log line is then built from the same problem.
  EXPECT_EQ(*problem, (core::ConfigError{core::ConfigError::CatalogRejected{
                          core::DocumentError{core::DocumentError::StateUnavailable{detail}}}}));
  EXPECT_TRUE(f.logged("server list problem: " + core::log_form(*problem)));
  EXPECT_NE(core::log_form(*problem).find("delete that file"), std::string::npos);
}

TEST(CatalogStore, FailedWriteIsReportedAsText) {
  CoordinatorFixture f;
  CatalogSigner signer(f);
  f.create();
  // The obstacle stands at the signature's path, not at the catalog's. The check at the end asks
  // that no catalog.json is left either: a body without its signature would be refused as unsigned
  // by the next load.
  f.make_unreadable("catalog.json.sig");
  const auto download = signer.sign(signer.catalog(11, {"eu-1"}));
  const auto result = store_catalog_job(f.coordinator(), f.coordinator().context(), download);
  const auto* status = std::get_if<PassportFetchStatus>(&result);
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(std::holds_alternative<PassportFetchStatus::FetchFailed>(status->value));
  EXPECT_FALSE(f.exists("catalog.json"));
}

TEST(CatalogStore, StoredCatalogIsTakenUpByTheNextLoad) {
  CoordinatorFixture f;
  CatalogSigner signer(f);
  f.create();
  const auto download = signer.sign(signer.catalog(11, {"eu-1", "eu-2"}));
  ASSERT_EQ(outcome(store_catalog_job(f.coordinator(), f.coordinator().context(), download)),
            "stored 11");
  // The job itself leaves the state alone.
  f.state([](const CoordinatorState& s) {
    // Creation found no catalog, so the list is still empty although the file is now on disk.
    // Revision 11 counts as accepted only once the load has committed it.
    EXPECT_TRUE(server_list_area(s).servers.empty());
    EXPECT_EQ(server_list_area(s).revisions.catalog, std::nullopt);
  });
  load_server_list(f.coordinator());
  f.state([](const CoordinatorState& s) {
    EXPECT_EQ(server_list_area(s).servers.size(), 2u);
    EXPECT_EQ(server_list_area(s).revisions.catalog, 11u);
  });
}

// The suite is named after the runtime's PassportCommit: a namespace of its own keeps the two
// apart in a batch of test files compiled together.
namespace passport_commit {

class PassportCommit : public ::testing::Test {
 protected:
  CoordinatorFixture f;
  const platform::SignedFile passport{R"({"schema":1})", "signature"};

  // Runs one commit and gives "ok" or the log form of the error. The job expects its caller to
  // hold documents_lock, so the lock is taken first and kept until the result is there. With store
  // false the revision is committed without writing the passport's files.
  std::string commit(std::string_view id, std::uint64_t revision, bool store) {
    auto& c = f.coordinator();
    async::MutexLock documents(c.documents_lock);
    auto result = commit_passport_revision_job(c, id, revision, store, c.context(), passport);
    return result ? "ok" : core::log_form(result.error());
  }
  // Returns a copy made inside f.state, so the caller can compare it after the access to the state
  // has ended.
  core::Revisions state_revisions() {
    return f.state([](const CoordinatorState& s) { return server_list_area(s).revisions; });
  }
};

TEST_F(PassportCommit, StoresThePassportAndTheRevision) {
  f.write("state/revisions.json", R"({"catalog": 4, "passports": {"eu-2": 9}})");
  f.create();
  EXPECT_EQ(commit("eu-1", 7, true), "ok");
  EXPECT_EQ(f.dir.read("data/state/passports/eu-1.json"), passport.body);
  EXPECT_EQ(f.dir.read("data/state/passports/eu-1.json.sig"), *passport.sig);
  // The commit adds eu-1 and has to carry over the catalog's 4 and eu-2's 9. State and file are
  // compared with the same value, so they cannot drift apart unnoticed.
  const core::Revisions want{.catalog = 4, .passports = {{"eu-1", 7}, {"eu-2", 9}}};
  EXPECT_EQ(state_revisions(), want);
  EXPECT_EQ(platform::read_revisions(f.data_dir()).value(), want);
}

TEST_F(PassportCommit, EqualRevisionIsWrittenAgainAndLowerOneIsARollback) {
  f.write("state/revisions.json", R"({"passports": {"eu-1": 7}})");
  f.create();
  EXPECT_EQ(commit("eu-1", 7, false), "ok");
  // 7 is accepted again after 7, but 6 is not. The refusal comes before any write: this call asks
  // for the passport to be stored, and still no file appears.
  EXPECT_EQ(commit("eu-1", 6, true), "Rollback { accepted: 7, got: 6 }");
  EXPECT_FALSE(f.exists("state/passports/eu-1.json"));
  EXPECT_EQ(state_revisions().passports.at("eu-1"), 7u);
}

TEST_F(PassportCommit, PassportThatCannotBeWrittenCommitsNothing) {
  f.create();
  // The passport comes first in the order of writes. When it fails, neither the guard nor the
  // state may name revision 7, or the guard would vouch for a passport that was never stored.
  f.make_unreadable("state/passports/eu-1.json");
  const auto result = commit("eu-1", 7, true);
  EXPECT_TRUE(result.starts_with("StateUnavailable { detail: ")) << result;
  EXPECT_EQ(state_revisions(), core::Revisions{});
  EXPECT_FALSE(f.exists("state/revisions.json"));
}

TEST_F(PassportCommit, GuardThatCannotBeWrittenLeavesTheStateAsItWas) {
  f.write("state/revisions.json", R"({"passports": {"eu-1": 3}})");
  f.create();
  // The guard must be readable at creation, or the commit would be refused for that reason
  // instead. Only afterwards is it replaced by something that cannot be written over.
  std::filesystem::remove(f.data_dir() / "state/revisions.json");
  f.make_unreadable("state/revisions.json");
  const auto result = commit("eu-1", 7, true);
  EXPECT_TRUE(result.starts_with("StateUnavailable { detail: ")) << result;
  // The passport was written before the guard failed and stays on disk, while the state keeps 3.
  // The state follows only after the guard has been written.
  EXPECT_TRUE(f.exists("state/passports/eu-1.json"));
  EXPECT_EQ(state_revisions().passports.at("eu-1"), 3u);
}

// A guard that could not be read at start is left as it is: a passport commit written over it would
// forget the catalog accepted before, and the next start, without its stored catalog, would take an
// older one that is validly signed.
TEST_F(PassportCommit, UnreadableGuardRefusesTheCommitSoARestartStillRefusesAnOlderCatalog) {
  CatalogSigner signer(f);
  signer.store(signer.catalog(40, {"eu-1"}));
  const std::string damaged = "{\"catalog\": 40";
  f.write("state/revisions.json", damaged);
  f.create();
  const auto detail = f.state([](const CoordinatorState& s) {
    return server_list_area(s).revisions_unavailable.value_or("");
  });
  ASSERT_FALSE(detail.empty());

  EXPECT_EQ(commit("eu-1", 7, true), unavailable_form(detail));
  // The listing shows that no passport folder was made, so the refusal comes before the passport's
  // own files.
  EXPECT_EQ(f.dir.list("data/state"), std::vector<std::string>{"revisions.json"});
  EXPECT_EQ(f.dir.read("data/state/revisions.json"), damaged);
  EXPECT_EQ(state_revisions(), core::Revisions{});

  CoordinatorFixture next;
  // The signer was bound to f, so its key has to be given to the second fixture by hand; otherwise
  // the signature would be the reason for the refusal.
  next.config.document_keys = {signer.key()};
  std::filesystem::create_directories(next.data_dir());
  // Only the state folder moves over, which plays a restart that has lost its stored catalog. Had
  // the commit replaced the guard by one with eu-1 alone, the 40 would be gone and revision 11
  // would be stored below.
  std::filesystem::copy(f.data_dir() / "state", next.data_dir() / "state",
                        std::filesystem::copy_options::recursive);
  next.create();
  const auto older = signer.sign(signer.catalog(11, {"eu-1"}));
  const auto judged =
      outcome(store_catalog_job(next.coordinator(), next.coordinator().context(), older));
  // Only the beginning is compared, since the detail names the path in the second fixture's
  // folder.
  EXPECT_TRUE(judged.starts_with("StateUnavailable { detail: ")) << judged;
  EXPECT_FALSE(next.exists("catalog.json"));
}

}  // namespace passport_commit

}  // namespace
}  // namespace kovra::runtime
