/*
 * Exercises the record readers and writers on real temporary directories: settings, servers,
 * launch intent, revisions, news read marks and signed pairs. A typical test plants bytes at a
 * record's path, runs the save or read, then checks the result, the exact bytes and the names left
 * in the folder. Faults come in through a copy of the system file calls with one entry replaced,
 * in force only while its scoped guard lives. The saves that may keep a copy share one fixed
 * clock, so kept names can be written out in full, and the tests on keeping run over one shared
 * table of records.
 */
#include "platform/storage/stored_records.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/records/settings_json.h"
#include "core/records/state_files_json.h"
#include "core/records/user_config_json.h"
#include "platform/storage/community_files.h"
#include "platform/storage/data_dir.h"
#include "platform/storage/files.h"
#include "tests/core/records/roads.h"
#include "tests/support/child_process.h"
#include "tests/support/code_points.h"
#include "tests/support/file_failures.h"
#include "tests/support/file_links.h"
#include "tests/support/kill_points.h"
#include "tests/support/manual_clock.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

namespace fs = std::filesystem;
using core::testing::golden;
using test::TempDir;

// The clock of every save: a kept copy is named after its seconds.
const WallClock& wall() {
  // Built on the first call and shared from then on, so each save in the program sees the same
  // second and a copy kept once ends in "-1700000000".
  static const test::ManualWallClock clock(
      std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)));
  return clock;
}

// The names in the data directory that start with `prefix`.
std::vector<std::string> names_starting(const TempDir& dir, std::string_view relative_folder,
                                        std::string_view prefix) {
  // Gives bare names without the folder, so a caller has to put the folder back in front before it
  // reads one through `dir`.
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
  // This is well-formed JSON that is refused as settings. The result is compared whole, because a
  // refused file gives the fallback and is not merged field by field.
  dir.write("settings.json", R"({"language":"RU","vpn_bypass":true})");
  EXPECT_EQ(read_settings(dir.path()), core::unusable_file_settings());
  dir.write("settings.json", R"({"language":"pl"})");
  EXPECT_EQ(read_settings(dir.path()).language, core::Language::Pl);
  // The file does not mention this field, so a readable file with fields missing takes their
  // defaults and is not treated as bad.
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
  // `data` does not exist yet; the save has to make the folder itself.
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
  // The rest of the test depends on this: a value in the file is refused, so the player's language
  // and name are not in `settings` and would be lost if the save simply replaced the file.
  ASSERT_EQ(settings, core::unusable_file_settings());

  settings.server_id = "main";
  // The save is told nothing of the failed read above. It has to judge the file on disk itself to
  // know that a copy must be kept.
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

// A data directory below a user folder named in another script (a profile "J\u00FCrgen") works
// as any other: the unreadable file is kept beside it and the saved settings read back.
TEST(StoredSettings, DataDirectoryInAFolderNamedInAnotherScript) {
  TempDir dir;
  const fs::path data = dir.path() / text_path(test::chars(U"J\u00FCrgen \u4E2D")) / "KOVRA";
  // A lone brace is cut-off JSON, so the save below has something to keep and the kept name is
  // also built under the non-ASCII folder.
  test::write_file(data / "settings.json", "{");
  core::Settings settings = read_settings(data);
  settings.server_id = "main";
  ASSERT_TRUE(write_settings(data, settings, wall()));
  EXPECT_EQ(read_settings(data), settings);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(data))
    names.push_back(path_text(entry.path().filename()));
  // A directory iterator gives entries in no set order, so they are sorted before the comparison.
  std::ranges::sort(names);
  EXPECT_EQ(names,
            (std::vector<std::string>{"settings.json", "settings.json.unreadable-1700000000"}));
  // Called only after the listing above, since it adds servers.json to the same folder and the
  // list expects two names.
  ASSERT_TRUE(ensure_user_servers_file(data));
  const auto servers = read_servers_text(data);
  ASSERT_TRUE(servers);
  EXPECT_EQ(*servers, std::optional<std::string>(kDefaultServersText));
}

