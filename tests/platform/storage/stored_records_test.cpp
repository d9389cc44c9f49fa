#include "platform/storage/stored_records.h"

#include <gtest/gtest.h>

#include "core/records/settings_json.h"
#include "core/records/state_files_json.h"
#include "core/records/user_config_json.h"
#include "platform/storage/data_dir.h"
#include "tests/core/records/roads.h"
#include "tests/support/manual_clock.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

namespace fs = std::filesystem;
using core::testing::golden;
using test::TempDir;

// The clock of every save: a kept copy is named after its seconds.
const WallClock& wall() {
  static const test::ManualWallClock clock(
      std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)));
  return clock;
}

// The names in the data directory that start with `prefix`.
std::vector<std::string> names_starting(const TempDir& dir, std::string_view relative_folder,
                                        std::string_view prefix) {
  std::vector<std::string> out;
  for (const auto& name : dir.list(relative_folder)) {
    if (name.starts_with(prefix))
      out.push_back(name);
  }
  return out;
}

TEST(StoredSettings, MissingUnreadableOrBadFileGivesTheUnusableFileDefaults) {
  TempDir dir;
  EXPECT_EQ(read_settings(dir.path()), core::unusable_file_settings());
  dir.write("settings.json", R"({"language":"RU","vpn_bypass":true})");
  EXPECT_EQ(read_settings(dir.path()), core::unusable_file_settings());
  dir.write("settings.json", R"({"language":"pl"})");
  EXPECT_EQ(read_settings(dir.path()).language, core::Language::Pl);
  EXPECT_TRUE(read_settings(dir.path()).mods_consent);
  // Reading never writes.
  EXPECT_EQ(dir.read("settings.json"), R"({"language":"pl"})");

  TempDir other;
  fs::create_directories(other /
                         "settings.json");  // a folder in its place cannot be read as a file
  EXPECT_EQ(read_settings(other.path()), core::unusable_file_settings());
}

TEST(StoredSettings, WriteCreatesTheFolderAndTheExactFile) {
  TempDir dir;
  const fs::path data = dir / "data";
  ASSERT_TRUE(write_settings(data, core::unusable_file_settings(), wall()));
  EXPECT_EQ(dir.read("data/settings.json"), golden("settings_default.json"));
  EXPECT_EQ(read_settings(data), core::unusable_file_settings());
  // No temporary file stays behind.
  EXPECT_EQ(dir.list("data"), std::vector<std::string>{"settings.json"});
}

TEST(StoredSettings, AnUnreadableFileIsKeptBeforeTheFirstSave) {
  TempDir dir;
  const std::string players_file = "{\n  \"language\": \"fr\",\n  \"profile_name\": \"Ivan\"\n}\n";
  dir.write("settings.json", players_file);
  core::Settings settings = read_settings(dir.path());
  ASSERT_EQ(settings, core::unusable_file_settings());

  settings.server_id = "main";
  ASSERT_TRUE(write_settings(dir.path(), settings, wall()));
  const auto kept = names_starting(dir, "", "settings.json.unreadable-");
  ASSERT_EQ(kept, std::vector<std::string>{"settings.json.unreadable-1700000000"});
  EXPECT_EQ(dir.read(kept[0]), players_file);
  EXPECT_EQ(read_settings(dir.path()), settings);

  // The file written reads, so later saves replace it without keeping anything more.
  settings.vpn_bypass = true;
  ASSERT_TRUE(write_settings(dir.path(), settings, wall()));
  EXPECT_EQ(names_starting(dir, "", "settings.json.unreadable-").size(), 1u);
  EXPECT_EQ(read_settings(dir.path()), settings);
}

TEST(StoredSettings, AReadableFileIsReplacedWithoutCopy) {
  TempDir dir;
  dir.write("settings.json", R"({"zzz":1,"auto_update":true})");
  ASSERT_TRUE(write_settings(dir.path(), read_settings(dir.path()), wall()));
  EXPECT_EQ(dir.list(""), std::vector<std::string>{"settings.json"});
  EXPECT_EQ(dir.read("settings.json").find("zzz"), std::string::npos);
}

TEST(KeepUnreadableFile, NamesDoNotReplaceEarlierCopies) {
  TempDir dir;
  const fs::path target = dir / "settings.json";
  const auto judge = &core::judge_existing_file<core::Settings>;
  auto none = keep_unreadable_file(target, judge, 100);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);  // nothing there

  dir.write("settings.json", "first");
  auto first = keep_unreadable_file(target, judge, 100);
  ASSERT_TRUE(first && *first);
  EXPECT_EQ(**first, dir / "settings.json.unreadable-100");
  dir.write("settings.json", "second");
  auto second = keep_unreadable_file(target, judge, 100);
  ASSERT_TRUE(second && *second);
  EXPECT_EQ(**second, dir / "settings.json.unreadable-100-2");
  EXPECT_EQ(dir.read("settings.json.unreadable-100"), "first");
  EXPECT_EQ(dir.read("settings.json.unreadable-100-2"), "second");
  EXPECT_FALSE(fs::exists(target));
}

core::ConfigError invalid(const char* detail) {
  return core::ConfigError{core::ConfigError::Invalid{"servers.json", detail}};
}

