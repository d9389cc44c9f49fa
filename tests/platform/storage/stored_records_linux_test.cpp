// Saves of the record files over whatever stands at a record's name in place of its file: a FIFO,
// a link (to /dev/zero, or to a good file elsewhere) or a file over the record's bound. Nothing is
// waited on, nothing is read without end, nothing is written through a link: the save replaces the
// name itself, and a record whose file that does not read is kept first keeps the entry itself
// (the link, the FIFO) under its kept name.

#include "core/records/settings.h"
#include "core/records/state_files.h"
#include "platform/storage/community_files.h"
#include "platform/storage/data_dir.h"
#include "platform/storage/files.h"
#include "platform/storage/stored_records.h"
#include "tests/support/address_space_linux.h"
#include "tests/support/fifo_watch_linux.h"
#include "tests/support/file_failures.h"
#include "tests/support/manual_clock.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kovra::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

const WallClock& save_clock() {
  static const test::ManualWallClock clock(
      std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)));
  return clock;
}

const std::string kSavedKey(40, 'k');

// One record file and its save.
struct SavedFile {
  std::string relative;
  std::uint64_t bound;
  // Whether a file there that does not read is kept beside it before the save.
  bool kept;
  std::function<std::expected<void, PlatformError>(const fs::path& data)> save;
  // Whether the file now there reads as what was saved.
  std::function<bool(const fs::path& data)> saved;
};

core::Settings settings_to_save() {
  core::Settings settings = core::unusable_file_settings();
  settings.server_id = "eu-1";
  return settings;
}

const core::Revisions kRevisionsToSave{12, {{"eu-1", 3}}};
const core::ReadState kMarksToSave{{core::NewsSource::Site}, {"site:1"}};
const core::LaunchIntent kIntentToSave{"eu-1", 1'700'000'000};

const SavedFile kSavedFiles[] = {
    {"settings.json", kSettingsReadLimit, true,
     [](const fs::path& data) { return write_settings(data, settings_to_save(), save_clock()); },
     [](const fs::path& data) { return read_settings(data) == settings_to_save(); }},
    {"state/revisions.json", kRevisionsReadLimit, true,
     [](const fs::path& data) { return save_revisions(data, kRevisionsToSave, save_clock()); },
     [](const fs::path& data) { return read_revisions(data) == kRevisionsToSave; }},
    {"state/news/read.json", kReadMarksReadLimit, true,
     [](const fs::path& data) { return write_news_read_state(data, kMarksToSave, save_clock()); },
     [](const fs::path& data) { return read_read_state(data) == kMarksToSave; }},
    {"state/launch.json", kLaunchIntentReadLimit, false,
     [](const fs::path& data) { return save_launch_intent(data, kIntentToSave); },
     [](const fs::path& data) {
       const auto read = read_launch_intent(data);
       return read && *read && **read == kIntentToSave;
     }},
    {"signin.key", kSigninKeyReadLimit, false,
     [](const fs::path& data) { return write_signin_key(data, kSavedKey); },
     [](const fs::path& data) {
       const auto read = read_signin_key(data);
       return read && *read && (*read)->text() == kSavedKey;
     }},
};

struct SavePlant {
  std::string name;
  std::function<void(const fs::path& at, const fs::path& elsewhere, std::uint64_t bound)> make;
};

const std::string kElsewhereText = "the player's own file elsewhere";

const SavePlant kSavePlants[] = {
    {"a FIFO", [](const fs::path& at, const fs::path&,
                  std::uint64_t) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
    {"a link to /dev/zero", [](const fs::path& at, const fs::path&,
                               std::uint64_t) { fs::create_symlink("/dev/zero", at); }},
    {"a link to a file elsewhere",
     [](const fs::path& at, const fs::path& elsewhere, std::uint64_t) {
       test::write_file(elsewhere, kElsewhereText);
       fs::create_symlink(elsewhere, at);
     }},
    {"a file over the bound",
     [](const fs::path& at, const fs::path&, std::uint64_t bound) {
       test::write_file(at, std::string(bound + 1, ' '));
     }},
};

// On a file system with hard links and on one without: there a FIFO or a link is not kept (a
// copy would read it), the file over the bound is copied a piece at a time.
TEST(SaveOverWhatStandsInTheFilesPlace, ReplacesTheNameAndKeepsTheEntryItself) {
  for (const bool hard_links : {true, false}) {
    for (const SavedFile& file : kSavedFiles) {
      for (const SavePlant& plant : kSavePlants) {
        SCOPED_TRACE(file.relative + ", " + plant.name + (hard_links ? "" : ", no hard links"));
        const TempDir dir;
        const TempDir outside;
        const fs::path at = dir / file.relative;
        const fs::path elsewhere = outside / "file";
        fs::create_directories(at.parent_path());
        plant.make(at, elsewhere, file.bound);
        const test::NamedEntry planted = test::named_entry(at);

        FileCalls calls = system_file_calls();
        if (!hard_links) {
          calls.link = [](FileCalls::Path, FileCalls::Path) {
            return test::fail_file_call(test::kCrossDeviceCode);
          };
        }
        test::FifoWatch watch(at);
        std::expected<void, PlatformError> saved;
        {
          const ScopedFileCalls in_force(calls);
          const test::AddressSpaceBound bound;
          saved = file.save(dir.path());
        }
        EXPECT_FALSE(watch.done()) << "the save waited on the FIFO";
        ASSERT_TRUE(saved) << saved.error().describe();

        EXPECT_EQ(fs::symlink_status(at).type(), fs::file_type::regular);
        EXPECT_TRUE(file.saved(dir.path()));
        if (plant.name == "a link to a file elsewhere")
          EXPECT_EQ(test::whole_file(elsewhere), kElsewhereText);

        const std::string name = fs::path(file.relative).filename().string();
        const std::string kept_name = name + ".unreadable-1700000000";
        const bool kept = file.kept && (hard_links || plant.name == "a file over the bound");
        std::vector<std::string> names{name};
        if (kept)
          names.push_back(kept_name);
        EXPECT_EQ(dir.list(fs::path(file.relative).parent_path().string()), names);
        if (kept)
          EXPECT_EQ(test::named_entry(at.parent_path() / kept_name), planted);
      }
    }
  }
}

}  // namespace
}  // namespace kovra::platform