TEST(StoredSettings, AReadableFileIsReplacedWithoutCopy) {
  TempDir dir;
  dir.write("settings.json", R"({"zzz":1,"auto_update":true})");
  // The read finishes before the save starts. An unknown field such as "zzz" does not make a file
  // unreadable, so no copy is kept, and the field is gone afterwards because only known settings
  // are written back.
  ASSERT_TRUE(write_settings(dir.path(), read_settings(dir.path()), wall()));
  EXPECT_EQ(dir.list(""), std::vector<std::string>{"settings.json"});
  EXPECT_EQ(dir.read("settings.json").find("zzz"), std::string::npos);
}

TEST(KeepUnreadableFile, NamesDoNotReplaceEarlierCopies) {
  TempDir dir;
  const fs::path target = dir / "settings.json";
  // The rule joins the two things that decide whether a file reads: the function that judges its
  // contents and the largest size accepted.
  const RecordFileRule judge{.judge = &core::judge_existing_file<core::Settings>,
                             .max = kSettingsReadLimit};
  auto none = keep_unreadable_file(target, judge, 100);
  ASSERT_TRUE(none);
  // The result has two layers: the outer one says whether the keep failed, the inner one holds the
  // kept path. No file to keep is therefore a success with nothing inside.
  EXPECT_FALSE(*none);  // nothing there

  dir.write("settings.json", "first");
  auto first = keep_unreadable_file(target, judge, 100);
  ASSERT_TRUE(first && *first);
  EXPECT_EQ(**first, dir / "settings.json.unreadable-100");
  // Saves replace the file with a new one; the kept name holds on to the old one.
  fs::remove(target);
  dir.write("settings.json", "second");
  // The same second as the first keep, so "settings.json.unreadable-100" is already taken. The
  // name gets "-2" added, and both earlier and later bytes survive.
  auto second = keep_unreadable_file(target, judge, 100);
  ASSERT_TRUE(second && *second);
  EXPECT_EQ(**second, dir / "settings.json.unreadable-100-2");
  EXPECT_EQ(dir.read("settings.json.unreadable-100"), "first");
  EXPECT_EQ(dir.read("settings.json.unreadable-100-2"), "second");
  // Kept beside it; the file itself stays in place for the save's atomic replace.
  EXPECT_EQ(dir.read("settings.json"), "second");
}

// Builds the error expected for a servers.json that was read but whose contents were refused, so
// the cases below differ only in the detail text.
core::ConfigError invalid(const char* detail) {
  return core::ConfigError{core::ConfigError::Invalid{"servers.json", detail}};
}

TEST(StoredServers, ReadCases) {
  TempDir dir;
  core::UserConfig one_server;
  // What the row `["a","A","h",1]` has to give: a server written as an array fills id, name, host
  // and port by position.
  one_server.servers.push_back(core::Server{});
  one_server.servers[0].id = "a";
  one_server.servers[0].name = "A";
  one_server.servers[0].host = "h";
  one_server.servers[0].port = 1;
  // A missing file is an empty configuration, not an error, unlike the folder in its place at the
  // end of this test.
  EXPECT_EQ(read_servers_file(dir.path()), core::UserConfig{});
  struct Case {
    const char* file;
    std::expected<core::UserConfig, core::ConfigError> expected;
  };
  // Columns count from 1 and name the last byte taken when the error is found. In
  // `{"servers":null}` the key and colon end at column 11, so null fills 12 to 15 and the error
  // says 15. A file holding nothing but the mark leaves no bytes to count, which gives column 0.
  const Case cases[] = {
      {R"({"profile_name":"Me"})", core::UserConfig{"Me", {}}},
      {R"({"servers":null})", std::unexpected(invalid("wrong field or value at line 1 column 15"))},
      {"{\"servers\":[", std::unexpected(invalid("unexpected end at line 1 column 12"))},
      {R"({"servers":[],})", std::unexpected(invalid("syntax error at line 1 column 15"))},
      // One leading byte-order mark, as some editors save, is skipped; positions count after it.
      {"\xef\xbb\xbf{\"servers\":[[\"a\",\"A\",\"h\",1]]}", one_server},
      {"\xef\xbb\xbf", std::unexpected(invalid("unexpected end at line 1 column 0"))},
      {"\xef\xbb\xbf{\"servers\":null}",
       std::unexpected(invalid("wrong field or value at line 1 column 15"))},
      // A second mark, or one after white space, is no part of JSON.
      {"\xef\xbb\xbf\xef\xbb\xbf{}", std::unexpected(invalid("syntax error at line 1 column 1"))},
      {" \xef\xbb\xbf{}", std::unexpected(invalid("syntax error at line 1 column 2"))},
  };
  for (const auto& c : cases) {
    dir.write("servers.json", c.file);
    EXPECT_EQ(read_servers_file(dir.path()), c.expected) << c.file;
  }
  TempDir other;
  fs::create_directories(other / "servers.json");
  // A folder in the file's place is reported as Unreadable, with the reason, and not as Invalid:
  // no contents were ever judged.
  const auto unreadable = read_servers_file(other.path());
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error(), (core::ConfigError{core::ConfigError::Unreadable{
                                    "servers.json", std::string(kNotARegularFile)}}));
}