TEST(StoredServers, ReadCases) {
  TempDir dir;
  EXPECT_EQ(read_servers_file(dir.path()), core::UserConfig{});
  struct Case {
    const char* file;
    std::expected<core::UserConfig, core::ConfigError> expected;
  };
  const Case cases[] = {
      {R"({"profile_name":"Me"})", core::UserConfig{"Me", {}}},
      {R"({"servers":null})", std::unexpected(invalid("wrong field or value at line 1 column 15"))},
      {"{\"servers\":[", std::unexpected(invalid("unexpected end at line 1 column 12"))},
      {R"({"servers":[],})", std::unexpected(invalid("syntax error at line 1 column 15"))},
  };
  for (const auto& c : cases) {
    dir.write("servers.json", c.file);
    EXPECT_EQ(read_servers_file(dir.path()), c.expected) << c.file;
  }
  TempDir other;
  fs::create_directories(other / "servers.json");
  const auto unreadable = read_servers_file(other.path());
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error(), (core::ConfigError{core::ConfigError::Unreadable{
                                    "servers.json", "Is a directory (os error 21)"}}));
}

TEST(StoredServers, StarterFileIsCreatedOnceAndReadsAsNoServers) {
  TempDir dir;
  const fs::path data = dir / "data";
  ASSERT_TRUE(ensure_user_servers_file(data));
  EXPECT_EQ(dir.read("data/servers.json"), golden("servers_starter.json"));
  EXPECT_EQ(read_servers_file(data), core::UserConfig{});
  dir.write("data/servers.json", R"({"servers":[["a","A","h",1]]})");
  ASSERT_TRUE(ensure_user_servers_file(data));
  EXPECT_EQ(read_servers_file(data)->servers.size(), 1u);
}

TEST(StoredLaunchJournal, SaveReadAndRemove) {
  TempDir dir;
  auto none = read_launch_intent(dir.path());
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);

  const core::LaunchIntent intent{"chernarus-1", 1718000000};
  ASSERT_TRUE(save_launch_intent(dir.path(), intent));
  EXPECT_EQ(dir.read("state/launch.json"), golden("launch_journal.json"));
  const auto read = read_launch_intent(dir.path());
  ASSERT_TRUE(read && *read);
  EXPECT_EQ(**read, intent);

  ASSERT_TRUE(save_launch_intent(dir.path(), std::nullopt));
  EXPECT_FALSE(fs::exists(dir / "state/launch.json"));
  EXPECT_TRUE(save_launch_intent(dir.path(), std::nullopt));  // already gone

  dir.write("state/launch.json", R"({"server_id":"a"})");
  const auto bad = read_launch_intent(dir.path());
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text, "missing field `started_unix` at line 1 column 17");
}

TEST(StoredRevisions, MissingIsEmptyAndBadIsAnError) {
  TempDir dir;
  EXPECT_EQ(read_revisions(dir.path()), core::Revisions{});
  ASSERT_TRUE(save_revisions(dir.path(), core::Revisions{}, wall()));
  EXPECT_EQ(dir.read("state/revisions.json"), golden("revisions_empty.json"));

  const core::Revisions accepted{12, {{"main", 3}, {"pve", 9}}};
  ASSERT_TRUE(save_revisions(dir.path(), accepted, wall()));
  EXPECT_EQ(read_revisions(dir.path()), accepted);

  dir.write("state/revisions.json", R"({"catalog":12,"passports":{"main":-3}})");
  const auto bad = read_revisions(dir.path());
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text, "invalid value: integer `-3`, expected u64 at line 1 column 36");
}

TEST(StoredRevisions, AnUnreadableFileIsKeptBeforeEmptyRevisionsReplaceIt) {
  TempDir dir;
  const std::string guarded = R"({"catalog":12,"passports":{"main":3.0}})";
  dir.write("state/revisions.json", guarded);
  ASSERT_FALSE(read_revisions(dir.path()));
  // The launcher goes on from empty revisions and stores them.
  ASSERT_TRUE(save_revisions(dir.path(), core::Revisions{}, wall()));
  const auto kept = names_starting(dir, "state", "revisions.json.unreadable-");
  ASSERT_EQ(kept, std::vector<std::string>{"revisions.json.unreadable-1700000000"});
  EXPECT_EQ(dir.read("state/" + kept[0]), guarded);
  EXPECT_EQ(read_revisions(dir.path()), core::Revisions{});
}

TEST(StoredReadMarks, NeverFailToLoad) {
  TempDir dir;
  EXPECT_EQ(read_read_state(dir.path()), core::ReadState{});
  const core::ReadState both{{core::NewsSource::Steam, core::NewsSource::Site}, {}};
  ASSERT_TRUE(write_news_read_state(dir.path(), both));
  EXPECT_EQ(dir.read("state/news/read.json"), golden("read_both_feeds.json"));
  EXPECT_EQ(read_read_state(dir.path()), both);
  dir.write("state/news/read.json", R"({"seen_feeds":["site"]})");
  EXPECT_EQ(read_read_state(dir.path()), core::ReadState{});
}

}  // namespace
}  // namespace kovra::platform
