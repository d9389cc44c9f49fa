/*
 * Tests how the loader turns the signed catalog, the built-in list and the player's servers.json
 * into the one server list in the state. Files are written, create() runs the first load, and
 * later changes are picked up by calling load_server_list again. A load judges the catalog by
 * signature, expiry, format and accepted revision, commits its revision to state/revisions.json,
 * lays the player's entries over it, then prunes what belonged to changed servers and wakes the
 * loops concerned. The tests read the result from the state, the snapshot, the log lines and the
 * guard file, and use server_list_generation to tell a real change from a repeated run.
 */
#include "runtime/coordinator/documents/server_list_loading.h"

#include "core/json/log_form.h"
#include "core/records/settings.h"
#include "core/snapshot/errors_json.h"
#include "platform/base/error.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/documents/catalog_commit.h"
#include "runtime/coordinator/selection/instance_documents.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/runtime/coordinator/documents/signed_catalog.h"
#include "tests/runtime/coordinator/log_filter.h"
#include "tests/support/coordinator_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

// What reading a folder that stands in place of the catalog tells: here the open succeeds and the
// read fails; Windows refuses the open itself (ERROR_ACCESS_DENIED), in its own words.
#ifdef _WIN32
const std::string kCatalogFolderReadText = platform::PlatformError::from_system_code(5).text;
#else
const std::string kCatalogFolderReadText = "Is a directory (os error 21)";
#endif

using test::CatalogSigner;
using test::CatalogText;
using test::CoordinatorFixture;

// Keeps the order of the list, so comparisons with its result check the order of the servers as
// well.
std::vector<std::string> ids(const std::vector<core::Server>& servers) {
  std::vector<std::string> out;
  for (const auto& s : servers) {
    out.push_back(s.id);
  }
  return out;
}

std::string problem_text(const CoordinatorState& s) {
  return server_list_area(s).config_error ? core::log_form(*server_list_area(s).config_error)
                                          : "none";
}

std::string user_server(std::string_view id, std::string_view extra = "") {
  return fmt::format(R"({{"id":"{}","name":"Mine {}","host":"10.0.0.{}","port":2402{}}})", id, id,
                     id.size(), extra);
}

// Both arguments go into the JSON unescaped, so a caller that wants a quote in the profile name
// has to escape it. An empty profile leaves the field out altogether.
std::string servers_file(const std::vector<std::string>& entries, std::string_view profile = "") {
  const std::string name =
      profile.empty() ? std::string() : fmt::format(R"("profile_name":"{}",)", profile);
  return fmt::format(R"({{{}"servers":[{}]}})", name, fmt::join(entries, ","));
}

// Lines a run of the loader writes (everything but creation's own).
std::vector<std::string> loader_lines(const CoordinatorFixture& f) {
  return test::lines_starting_with(f, {"servers:", "server list", "catalog:"});
}

TEST(ServerListLoading, AcceptedCatalogBecomesTheListAndItsRevisionIsCommitted) {
  CoordinatorFixture f;
  CatalogSigner signer(f);
  auto catalog = signer.catalog(12, {"eu-1", "eu-2"});
  // The extra text is placed among the catalog's fields as raw JSON, hence the comma at its start.
  catalog.extra =
      fmt::format(R"(,"showcase_key":"{}","min_launcher_version":"0.2.0")", signer.key());
  signer.store(catalog);
  f.create();

  f.state([&](const CoordinatorState& s) {
    EXPECT_EQ(ids(server_list_area(s).servers), (std::vector<std::string>{"eu-1", "eu-2"}));
    EXPECT_EQ(problem_text(s), "none");
    EXPECT_FALSE(server_list_area(s).catalog_problem);
    EXPECT_EQ(server_list_area(s).revisions.catalog, 12u);
    EXPECT_EQ(server_list_area(s).catalog_showcase_key, signer.key());
    EXPECT_EQ(server_list_area(s).min_launcher_version, "0.2.0");
    EXPECT_EQ(server_list_area(s).server_list_generation, 2u);  // the version rule and the list
  });
  // The exact text fixes the layout the guard is written in, indented and ending in a newline. The
  // next test depends on it to notice a rewrite.
  EXPECT_EQ(f.dir.read("data/state/revisions.json"),
            "{\n  \"catalog\": 12,\n  \"passports\": {}\n}\n");
  EXPECT_EQ(loader_lines(f), (std::vector<std::string>{"catalog: launcher 0.2.0 or newer required",
                                                       "servers: eu-1, eu-2"}));
  EXPECT_EQ(f.last_snapshot().body.launcher.required, "0.2.0");
}