TEST(StoredServers, StarterFileIsCreatedOnceAndReadsAsNoServers) {
  TempDir dir;
  const fs::path data = dir / "data";
  ASSERT_TRUE(ensure_user_servers_file(data));
  EXPECT_EQ(dir.read("data/servers.json"), golden("servers_starter.json"));
  EXPECT_EQ(read_servers_file(data), core::UserConfig{});
  dir.write("data/servers.json", R"({"servers":[["a","A","h",1]]})");
  // The file now exists, so this call must succeed and leave it alone. The one server read next
  // proves it, as the starter text would read as none.
  ASSERT_TRUE(ensure_user_servers_file(data));
  EXPECT_EQ(read_servers_file(data)->servers.size(), 1u);
}

TEST(StoredLaunchJournal, SaveReadAndRemove) {
  TempDir dir;
  auto none = read_launch_intent(dir.path());
  // Two layers again: the read succeeded, and there is no intent stored.
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);

  const core::LaunchIntent intent{"chernarus-1", 1718000000};
  ASSERT_TRUE(save_launch_intent(dir.path(), intent));
  EXPECT_EQ(dir.read("state/launch.json"), golden("launch_journal.json"));
  const auto read = read_launch_intent(dir.path());
  ASSERT_TRUE(read && *read);
  EXPECT_EQ(**read, intent);

  // Saving no intent removes the file instead of writing an empty record, and doing it again when
  // the file is gone still succeeds.
  ASSERT_TRUE(save_launch_intent(dir.path(), std::nullopt));
  EXPECT_FALSE(fs::exists(dir / "state/launch.json"));
  EXPECT_TRUE(save_launch_intent(dir.path(), std::nullopt));  // already gone

  dir.write("state/launch.json", R"({"server_id":"a"})");
  const auto bad = read_launch_intent(dir.path());
  ASSERT_FALSE(bad);
  // A damaged journal is an error and is not taken for "no launch". The missing field is noticed
  // only when the object closes, and the closing brace of `{"server_id":"a"}` is its 17th byte.
  EXPECT_EQ(bad.error().text, "missing field `started_unix` at line 1 column 17");
}

TEST(StoredRevisions, MissingIsEmptyAndBadIsAnError) {
  TempDir dir;
  // The comparison holds only if the read succeeded, so a missing file counts as empty revisions
  // and not as a failure.
  EXPECT_EQ(read_revisions(dir.path()), core::Revisions{});
  ASSERT_TRUE(save_revisions(dir.path(), core::Revisions{}, wall()));
  EXPECT_EQ(dir.read("state/revisions.json"), golden("revisions_empty.json"));

  const core::Revisions accepted{12, {{"main", 3}, {"pve", 9}}};
  ASSERT_TRUE(save_revisions(dir.path(), accepted, wall()));
  EXPECT_EQ(read_revisions(dir.path()), accepted);

  dir.write("state/revisions.json", R"({"catalog":12,"passports":{"main":-3}})");
  const auto bad = read_revisions(dir.path());
  ASSERT_FALSE(bad);
  // The error points at the end of the refused number: `-3` stands at columns 35 and 36 of the
  // text written above.
  EXPECT_EQ(bad.error().text, "invalid value: integer `-3`, expected u64 at line 1 column 36");
}

