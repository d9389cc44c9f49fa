/*
 * Tests what a coordinator holds right after it is made from the files on disk and its
 * configuration. Each creation test first fills the fixture's data folder, hosts file or
 * configuration, since these are read during create(), and then checks the state, the first
 * snapshot, the log lines and what is left on disk. A missing or damaged file leads to a default
 * and never stops creation. The hosts file's rules are tested apart, by calling
 * relay_state_from_hosts directly.
 */
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/coordinator_state.h"
#include "tests/support/coordinator_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace kovra::runtime {
namespace {

using test::CoordinatorFixture;

// The comment at the end of the second line is the marker by which the launcher knows its own
// entry; the relay table below shows what changes without it.
constexpr std::string_view kRelayLines =
    "127.0.0.1 localhost\n"
    "203.0.113.80 cdn.battleye.com # KOVRA-Launcher\n";
const std::string kStoredKey(40, 'k');

// The server id is inserted without escaping, so it must not contain quotes or backslashes. The
// start is in Unix seconds.
std::string journal(std::string_view server, std::int64_t started) {
  return "{\"server_id\": \"" + std::string(server) +
         "\", \"started_unix\": " + std::to_string(started) + "}\n";
}

// What creation logged of the files it read (the server list's own lines left out).
std::vector<std::string> file_lines(CoordinatorFixture& f) {
  auto lines = f.log_lines();
  // The prefix also covers the lines about the record of accepted revisions, so a test that uses
  // this helper cannot see whether that record was complained about.
  std::erase_if(lines, [](const std::string& line) { return line.starts_with("server list"); });
  return lines;
}

// Missing files are a normal first start: the defaults apply and no line is logged about them.
TEST(CoordinatorCreation, EmptyDataDirectoryGivesDefaultsAndPublishesSeqOne) {
  CoordinatorFixture f;
  f.create();

  f.state([](const CoordinatorState& s) {
    EXPECT_FALSE(s.game.pending_launch);
    EXPECT_EQ(s.server_list.revisions, core::Revisions{});
    EXPECT_FALSE(s.server_list.revisions_unavailable);
    // A missing settings file gives the same settings as one that cannot be used.
    EXPECT_EQ(s.settings, core::unusable_file_settings());
    EXPECT_TRUE(s.community.news.read_marks.read.empty());
    EXPECT_FALSE(s.community.sign_in_key.key);
    // Sign-in is unavailable because this fixture has no site, not because the key is missing:
    // with a site and an unreadable key it stays available.
    EXPECT_FALSE(s.community.sign_in_key.sign_in_available);
    EXPECT_FALSE(s.network.battleye_relay_active);
    EXPECT_FALSE(s.network.battleye_relay_managed);
    EXPECT_FALSE(s.server_list.catalog_fetch_enabled);
    EXPECT_TRUE(s.game.window_focused);
    EXPECT_EQ(s.updates.launcher_version, "0.1.5");
    EXPECT_FALSE(s.updates.self_update);
    EXPECT_EQ(s.seq, 1u);
  });
  const auto& sent = f.snapshots();
  // Exactly one snapshot is sent, so the page never sees a state that is only partly loaded.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].seq, 1u);
  EXPECT_EQ(current_snapshot(f.coordinator()).seq, 1u);
  EXPECT_EQ(sent[0].body.launcher.version, "0.1.5");
  EXPECT_EQ(sent[0].body.sign_in.state, core::SignInState::SignedOut);
  EXPECT_TRUE(file_lines(f).empty());
}

TEST(CoordinatorCreation, FullDataDirectoryIsTakenIn) {
  CoordinatorFixture f;
  // The site makes sign-in available and lets the key file be read; the data host and the document
  // key together switch catalog fetching on.
  f.use_site();
  f.data_host();
  f.config.document_keys = {"key"};
  f.write("settings.json", R"({"server_id": "eu-1", "language": "de"})");
  f.write("state/revisions.json", R"({"catalog": 7, "passports": {"eu-1": 3}})");
  // 100 s is below the 240 s limit, so this launch is taken up again.
  f.write("state/launch.json", journal("eu-1", CoordinatorFixture::kStartUnix - 100));
  f.write("state/news/read.json", R"({"read": ["site:1", "steam:2"]})");
  f.write("signin.key", kStoredKey);
  f.write_hosts(kRelayLines);
  f.create();

  f.state([](const CoordinatorState& s) {
    EXPECT_EQ(s.settings.server_id, "eu-1");
    EXPECT_EQ(s.settings.language, core::Language::De);
    EXPECT_EQ(s.server_list.revisions.catalog, 7u);
    EXPECT_EQ(s.server_list.revisions.passports.at("eu-1"), 3u);
    EXPECT_FALSE(s.server_list.revisions_unavailable);
    ASSERT_TRUE(s.game.pending_launch);
    EXPECT_EQ(s.game.pending_launch->server_id, "eu-1");
    EXPECT_EQ(s.game.pending_launch->started_unix,
              static_cast<std::uint64_t>(CoordinatorFixture::kStartUnix - 100));
    // The journal records only the server and the start time, so how the launch went is not known
    // after a restart.
    EXPECT_TRUE(std::holds_alternative<LaunchOutcomeUnknown>(s.game.pending_launch->outcome));
    EXPECT_EQ(s.community.news.read_marks.read, (std::set<std::string>{"site:1", "steam:2"}));
    // Loading the read marks does not count as clearing the news store, so the generation is still
    // 0.
    EXPECT_EQ(s.community.news.generation, 0u);
    EXPECT_EQ(s.community.sign_in_key.key, kStoredKey);
    EXPECT_EQ(s.community.sign_in_key.sign_in_counter, 1u);
    EXPECT_TRUE(s.community.sign_in_key.sign_in_available);
    EXPECT_TRUE(s.network.battleye_relay_active);
    EXPECT_TRUE(s.network.battleye_relay_managed);
    EXPECT_TRUE(s.server_list.catalog_fetch_enabled);
  });
  EXPECT_TRUE(f.logged("watching the launch for eu-1 from 100 s ago"));
  EXPECT_TRUE(f.exists("state/launch.json"));  // the readiness loop removes it at the end
  const auto first = f.last_snapshot();
  EXPECT_EQ(first.seq, 1u);
  EXPECT_EQ(first.body.sign_in.state, core::SignInState::SignedIn);
  EXPECT_TRUE(first.body.sign_in.available);
  EXPECT_TRUE(first.body.launcher.battleye_relay_active);
}

// Each stored file damaged in turn: creation goes on with that file's default.
TEST(CoordinatorCreation, EachUnreadableFileDegradesToItsDefault) {
  // Each row damages one file, checks the state that follows and names the line that is logged. An
  // empty line_start demands that file_lines returns nothing.
  struct Row {
    std::string name;
    std::function<void(CoordinatorFixture&)> damage;
    std::function<void(const CoordinatorState&)> check;
    std::string line_start;  // the log line it leaves; empty: none
  };
  const std::vector<Row> rows = {
      {"revisions", [](CoordinatorFixture& f) { f.write("state/revisions.json", "{not json"); },
       [](const CoordinatorState& s) {
         EXPECT_EQ(s.server_list.revisions, core::Revisions{});
         EXPECT_TRUE(s.server_list.revisions_unavailable);
       },
       ""},
      {"revisions folder", [](CoordinatorFixture& f) { f.make_unreadable("state/revisions.json"); },
       [](const CoordinatorState& s) { EXPECT_TRUE(s.server_list.revisions_unavailable); }, ""},
      {"journal", [](CoordinatorFixture& f) { f.write("state/launch.json", "[1, 2]"); },
       [](const CoordinatorState& s) { EXPECT_FALSE(s.game.pending_launch); },
       "launch journal unreadable: "},
      {"settings", [](CoordinatorFixture& f) { f.write("settings.json", "{\"server_id\": 5"); },
       [](const CoordinatorState& s) { EXPECT_EQ(s.settings, core::unusable_file_settings()); },
       ""},
      {"read marks", [](CoordinatorFixture& f) { f.write("state/news/read.json", "nonsense"); },
       [](const CoordinatorState& s) { EXPECT_TRUE(s.community.news.read_marks.read.empty()); },
       ""},
      {"sign-in key", [](CoordinatorFixture& f) { f.make_unreadable("signin.key"); },
       [](const CoordinatorState& s) {
         // A key that cannot be read leaves the player signed out but able to sign in again; only
         // a missing site takes sign-in away.
         EXPECT_FALSE(s.community.sign_in_key.key);
         EXPECT_TRUE(s.community.sign_in_key.sign_in_available);
       },
       "steam sign-in: key file not read: "},
      {"hosts",
       [](CoordinatorFixture& f) {
         // Creating a folder below the name "hosts" makes the hosts file itself a folder, which
         // cannot be read as text. Both relay flags then stay false.
         std::filesystem::create_directories(f.dir / "system/hosts/folder");
       },
       [](const CoordinatorState& s) {
         EXPECT_FALSE(s.network.battleye_relay_active);
         EXPECT_FALSE(s.network.battleye_relay_managed);
       },
       ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CoordinatorFixture f;
    // Without a site the key file is not read at all, and the sign-in row would find no log line.
    f.use_site();
    row.damage(f);
    f.create();
    f.state(row.check);
    const auto lines = file_lines(f);
    if (row.line_start.empty()) {
      // The streamed part is evaluated only when the check fails, which means the list has an
      // element, so front() is not called on an empty list.
      EXPECT_TRUE(lines.empty()) << lines.front();
    } else {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_TRUE(lines[0].starts_with(row.line_start)) << lines[0];
      // Something must follow the prefix: the reason for the refusal.
      EXPECT_GT(lines[0].size(), row.line_start.size());
    }
    EXPECT_EQ(f.last_snapshot().seq, 1u);
  }
}

// "{}" is valid JSON but lacks the journal's fields, so it counts as unreadable. Removing it keeps
// the next start from meeting it again.
TEST(CoordinatorCreation, UnreadableJournalIsRemoved) {
  CoordinatorFixture f;
  f.write("state/launch.json", "{}");
  f.create();
  EXPECT_FALSE(f.exists("state/launch.json"));
}

// An age from 0 up to but not including 240 s is watched. At 240 s the launch is given up, and -1,
// a start that lies in the future, is treated the same way.
TEST(CoordinatorCreation, JournalAgeDecidesWhetherTheLaunchIsWatched) {
  struct Row {
    std::int64_t age;
    bool watched;
  };
  for (const auto& row :
       {Row{0, true}, Row{239, true}, Row{240, false}, Row{100000, false}, Row{-1, false}}) {
    SCOPED_TRACE(row.age);
    CoordinatorFixture f;
    f.write("state/launch.json", journal("ru-2", CoordinatorFixture::kStartUnix - row.age));
    f.create();
    const bool pending =
        f.state([](const CoordinatorState& s) { return s.game.pending_launch.has_value(); });
    EXPECT_EQ(pending, row.watched);
    // A watched launch keeps its journal, so another restart can take it up again. One that is
    // given up leaves a single log line and loses its journal, so it is reported only once.
    if (row.watched) {
      EXPECT_EQ(file_lines(f), std::vector<std::string>{"watching the launch for ru-2 from " +
                                                        std::to_string(row.age) + " s ago"});
      EXPECT_TRUE(f.exists("state/launch.json"));
    } else {
      EXPECT_EQ(file_lines(f), std::vector<std::string>{
                                   "launch for ru-2 not watched to the end: outcome unknown"});
      EXPECT_FALSE(f.exists("state/launch.json"));
    }
  }
}

TEST(CoordinatorCreation, WatchedLaunchStartsItsAgeBeforeNow) {
  CoordinatorFixture f;
  // Moves the runtime's clock well past its beginning, so that 30 s can be subtracted from it. The
  // wall time stays at kStartUnix, otherwise the age would come out as an hour and the launch
  // would not be watched.
  f.rt.clock.advance(std::chrono::hours(1));
  f.write("state/launch.json", journal("eu-1", CoordinatorFixture::kStartUnix - 30));
  f.create();
  const auto started =
      f.state([](const CoordinatorState& s) { return s.game.pending_launch->started; });
  // The journal's wall time is turned into an age, and that age is subtracted from the runtime's
  // clock. Time the launch had already used before the restart therefore counts towards its
  // limits.
  EXPECT_EQ(f.rt.clock.now() - started, std::chrono::seconds(30));
}

// Only a journal file is removed when it does not read: a folder in its place is named and left
// as it is.
TEST(CoordinatorCreation, AFolderInTheJournalsPlaceIsLoggedAndLeftAsItIs) {
  CoordinatorFixture f;
  f.make_unreadable("state/launch.json");
  f.create();
  // Not const, because make_preferred rewrites the separators in place to match the path as it is
  // logged.
  auto file = f.data_dir() / "state" / "launch.json";
  EXPECT_EQ(file_lines(f), std::vector<std::string>{"launch journal unreadable: " +
                                                    platform::path_text(file.make_preferred()) +
                                                    ": not a regular file"});
  // The folder's content is still there, so the removal of an unreadable journal did not reach
  // into it.
  EXPECT_TRUE(f.exists("state/launch.json/folder"));
  EXPECT_EQ(f.last_snapshot().seq, 1u);
}

TEST(CoordinatorCreation, WithoutASiteTheKeyFileIsNeverRead) {
  CoordinatorFixture f;
  // Had creation tried to read this key, a "key file not read" line would appear, as in the table
  // above; the empty log is the proof that it did not try.
  f.make_unreadable("signin.key");
  f.create();
  EXPECT_TRUE(file_lines(f).empty());
  f.state([](const CoordinatorState& s) {
    EXPECT_FALSE(s.community.sign_in_key.sign_in_available);
    EXPECT_FALSE(s.community.sign_in_key.key);
  });
  EXPECT_FALSE(f.last_snapshot().body.sign_in.available);
}

TEST(CoordinatorCreation, RelayFlagsFromTheHostsFile) {
  struct Row {
    std::optional<std::string> hosts;
    std::optional<std::string> relay;
    RelayState expected;
  };
  const std::string other_relay = "198.51.100.9 cdn.battleye.com # KOVRA-Launcher\n";
  const std::vector<Row> rows = {
      {std::nullopt, "203.0.113.80", {false, false}},
      {"127.0.0.1 localhost\n", "203.0.113.80", {false, false}},
      {std::string(kRelayLines), "203.0.113.80", {true, true}},
      {other_relay, "203.0.113.80", {false, true}},
      {std::string(kRelayLines), std::nullopt, {true, true}},
      {std::string(kRelayLines), "relay.example", {true, true}},
      {"203.0.113.80 cdn.battleye.com\n", "203.0.113.80", {false, false}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.hosts.value_or("(none)") + " / " + row.relay.value_or("(none)"));
    EXPECT_EQ(relay_state_from_hosts(row.hosts, row.relay), row.expected);
  }
}

TEST(CoordinatorCreation, ConfigurationDecidesCatalogFetchAndSelfUpdate) {
  // Self-update depends on an updater being present in the configuration; neither coroutine needs
  // to run for this test.
  struct NoUpdater final : LauncherUpdater {
    asio::awaitable<std::expected<std::optional<std::string>, std::string>> check() override {
      co_return std::nullopt;
    }
    asio::awaitable<std::expected<std::unique_ptr<PreparedInstall>, std::string>> install(
        std::string) override {
      co_return std::unexpected(std::string("no update found"));
    }
  };
  CoordinatorFixture with;
  with.data_host();
  // The configuration has to be complete before create(), which derives the catalog and
  // self-update flags from it.
  with.config.document_keys = {"k"};
  with.config.updater = std::make_shared<NoUpdater>();
  with.create();
  with.state([](const CoordinatorState& s) {
    EXPECT_TRUE(s.server_list.catalog_fetch_enabled);
    // No catalog verified yet in this run.
    EXPECT_TRUE(s.server_list.catalog_outdated);
    EXPECT_TRUE(s.updates.self_update);
  });

  // A data host without a document key is not enough to fetch the catalog. With fetching off the
  // catalog is not called outdated either, since no newer one could be expected.
  CoordinatorFixture keyless;
  keyless.data_host();
  keyless.create();
  keyless.state([](const CoordinatorState& s) {
    EXPECT_FALSE(s.server_list.catalog_fetch_enabled);
    EXPECT_FALSE(s.server_list.catalog_outdated);
  });
}

}  // namespace
}  // namespace kovra::runtime