TEST(ServerListLoading, ARunOverUnchangedFilesChangesNothing) {
  CoordinatorFixture f;
  CatalogSigner signer(f);
  signer.store(signer.catalog(12, {"eu-1"}));
  f.create();
  const auto before_lines = f.log_lines();
  const auto generation =
      f.state([](const CoordinatorState& s) { return server_list_area(s).server_list_generation; });
  // The guard is written once: bytes of our own in its place must stay.
  f.write("state/revisions.json", R"({"catalog":12,"passports":{}})");

  load_server_list(f.coordinator());

  EXPECT_EQ(f.log_lines(), before_lines);
  EXPECT_EQ(
      f.state([](const CoordinatorState& s) { return server_list_area(s).server_list_generation; }),
      generation);
  // The same values in a layout that differs from the loader's own. Had the second run committed
  // 12 again, the file would have come back indented.
  EXPECT_EQ(f.dir.read("data/state/revisions.json"), R"({"catalog":12,"passports":{}})");
  // An unchanged list has nothing new for the background loops, so a wake here would only cause
  // needless requests.
  EXPECT_FALSE(f.coordinator().wake_weather.pending());
  EXPECT_FALSE(f.coordinator().wake_news.pending());
}

// A load keeps the check of the catalog's bytes and the merged list for the next; whatever changes
// between two loads shows in the second.
TEST(ServerListLoading, ALoadAfterAnotherSeesEveryChange) {
  struct Case {
    const char* name;
    // Runs between the two loads, so each row tells one thing that a result kept from the first
    // load must not hide.
    std::function<void(CoordinatorFixture&, const CatalogSigner&)> change;
    std::vector<std::string> ids;
    std::string problem;
  };
  const Case cases[] = {
      {"nothing", [](CoordinatorFixture&, const CatalogSigner&) {}, {"eu-1", "mine"}, "none"},
      {"the catalog replaced by one of the same size",
       [](CoordinatorFixture&, const CatalogSigner& s) { s.store(s.catalog(12, {"eu-2"})); },
       {"eu-2", "mine"},
       "none"},
      {"the signature alone replaced",
       [](CoordinatorFixture& f, const CatalogSigner& s) {
         // A valid signature by the right key, but made over the eu-2 catalog. The body on disk is
         // unchanged, so a check remembered by the body alone would wrongly pass it.
         f.write("catalog.json.sig", s.sign(s.catalog(12, {"eu-2"})).sig.value());
       },
       {},
       "CatalogRejected { error: SignatureMismatch }"},
      {"the catalog expired meanwhile",
       [](CoordinatorFixture& f, const CatalogSigner&) {
         // No file changes here, only the wall clock. The expiry has to be judged on each load,
         // even if the signature check is kept.
         f.rt.wall.set_unix_seconds(CoordinatorFixture::kStartUnix + 3600);
       },
       {},
       "CatalogRejected { error: Expired }"},
      {"a higher revision accepted meanwhile",
       [](CoordinatorFixture& f, const CatalogSigner&) {
         // The accepted revision changes in the state alone, without touching the guard file. The
         // load must compare 12 with the state's 13.
         f.state([](CoordinatorState& st) { server_list_area(st).revisions.catalog = 13; });
       },
       {},
       "CatalogRejected { error: Rollback { accepted: 13, got: 12 } }"},
      {"the player's file changed",
       [](CoordinatorFixture& f, const CatalogSigner&) {
         f.write("servers.json", servers_file({user_server("ours")}));
       },
       {"eu-1", "ours"},
       "none"},
      {"the player's file given a bad key",
       [](CoordinatorFixture& f, const CatalogSigner&) {
         // One bad entry in the player's file empties the whole list: eu-1 from the good catalog
         // is not offered either.
         f.write("servers.json",
                 servers_file({user_server("mine", R"(,"passport_key":"not a key")")}));
       },
       {},
       "BadKey { id: \"mine\" }"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    CoordinatorFixture f;
    CatalogSigner signer(f);
    signer.store(signer.catalog(12, {"eu-1"}));
    f.write("servers.json", servers_file({user_server("mine")}));
    f.create();
    // Makes sure that the first load really produced the merged list; otherwise the second would
    // have no earlier result to confuse with the new one.
    ASSERT_EQ(ids(f.state([](const CoordinatorState& s) { return server_list_area(s).servers; })),
              (std::vector<std::string>{"eu-1", "mine"}));

    k.change(f, signer);
    load_server_list(f.coordinator());

    f.state([&](const CoordinatorState& s) {
      EXPECT_EQ(ids(server_list_area(s).servers), k.ids);
      EXPECT_EQ(problem_text(s), k.problem);
    });
  }
}

TEST(ServerListLoading, RefusedOrUnreadableCatalogLeavesNoListAtAll) {
  struct Case {
    const char* name;
    std::function<void(CoordinatorFixture&, const CatalogSigner&)> setup;
    // The inner document error only; the checks below wrap it in "CatalogRejected" for the config
    // error and compare it bare for catalog_problem.
    std::string problem;
  };
  const Case cases[] = {
      {"expired",
       [](CoordinatorFixture&, const CatalogSigner& s) {
         auto c = s.catalog(12, {"eu-1"});
         c.expires_at = CoordinatorFixture::kStartUnix;
         s.store(c);
       },
       "Expired"},
      {"rolled back",
       [](CoordinatorFixture& f, const CatalogSigner& s) {
         f.write("state/revisions.json", R"({"catalog": 20, "passports": {}})");
         s.store(s.catalog(12, {"eu-1"}));
       },
       "Rollback { accepted: 20, got: 12 }"},
      {"newer format",
       [](CoordinatorFixture&, const CatalogSigner& s) {
         auto c = s.catalog(12, {"eu-1"});
         c.schema = 2;
         s.store(c);
       },
       "UnknownSchema { schema: 2 }"},
      {"signed by another key",
       [](CoordinatorFixture& f, const CatalogSigner& s) {
         // A second signer on the same fixture, signing a catalog that is good apart from its key.
         // The last line of this setup then names the first signer's key as the only accepted one,
         // whatever keys were set before.
         CatalogSigner other(f);
         other.store(s.catalog(12, {"eu-1"}));
         f.config.document_keys = {s.key()};
       },
       "SignatureMismatch"},
      {"signature missing",
       [](CoordinatorFixture& f, const CatalogSigner& s) {
         // The body is written without a catalog.json.sig beside it, which is reported as unsigned
         // and not as a mismatch.
         f.write("catalog.json", s.catalog(12, {"eu-1"}).json());
       },
       "Unsigned"},
      {"unreadable",
       [](CoordinatorFixture& f, const CatalogSigner&) { f.make_unreadable("catalog.json"); },
       "Unreadable { detail: \"" + kCatalogFolderReadText + "\" }"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    CoordinatorFixture f;
    CatalogSigner signer(f);
    k.setup(f, signer);
    // The player's own servers are not offered beside a catalog that is there but refused.
    f.write("servers.json", servers_file({user_server("mine")}, "Player"));
    // Taken before creation, so the later comparison shows that a refused catalog does not touch
    // the guard. In the rolled back row the 20 has to survive, not sink to 12.
    const std::string revisions_before = f.dir.read("data/state/revisions.json");
    f.create();

    f.state([&](const CoordinatorState& s) {
      EXPECT_TRUE(server_list_area(s).servers.empty());
      EXPECT_EQ(problem_text(s), "CatalogRejected { error: " + k.problem + " }");
      ASSERT_TRUE(server_list_area(s).catalog_problem);
      EXPECT_EQ(core::log_form(*server_list_area(s).catalog_problem), k.problem);
      // The player's file names a profile, yet the name is not taken: with a refused catalog that
      // file has no effect on the state.
      EXPECT_FALSE(server_list_area(s).servers_file_profile_name);
      EXPECT_FALSE(server_list_area(s).min_launcher_version);
    });
    EXPECT_EQ(f.dir.read("data/state/revisions.json"), revisions_before);
    // A single line, so the refusal is not followed by one about an empty list.
    EXPECT_EQ(loader_lines(f), (std::vector<std::string>{"server list problem: CatalogRejected { "
                                                         "error: " +
                                                         k.problem + " }"}));
    // The snapshot must carry the same error as the state, because that is what the interface gets
    // to see.
    EXPECT_EQ(f.last_snapshot().body.catalog_problem, f.state([](const CoordinatorState& s) {
      return server_list_area(s).catalog_problem;
    }));
  }
}

// A guard that could not be read at start is unknown, not empty: committing over it would let
// an older catalog pass at the next start.
TEST(ServerListLoading, UnreadableGuardRefusesTheCatalogAndIsNotReplaced) {
  CoordinatorFixture f;
  CatalogSigner signer(f);
  auto catalog = signer.catalog(12, {"eu-1"});
  catalog.extra = R"(,"min_launcher_version":"0.2.0")";
  signer.store(catalog);
  // The 40 can be read by eye, but the JSON breaks off. The loader must not salvage part of a
  // damaged record, so the state's accepted revision stays empty below.
  f.write("state/revisions.json", R"({"catalog": 40, "passp)");
  f.create();

  f.state([](const CoordinatorState& s) {
    ASSERT_TRUE(server_list_area(s).revisions_unavailable);
    EXPECT_TRUE(server_list_area(s).servers.empty());
    const core::DocumentError expected =
        core::DocumentError::StateUnavailable{*server_list_area(s).revisions_unavailable};
    // The same refusal is kept twice: bare as the catalog's problem, and wrapped as the config
    // error of the whole list.
    EXPECT_EQ(server_list_area(s).catalog_problem, expected);
    EXPECT_EQ(server_list_area(s).config_error,
              core::ConfigError{core::ConfigError::CatalogRejected{expected}});
    // The catalog asks for launcher 0.2.0, but a refused catalog may not set rules either,
    // although its signature is good.
    EXPECT_FALSE(server_list_area(s).min_launcher_version);
    EXPECT_FALSE(server_list_area(s).catalog_showcase_key);
    EXPECT_EQ(server_list_area(s).revisions.catalog, std::nullopt);
  });
  EXPECT_EQ(f.dir.read("data/state/revisions.json"), R"({"catalog": 40, "passp)");
  // Only the damaged file is in the folder, so no copy or temporary file was left beside it.
  EXPECT_EQ(f.dir.list("data/state"), (std::vector<std::string>{"revisions.json"}));
}

TEST(ServerListLoading, GuardThatCannotBeWrittenRefusesTheCatalog) {
  CoordinatorFixture f;
  CatalogSigner signer(f);
  signer.store(signer.catalog(12, {"eu-1"}));
  // The guard already says 12, the revision of the stored catalog, so the first load succeeds and
  // the refusal below can only come from the later write.
  f.write("state/revisions.json", R"({"catalog": 12, "passports": {}})");
  f.create();
  f.state([](const CoordinatorState& s) {
    EXPECT_EQ(ids(server_list_area(s).servers), std::vector<std::string>{"eu-1"});
  });

  // Revision 13 is above the accepted 12, which forces a write of the guard. With 12 again the
  // load would have no need to write, and the obstacle would go unnoticed.
  signer.store(signer.catalog(13, {"eu-1", "eu-2"}));
  std::filesystem::remove(f.data_dir() / "state/revisions.json");
  f.make_unreadable("state/revisions.json");
  load_server_list(f.coordinator());

  f.state([](const CoordinatorState& s) {
    // The list from the first load is not kept: a catalog whose revision cannot be recorded is
    // refused like any other, and that empties the list.
    EXPECT_TRUE(server_list_area(s).servers.empty());
    ASSERT_TRUE(server_list_area(s).catalog_problem);
    EXPECT_TRUE(std::holds_alternative<core::DocumentError::StateUnavailable>(
        server_list_area(s).catalog_problem->value));
    // The state stays at 12. Moving it to 13 without the file would let the two disagree until the
    // next start.
    EXPECT_EQ(server_list_area(s).revisions.catalog, 12u);
  });
}

TEST(ServerListLoading, HigherRevisionAcceptedMeanwhileIsARollback) {
  CoordinatorFixture f;
  CatalogSigner signer(f);
  f.create();
  signer.store(signer.catalog(12, {"eu-1"}));
  // Another run committed 30 after this one had judged the catalog against nothing.
  RevisionsCopy judged_against;
  f.state([](CoordinatorState& s) { server_list_area(s).revisions.catalog = 30; });
  // commit_catalog_revision is called with documents_lock held, as the passport commit is; the
  // lock lasts to the end of the test.
  async::MutexLock documents(f.coordinator().documents_lock);
  // The copy given here is empty, as it was when the catalog was judged, so that judgement alone
  // would let 12 pass. The commit has to look at the state again, where it finds 30.
  const auto committed = commit_catalog_revision(f.coordinator(), judged_against, 12);
  ASSERT_FALSE(committed);
  EXPECT_EQ(committed.error(), (core::DocumentError{core::DocumentError::Rollback{30, 12}}));
  EXPECT_FALSE(f.exists("state/revisions.json"));
}

TEST(ServerListLoading, BuiltInListWithoutCatalogAndThePlayersFileLaidOver) {
  CoordinatorFixture f;
  CatalogSigner signer(f);
  // The built-in list is a bare JSON array of servers, with no signature and no revision.
  f.config.builtin_servers = fmt::format("[{}, {}]", test::catalog_server("eu-1", signer.key()),
                                         test::catalog_server("eu-2", signer.key()));
  f.write("servers.json",
          servers_file({user_server("eu-2", R"(,"password":"pw")"), user_server("mine")},
                       "  Player  "));
  f.create();

  f.state([](const CoordinatorState& s) {
    // An entry of the player's with a known id takes the place of the built-in one, so eu-2 stays
    // second. An unknown id, "mine", is added at the end.
    EXPECT_EQ(ids(server_list_area(s).servers), (std::vector<std::string>{"eu-1", "eu-2", "mine"}));
    EXPECT_EQ(server_list_area(s).servers[1].host, "10.0.0.4");
    EXPECT_EQ(server_list_area(s).servers[1].password, "pw");
    EXPECT_TRUE(server_list_area(s).servers[1].passport_key);
    // The file holds the name with two spaces on each side; they are trimmed.
    EXPECT_EQ(server_list_area(s).servers_file_profile_name, "Player");
    EXPECT_FALSE(server_list_area(s).catalog_problem);
    EXPECT_EQ(server_list_area(s).revisions.catalog, std::nullopt);
  });
  // A built-in list has no revision to accept, so no guard is created for it.
  EXPECT_FALSE(f.exists("state/revisions.json"));
}

TEST(ServerListLoading, PlayersEntryKeepsTheCatalogsPassportAndShowcase) {
  CoordinatorFixture f;
  CatalogSigner signer(f);
  auto catalog = signer.catalog(12, {"eu-1"});
  // The catalog gives eu-2 a passport address, a showcase key and a minimum passport revision of
  // 5. The player's entry below sets its own password and a minimum of 3, so the merge has to
  // settle both sides field by field.
  catalog.servers.push_back(test::catalog_server(
      "eu-2", signer.key(), "",
      fmt::format(R"(,"passport_url":"https://cdn.example.net/eu-2/pointer.json",)"
                  R"("showcase_key":"{}","min_passport_revision":5)",
                  signer.key())));
  signer.store(catalog);
  f.write("servers.json",
          servers_file({user_server("eu-2", R"(,"password":"pw","min_passport_revision":3)")}));
  f.create();

  f.state([&](const CoordinatorState& s) {
    ASSERT_EQ(ids(server_list_area(s).servers), (std::vector<std::string>{"eu-1", "eu-2"}));
    const auto& merged = server_list_area(s).servers[1];
    // Host, port and password are the player's, since these say how to connect. The passport
    // address and both keys stay the catalog's.
    EXPECT_EQ(merged.host, "10.0.0.4");
    EXPECT_EQ(merged.port, 2402);
    EXPECT_EQ(merged.password, "pw");
    EXPECT_EQ(merged.passport_url, "https://cdn.example.net/eu-2/pointer.json");
    EXPECT_EQ(merged.passport_key, signer.key());
    EXPECT_EQ(merged.showcase_key, signer.key());
    // The catalog's 5 stands against the player's 3: an entry of the player's own cannot lower the
    // minimum.
    EXPECT_EQ(merged.min_passport_revision, 5u);
  });
}

TEST(ServerListLoading, PlayersFileVariants) {
  struct Case {
    const char* name;
    std::optional<std::string> file;  // none: no "servers.json"
    std::string problem;
    std::vector<std::string> ids;
    std::optional<std::string> profile;
  };
  // 33 characters are too many for a profile name. The row that uses it expects the name to be
  // dropped while the servers of the same file are still taken.
  const std::string long_name(33, 'n');
  // The error positions can be counted: {"servers": takes 11 characters and the space is the 12th,
  // so the "[" after which the text ends and the wrong 3 both stand at column 13. In the last row
  // the C++ text gives \" in the file, which JSON reads as a quote inside the name.
  const Case cases[] = {
      {"absent", std::nullopt, "none", {"eu-1"}, std::nullopt},
      {"empty list", servers_file({}, "Player"), "none", {"eu-1"}, "Player"},
      {"not JSON",
       R"({"servers": [)",
       "Invalid { file: \"servers.json\", detail: \"unexpected "
       "end at line 1 column 13\" }",
       {},
       std::nullopt},
      {"wrong field",
       R"({"servers": 3})",
       "Invalid { file: \"servers.json\", detail: \"wrong field or value at line 1 column 13\" }",
       {},
       std::nullopt},
      {"bad id keeps the name",
       servers_file({user_server("my server")}, "Player"),
       "BadId { id: \"my server\" }",
       {},
       "Player"},
      {"bad port",
       servers_file({R"({"id":"x","name":"X","host":"10.0.0.1","port":0})"}),
       "BadPort { id: \"x\" }",
       {},
       std::nullopt},
      {"name too long",
       servers_file({user_server("mine")}, long_name),
       "none",
       {"eu-1", "mine"},
       std::nullopt},
      {"name with a quote",
       servers_file({user_server("mine")}, "Pla\\\"yer"),
       "none",
       {"eu-1", "mine"},
       std::nullopt},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    CoordinatorFixture f;
    CatalogSigner signer(f);
    signer.store(signer.catalog(12, {"eu-1"}));
    if (k.file) {
      f.write("servers.json", *k.file);
    }
    f.create();
    f.state([&](const CoordinatorState& s) {
      EXPECT_EQ(problem_text(s), k.problem);
      EXPECT_EQ(ids(server_list_area(s).servers), k.ids);
      // The name is judged apart from the servers. A bad id empties the list but keeps "Player",
      // while a bad name is left out and the list stays.
      EXPECT_EQ(server_list_area(s).servers_file_profile_name, k.profile);
      EXPECT_FALSE(server_list_area(s).catalog_problem);
      // The catalog itself was good: its revision is committed whatever the player's file says.
      EXPECT_EQ(server_list_area(s).revisions.catalog, 12u);
    });
  }
}

TEST(ServerListLoading, NoServersIsLoggedOnceAndItsEndOnce) {
  CoordinatorFixture f;
  f.create();
  // The second load over the same empty folder; creation ran the first. Both find no servers, but
  // only one line may result.
  load_server_list(f.coordinator());
  f.state([](const CoordinatorState& s) {
    EXPECT_EQ(problem_text(s), "NoServers");
    EXPECT_TRUE(server_list_area(s).servers.empty());
    // Going from an empty list to an empty list is no change, so the generation has not moved from
    // 0.
    EXPECT_EQ(server_list_area(s).server_list_generation, 0u);
  });
  EXPECT_EQ(loader_lines(f), std::vector<std::string>{"server list problem: NoServers"});

  f.write("servers.json", servers_file({user_server("mine")}));
  load_server_list(f.coordinator());
  // The repeated load checks that the end of the problem is logged once too, and that the
  // unchanged list raises the generation no further than 1.
  load_server_list(f.coordinator());
  EXPECT_EQ(loader_lines(f), (std::vector<std::string>{"server list problem: NoServers",
                                                       "server list fixed", "servers: mine"}));
  EXPECT_EQ(
      f.state([](const CoordinatorState& s) { return server_list_area(s).server_list_generation; }),
      1u);
}

TEST(ServerListLoading, ChangedServerIsPrunedAndTheOthersKept) {
  CoordinatorFixture f;
  CatalogSigner signer(f);
  auto catalog = signer.catalog(12, {"eu-1", "eu-2"});
  signer.store(catalog);
  f.write("settings.json", R"({"server_id": "eu-2"})");
  f.create();

  const auto url = std::string("https://cdn.example.net/p.json");
  f.state([&](CoordinatorState& s) {
    // The values can be empty, because the pruning is judged by which ids remain. "gone" was never
    // in the list and is there to show that stray entries are removed as well.
    server_list_area(s).live_servers["eu-1"] = std::nullopt;
    server_list_area(s).live_servers["eu-2"] = std::nullopt;
    server_list_area(s).live_servers["gone"] = std::nullopt;
    server_list_area(s).passport_statuses["eu-1"] =
        PassportStatusEntry{};  // the entry has no passport URL
    // Readiness belongs to the server chosen in the settings, eu-2. It should last exactly as long
    // as that server's entry does not change.
    evaluation_area(s).readiness =
        new_readiness_record("eu-2", core::ReadinessState::Ready, core::Problem{});
  });
  const auto generation =
      f.state([](const CoordinatorState& s) { return server_list_area(s).server_list_generation; });

  // eu-1 moves: the selected eu-2 is untouched.
  catalog.revision = 13;
  // Same id, new host. To the loader this is a changed server, so what is known of the old address
  // no longer applies.
  catalog.servers[0] = test::catalog_server("eu-1", signer.key(), "moved.example.net");
  signer.store(catalog);
  load_server_list(f.coordinator());
  f.state([&](const CoordinatorState& s) {
    EXPECT_EQ(server_list_area(s).server_list_generation, generation + 1);
    EXPECT_EQ(server_list_area(s).servers[0].host, "moved.example.net");
    // Of three entries one is left: eu-1 has moved, "gone" is not in the list, and eu-2 is
    // unchanged.
    EXPECT_EQ(server_list_area(s).live_servers.size(), 1u);
    EXPECT_TRUE(server_list_area(s).live_servers.contains("eu-2"));
    EXPECT_TRUE(server_list_area(s).passport_statuses.empty());
    EXPECT_TRUE(evaluation_area(s).readiness);
    EXPECT_EQ(server_list_area(s).revisions.catalog, 13u);
  });
  EXPECT_EQ(loader_lines(f).back(), "servers: eu-1, eu-2");

  // Now the selected one moves.
  catalog.revision = 14;
  catalog.servers[1] = test::catalog_server("eu-2", signer.key(), "moved.example.net");
  signer.store(catalog);
  load_server_list(f.coordinator());
  f.state([&](const CoordinatorState& s) {
    EXPECT_EQ(server_list_area(s).server_list_generation, generation + 2);
    // Now eu-2 itself has moved, so the last live entry goes, and with it the readiness that had
    // been worked out for the old address.
    EXPECT_TRUE(server_list_area(s).live_servers.empty());
    EXPECT_FALSE(evaluation_area(s).readiness);
  });
}

TEST(ServerListLoading, PassportEntriesStayOnlyWithTheirPassportIdentity) {
  CoordinatorFixture f;
  CatalogSigner signer(f);
  // All three servers share one address, so differences in what is kept cannot come from it.
  const std::string url = "https://cdn.example.net/eu/pointer.json";
  auto catalog = signer.catalog(12, {});
  for (std::string id : {"eu-1", "eu-2", "eu-3"}) {
    catalog.servers.push_back(test::catalog_server(
        id, signer.key(), "",
        fmt::format(R"(,"passport_url":"{}","min_passport_revision":2)", url)));
  }
  signer.store(catalog);
  f.create();
  f.state([&](CoordinatorState& s) {
    for (std::string id : {"eu-1", "eu-2", "eu-3"}) {
      // The entry records the address, key and minimum revision it was made for, here the same
      // values as in the catalog. These three are what the next load compares.
      server_list_area(s).passport_statuses[id] =
          new_passport_status_entry(url, signer.key(), 2, {});
    }
  });

  // eu-1 raises its minimum, eu-2 only its host, eu-3 leaves.
  catalog.revision = 13;
  // Only the minimum rises, from 2 to 3. That alone makes the old entry worthless, since its
  // passport was judged against the lower one.
  catalog.servers[0] =
      test::catalog_server("eu-1", signer.key(), "",
                           fmt::format(R"(,"passport_url":"{}","min_passport_revision":3)", url));
  // The host changes but address, key and minimum do not. A live entry would be dropped for this,
  // whereas the passport entry stays.
  catalog.servers[1] =
      test::catalog_server("eu-2", signer.key(), "moved.example.net",
                           fmt::format(R"(,"passport_url":"{}","min_passport_revision":2)", url));
  catalog.servers.pop_back();
  signer.store(catalog);
  load_server_list(f.coordinator());

  f.state([](const CoordinatorState& s) {
    std::vector<std::string> kept;
    for (const auto& [id, entry] : server_list_area(s).passport_statuses) {
      kept.push_back(id);
    }
    EXPECT_EQ(kept, std::vector<std::string>{"eu-2"});
  });
}

TEST(ServerListLoading, ChosenServerVanishingClearsReadinessButKeepsTheChoice) {
  CoordinatorFixture f;
  // The choice is written before creation, so the state starts with "b" selected although "a"
  // comes first in the list.
  f.write("settings.json", R"({"server_id": "b"})");
  f.write("servers.json", servers_file({user_server("a"), user_server("b")}));
  f.create();
  f.state([](CoordinatorState& s) {
    evaluation_area(s).readiness =
        new_readiness_record("b", core::ReadinessState::Ready, core::Problem{});
  });

  f.write("servers.json", servers_file({user_server("a")}));
  load_server_list(f.coordinator());
  f.state([](const CoordinatorState& s) {
    EXPECT_FALSE(evaluation_area(s).readiness);
    // The saved choice is not rewritten when its server disappears. effective_server falls back to
    // "a", the one server left, while the settings still say "b".
    EXPECT_EQ(settings_area(s).server_id, "b");
    ASSERT_NE(effective_server(server_list_area(s), settings_area(s)), nullptr);
    EXPECT_EQ(effective_server(server_list_area(s), settings_area(s))->id, "a");
  });
}

TEST(ServerListLoading, NewShowcaseKeyForgetsTheNewsAndWakesItsLoops) {
  CoordinatorFixture f;
  f.data_host();
  CatalogSigner signer(f);
  auto catalog = signer.catalog(12, {"eu-1"});
  signer.store(catalog);
  f.create();
  auto& c = f.coordinator();
  (void)c.wake_news.try_consume();
  (void)c.wake_weather.try_consume();
  // Wakes left over from creation were consumed just above, so one found pending at the end comes
  // from the second load. Without a showcase key there is no address to load news from, which the
  // check in this block confirms as the starting point.
  f.state([&](CoordinatorState& s) {
    community_area(s).news_loaded_at = c.clock().now();
    EXPECT_FALSE(showcase_url(c, s));
  });
  const auto news_generation =
      f.state([](const CoordinatorState& s) { return community_area(s).news.generation; });

  catalog.revision = 13;
  // The catalog names the key for the first time while its server stays the same, so the wakes
  // below cannot be due to a changed list.
  catalog.extra = fmt::format(R"(,"showcase_key":"{}")", signer.key());
  signer.store(catalog);
  load_server_list(c);

  // The news generation rises because the news on hand was not loaded under the new key; both
  // loops are then woken to fetch again.
  EXPECT_EQ(f.state([](const CoordinatorState& s) { return community_area(s).news.generation; }),
            news_generation + 1);
  EXPECT_TRUE(c.wake_news.pending());
  EXPECT_TRUE(c.wake_weather.pending());
}

TEST(ServerListLoading, LoopsAreNotWokenWhileTheGameRunsInTheBackground) {
  CoordinatorFixture f;
  f.data_host();
  f.write("servers.json", servers_file({user_server("a")}));
  f.create();
  auto& c = f.coordinator();
  (void)c.wake_admission.try_consume();
  // The wake from creation was consumed above. Both flags matter: the game is running and the
  // launcher's window is not in front.
  f.state([](CoordinatorState& s) {
    game_area(s).game_running = true;
    game_area(s).window_focused = false;
  });
  // The list does change here, with "b" added in front, so the missing wake is due to the game in
  // the background and not to an unchanged list.
  f.write("servers.json", servers_file({user_server("b"), user_server("a")}));
  load_server_list(c);
  EXPECT_FALSE(c.wake_admission.pending());

  // The game still runs; only the focus returns. That is enough for the next change of the list to
  // wake the loop again.
  f.state([](CoordinatorState& s) { game_area(s).window_focused = true; });
  f.write("servers.json", servers_file({user_server("c")}));
  load_server_list(c);
  EXPECT_TRUE(c.wake_admission.pending());
}

TEST(ServerListLoading, UnchangedIdsFollowTheNewListsOrder) {
  // The servers differ in their id alone. Any other difference between two entries of one id then
  // has to be made on purpose, as for b_moved.
  const auto entry = [](std::string id) {
    core::Server s;
    s.id = std::move(id);
    s.host = "h";
    return s;
  };
  const core::Server a = entry("a");
  const core::Server b = entry("b");
  core::Server b_moved = b;
  b_moved.host = "elsewhere";
  const core::Server c = entry("c");
  // The first list is the new one and gives the order: "c" comes before "a" although the old list
  // had them the other way round. "b" is in both lists but its host differs, so it is left out.
  EXPECT_EQ(unchanged_server_ids({c, b_moved, a}, {a, b, c}), (std::vector<std::string>{"c", "a"}));
  // Without an old list no server counts as unchanged, so a first load keeps nothing.
  EXPECT_TRUE(unchanged_server_ids({a}, {}).empty());
}

TEST(ServerListLoading, NewMinimumLauncherVersionClearsReadiness) {
  CoordinatorFixture f;
  CatalogSigner signer(f);
  auto catalog = signer.catalog(12, {"eu-1"});
  signer.store(catalog);
  f.create();
  f.state([](CoordinatorState& s) {
    evaluation_area(s).readiness = new_readiness_record("eu-1", core::ReadinessState::Ready,
                                                        core::Problem{core::Problem::Ready{}});
  });
  const auto generation =
      f.state([](const CoordinatorState& s) { return server_list_area(s).server_list_generation; });

  catalog.revision = 13;
  // Only the version rule is added, and the server entry stays as it was. The higher generation
  // and the cleared readiness therefore come from the rule alone.
  catalog.extra = R"(,"min_launcher_version":"0.3.0")";
  signer.store(catalog);
  load_server_list(f.coordinator());
  f.state([&](const CoordinatorState& s) {
    EXPECT_EQ(server_list_area(s).min_launcher_version, "0.3.0");
    EXPECT_EQ(server_list_area(s).server_list_generation, generation + 1);
    // The old record said ready without knowing of the 0.3.0 minimum, so it has to be worked out
    // anew.
    EXPECT_FALSE(evaluation_area(s).readiness);
  });
  EXPECT_TRUE(f.logged("catalog: launcher 0.3.0 or newer required"));

  // Dropped again: no line, but the rule changed once more.
  catalog.revision = 14;
  catalog.extra.clear();
  signer.store(catalog);
  load_server_list(f.coordinator());
  f.state([&](const CoordinatorState& s) {
    EXPECT_FALSE(server_list_area(s).min_launcher_version);
    // Dropping the rule counts as a change just like adding it: one step for 0.3.0 and one for its
    // removal make two.
    EXPECT_EQ(server_list_area(s).server_list_generation, generation + 2);
  });
  // Counts over the whole test, creation included, so the single line is the one about 0.3.0.
  EXPECT_EQ(test::lines_starting_with(f, {"catalog:"}).size(), 1u);
}

}  // namespace
}  // namespace kovra::runtime