TEST(StoredRevisions, AnUnreadableFileIsKeptBeforeEmptyRevisionsReplaceIt) {
  TempDir dir;
  // `3.0` is a valid JSON number but not an integer, so one passport's value makes the whole file
  // unreadable, catalog number included.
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

// The two records whose unreadable file is kept before a save.
struct KeptRecord {
  const char* relative;
  const char* folder;
  // A plain function pointer, so the lambdas in the table must capture nothing; they reach the
  // clock through `wall()`.
  std::expected<void, PlatformError> (*save)(const fs::path&);
};

// Each entry saves default contents, which differ from the bytes the tests plant, so a look at the
// file shows whether it was replaced. A record added here runs through each of the keep tests that
// loop over the table.
const KeptRecord kKeptRecords[] = {
    {"settings.json", "",
     [](const fs::path& data) {
       return write_settings(data, core::unusable_file_settings(), wall());
     }},
    {"state/revisions.json", "state",
     [](const fs::path& data) { return save_revisions(data, core::Revisions{}, wall()); }},
};

// Takes only the last part of the path, because folder listings give bare names:
// "state/revisions.json" becomes "revisions.json.unreadable-".
std::string kept_prefix(const KeptRecord& record) {
  return fs::path(record.relative).filename().string() + ".unreadable-";
}

TEST(KeepUnreadableFile, AFileThatCannotBeOpenedIsKeptAndReplaced) {
#ifdef _WIN32
  GTEST_SKIP() << "a file the player cannot read by its mode bits is Linux's: Windows' read-only "
                  "attribute still lets it be read";
#else
  for (const KeptRecord& record : kKeptRecords) {
    TempDir dir;
    dir.write(record.relative, "the player's own bytes");
    ::chmod((dir / record.relative).c_str(), 0);
    {
      // Mode 0 does not hold back a privileged process such as root, so the save runs under this
      // guard. The block ends before the checks, which only need ordinary access.
      const test::WithoutFileAccessOverride as_the_player;
      ASSERT_TRUE(record.save(dir.path())) << record.relative;
    }
    const auto kept = names_starting(dir, record.folder, kept_prefix(record));
    ASSERT_EQ(kept.size(), 1u) << record.relative;
    // The kept entry still carries mode 0 from the original, so its permissions have to be opened
    // before the bytes can be compared.
    const fs::path kept_path = dir / record.folder / kept[0];
    ::chmod(kept_path.c_str(), 0600);
    EXPECT_EQ(dir.read((fs::path(record.folder) / kept[0]).string()), "the player's own bytes");
    EXPECT_NE(dir.read(record.relative), "the player's own bytes") << record.relative;
  }
#endif
}

// When the keep cannot be made, nothing is written: the player's file stays as it is.
TEST(KeepUnreadableFile, AFailingKeepWritesNothing) {
  for (const KeptRecord& record : kKeptRecords) {
    // A folder in the file's place can be neither linked nor copied.
    TempDir dir;
    // Writing a file below the record's path turns that path into a folder, which the save must
    // refuse to replace.
    dir.write(std::string(record.relative) + "/inside", "x");
    auto saved = record.save(dir.path());
    ASSERT_FALSE(saved) << record.relative;
    EXPECT_EQ(dir.read(std::string(record.relative) + "/inside"), "x");
    // The folder's own name is all that may be listed: a failed keep leaves neither a kept name
    // nor a temporary file.
    EXPECT_EQ(dir.list(record.folder),
              std::vector<std::string>{fs::path(record.relative).filename().string()});

#ifndef _WIN32
    // No hard links on this file system, and the file cannot be read for a copy (by its mode,
    // which Windows has not).
    TempDir other;
    other.write(record.relative, "the player's own bytes");
    ::chmod((other / record.relative).c_str(), 0);
    FileCalls calls = system_file_calls();
    // Fails the way the system call does, with -1 and errno set. EPERM is what Linux gives for a
    // file system without hard links, so the keep has to turn to copying.
    calls.link = [](const char*, const char*) {
      errno = EPERM;
      return -1;
    };
    {
      const ScopedFileCalls no_links(calls);
      const test::WithoutFileAccessOverride as_the_player;
      auto refused = record.save(other.path());
      ASSERT_FALSE(refused) << record.relative;
      // The code comes from the copy, which could not open the file (EACCES), and not from the
      // link that failed first with EPERM.
      EXPECT_EQ(refused.error().os_code, EACCES);
    }
    ::chmod((other / record.relative).c_str(), 0600);
    EXPECT_EQ(other.read(record.relative), "the player's own bytes");
    EXPECT_EQ(other.list(record.folder),
              std::vector<std::string>{fs::path(record.relative).filename().string()});
#endif
  }
}

TEST(KeepUnreadableFile, WithoutHardLinksACopyIsKept) {
  for (const KeptRecord& record : kKeptRecords) {
    TempDir dir;
    dir.write(record.relative, "{broken");
    FileCalls calls = system_file_calls();
    // Only the link is made to fail. The file can be read here, unlike the one with mode 0 above,
    // so the copy succeeds and the save goes on.
    calls.link = [](FileCalls::Path, FileCalls::Path) {
      return test::fail_file_call(test::kCrossDeviceCode);
    };
    {
      const ScopedFileCalls no_links(calls);
      ASSERT_TRUE(record.save(dir.path())) << record.relative;
    }
    const auto kept = names_starting(dir, record.folder, kept_prefix(record));
    ASSERT_EQ(kept.size(), 1u) << record.relative;
    EXPECT_EQ(dir.read((fs::path(record.folder) / kept[0]).string()), "{broken");
    EXPECT_NE(dir.read(record.relative), "{broken");
  }
}

// A save that fails after the keep leaves the file where it was: the next start reads it as
// before, and no copy piles up.
TEST(KeepUnreadableFile, AWriteFailingAfterTheKeepLeavesTheFileInPlace) {
  for (const KeptRecord& record : kKeptRecords) {
    TempDir dir;
    dir.write(record.relative, "{broken");
    // The save's temporary file cannot be flushed to the disk.
    FileCalls calls = system_file_calls();
    // Every flush fails, so the new contents never reach the point of replacing the record.
    calls.sync = [](NativeFile) { return test::fail_file_call(test::kIoErrorCode); };
    std::expected<void, PlatformError> saved;
    {
      const ScopedFileCalls failing(calls);
      saved = record.save(dir.path());
    }
    ASSERT_FALSE(saved) << record.relative;
    EXPECT_EQ(saved.error().os_code, test::kIoErrorCode);
    EXPECT_EQ(dir.read(record.relative), "{broken");
    // No kept name may remain either. The broken file is still in place, so a copy left by each
    // failed attempt would add one more at each retry.
    EXPECT_TRUE(names_starting(dir, record.folder, kept_prefix(record)).empty());
  }
}

// Links planted at every temporary name a save takes next, some leading to a file outside the
// data folder and some to none yet, and planted again each time a save flushes a file, so that
// every file of a save meets them: nothing is written outside, and each file saved is a regular
// file of its own.
TEST(EverySave, PassesOverLinksPlantedAtItsTemporaryNames) {
  using Run = std::function<std::expected<void, PlatformError>(const fs::path&)>;
  struct Save {
    std::vector<std::string> files;  // relative to the data folder; the last may be a marker
    Run run;
  };
  // The two signed saves hold this by reference, so it has to outlive `saves`; both live to the
  // end of the test.
  const SignedFile signed_pair{"{}", "sig"};
  const std::vector<Save> saves = {
      {{"settings.json"},
       [](const fs::path& data) {
         return write_settings(data, core::unusable_file_settings(), wall());
       }},
      {{"state/launch.json"},
       [](const fs::path& data) {
         return save_launch_intent(data, core::LaunchIntent{"main", 1718000000});
       }},
      {{"state/revisions.json"},
       [](const fs::path& data) { return save_revisions(data, core::Revisions{12, {}}, wall()); }},
      {{"state/news/read.json"},
       [](const fs::path& data) {
         return write_news_read_state(data, core::ReadState{{core::NewsSource::Site}, {}}, wall());
       }},
      {{"signin.key"}, [](const fs::path& data) { return write_signin_key(data, "key"); }},
      {{"state/news/news.json"},
       [](const fs::path& data) {
         return write_news_cache(data, core::NewsSource::Site, std::string("{}"));
       }},
      {{"state/news/covers/post-0123456789abcdef"},
       [](const fs::path& data) { return write_news_cover(data, "post-0123456789abcdef", "img"); }},
      {{"catalog.json", "catalog.json.sig", "catalog.json.saving"},
       [&](const fs::path& data) { return write_signed_file(data / "catalog.json", signed_pair); }},
      {{"state/passports/main.json", "state/passports/main.json.sig",
        "state/passports/main.json.saving"},
       [&](const fs::path& data) { return save_passport(data, "main", signed_pair); }},
  };
  // How many of the coming temporary names are blocked for each file at every planting. A save
  // that draws a few names between two flushes still meets links.
  constexpr std::uint64_t kPlanted = 4;
  for (const Save& save : saves) {
    SCOPED_TRACE(save.files[0]);
    TempDir dir;
    TempDir outside;
    outside.write("elsewhere", "not ours");
    int serial = 0;
    bool planted = true;
    const auto plant = [&] {
      // Draws a temporary name just to learn where the counter stands. The name is drawn for "x"
      // but its number serves for every file, since the counter does not belong to one target. If
      // it reads 7, links go in at 8, 9, 10 and 11.
      const auto last = parse_temp_file_name(next_temp_file_path(dir / "x").filename().string());
      for (const std::string& file : save.files) {
        fs::create_directories((dir / file).parent_path());
        for (std::uint64_t n = 1; n <= kPlanted; ++n) {
          const fs::path name = temp_file_path(dir / file, this_process_id(), last->counter + n);
          // Looks at the link itself and does not follow it. A link planted earlier that leads to
          // no file would otherwise seem absent, and planting over it would fail.
          if (fs::exists(fs::symlink_status(name)))
            continue;
          // The first link leads to a file that exists, the others to fresh names that do not.
          // Writing through the first would change "elsewhere"; writing through another would
          // create a new entry outside. The checks after the save catch both.
          const fs::path leads_to =
              n == 1 ? outside / "elsewhere" : outside / std::to_string(serial++);
          // Once one link cannot be made, the rest are not tried and `planted` stays false, which
          // lets the test skip on a system without links.
          planted = planted && test::plant_file_link(leads_to, name);
        }
      }
    };
    plant();
    if (!planted)
      GTEST_SKIP() << "this system makes no links here";
    FileCalls calls = system_file_calls();
    // The real call is captured under the same name before the member is replaced, so the lambda
    // does not call itself. It flushes first and plants afterwards, which puts links in the way of
    // the next file of the same save, such as the signature after its signed file.
    calls.sync = [&, sync = calls.sync](NativeFile file) {
      const int done = sync(file);
      plant();
      return done;
    };
    std::expected<void, PlatformError> saved;
    {
      const ScopedFileCalls planting(calls);
      saved = save.run(dir.path());
    }
    ASSERT_TRUE(saved) << saved.error().describe();
    EXPECT_EQ(outside.list(), std::vector<std::string>{"elsewhere"});
    EXPECT_EQ(outside.read("elsewhere"), "not ours");
    for (const std::string& file : save.files) {
      const auto info = entry_info(dir / file);
      ASSERT_TRUE(info) << file;
      // The marker of a signed pair may exist only while the save is under way, so after a
      // finished save its name must be empty.
      if (file.ends_with(".saving")) {
        EXPECT_FALSE(*info) << file;
      } else {
        ASSERT_TRUE(*info) << file;
        EXPECT_EQ((*info)->kind, EntryKind::File) << file;
      }
    }
  }
}

TEST(StoredServers, StarterFileIsWholeOrMissingWhereverItsCreationStops) {
#ifdef _WIN32
  GTEST_SKIP()
      << "a save killed midway runs in a forked copy of the test program, and Windows has no fork";
#else
  TempDir dir;
  const fs::path data = dir / "data";
  // Removes the whole folder so that a run does not start from what an earlier one left behind.
  const auto prepare = [&] { fs::remove_all(data); };
  const auto create = [&] { return ensure_user_servers_file(data).has_value(); };
  // A missing file is accepted at any step, since the creation may have stopped before publishing
  // it. A file that is there must match the starter text byte for byte.
  const auto check = [&](int step, bool) {
    if (fs::exists(data / "servers.json")) {
      EXPECT_EQ(dir.read("data/servers.json"), golden("servers_starter.json")) << step;
      EXPECT_EQ(read_servers_file(data), core::UserConfig{}) << step;
    }
  };
  // At least two stopping points are required, so the test cannot pass with the creation never
  // having been interrupted.
  EXPECT_GE(test::for_each_kill_point(prepare, create, check), 2);
#endif
}

TEST(StoredServers, StarterFileNeverReplacesAFileThatAppearsMeanwhile) {
  TempDir dir;
  FileCalls calls = system_file_calls();
  // The player's editor saves the file between the temporary file and its publication.
  calls.sync = [&, sync = calls.sync](int fd) {
    dir.write("servers.json", R"({"servers":[["a","A","h",1]]})");
    return sync(fd);
  };
  const ScopedFileCalls scoped(calls);
  // Finding that the name has been taken meanwhile counts as success: the player has a servers
  // file, which is all this call has to ensure.
  ASSERT_TRUE(ensure_user_servers_file(dir.path()));
  EXPECT_EQ(dir.read("servers.json"), R"({"servers":[["a","A","h",1]]})");
  // The temporary file that lost its place must be cleaned up too.
  EXPECT_EQ(dir.list(), std::vector<std::string>{"servers.json"});
}

TEST(StoredReadMarks, NeverFailToLoad) {
  TempDir dir;
  EXPECT_EQ(read_read_state(dir.path()), core::ReadState{});
  const core::ReadState both{{core::NewsSource::Steam, core::NewsSource::Site}, {}};
  ASSERT_TRUE(write_news_read_state(dir.path(), both, wall()));
  EXPECT_EQ(dir.read("state/news/read.json"), golden("read_both_feeds.json"));
  EXPECT_EQ(read_read_state(dir.path()), both);
  dir.write("state/news/read.json", R"({"seen_feeds":["site"]})");
  // The file names a seen feed but has no `read` list. It gives empty marks as a whole: the feed
  // is not taken over, and the caller gets no error.
  EXPECT_EQ(read_read_state(dir.path()), core::ReadState{});
}

TEST(StoredReadMarks, AnUnreadableFileIsKeptBeforeASaveReplacesIt) {
  TempDir dir;
  // Cut off inside the `read` list, as the list and the object are never closed.
  const std::string damaged = R"({"seen_feeds":["site"],"read":["site:1")";
  dir.write("state/news/read.json", damaged);
  ASSERT_EQ(read_read_state(dir.path()), core::ReadState{});
  // Uses "site:2" where the damaged file had "site:1", so reading these marks back shows that
  // nothing was merged from the old file.
  const core::ReadState marks{{core::NewsSource::Site}, {"site:2"}};
  ASSERT_TRUE(write_news_read_state(dir.path(), marks, wall()));
  EXPECT_EQ(read_read_state(dir.path()), marks);
  const auto kept = names_starting(dir, "state/news", "read.json.unreadable-");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(dir.read("state/news/" + kept[0]), damaged);
  // A file that reads is simply replaced.
  ASSERT_TRUE(write_news_read_state(dir.path(), core::ReadState{}, wall()));
  // Still the one copy from the first save; a second would mean that a good file had been judged
  // unreadable.
  EXPECT_EQ(names_starting(dir, "state/news", "read.json.unreadable-").size(), 1u);
}

}  // namespace
}  // namespace kovra::platform
