// What stands at the name of a file that the coordinator reads when it is made, in place of that
// file: a FIFO, a link (to /dev/zero, or to a good file elsewhere) or a file over the file's bound.
// Creation goes on at once with that file's fallback, logs once what it ignored (its path and
// why), and leaves what stands there, and what a link leads to, as they were.

#include "platform/storage/community_files.h"
#include "platform/storage/data_dir.h"
#include "platform/storage/files.h"
#include "platform/storage/stored_records.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/documents/server_list_loading.h"
#include "runtime/coordinator/state/coordinator_state.h"
#include "tests/support/address_space_linux.h"
#include "tests/support/child_process.h"
#include "tests/support/coordinator_fixture.h"
#include "tests/support/fifo_watch_linux.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

namespace fs = std::filesystem;
using test::CoordinatorFixture;

std::string journal_text(std::string_view server, std::int64_t started) {
  return "{\"server_id\": \"" + std::string(server) +
         "\", \"started_unix\": " + std::to_string(started) + "}\n";
}

// One file that creation reads.
struct StoredFile {
  std::string name;
  std::string relative;
  // A file that would read: a link to it is not followed, and one over the bound is this padded.
  std::string good;
  std::uint64_t bound;
  // The log line's words before ": <path>: <why>".
  std::string line;
  // Whether a file over the bound is removed, as that file is when it does not read.
  bool over_bound_removed = false;
  // The fallback of a file that does not read, given the refusal's text.
  std::function<void(CoordinatorFixture&, const std::string& why)> fallback;
};

const StoredFile kStartFiles[] = {
    {"settings", "settings.json", R"({"server_id": "eu-1", "language": "de"})",
     platform::kSettingsReadLimit, "settings: the settings file is ignored", false,
     [](CoordinatorFixture& f, const std::string&) {
       f.state([](const CoordinatorState& s) {
         EXPECT_EQ(s.settings, core::unusable_file_settings());
       });
     }},
    {"revisions", "state/revisions.json", R"({"catalog": 7, "passports": {"eu-1": 3}})",
     platform::kRevisionsReadLimit, "server list: the record of accepted revisions is ignored",
     false,
     [](CoordinatorFixture& f, const std::string& why) {
       f.state([&](const CoordinatorState& s) {
         EXPECT_EQ(s.server_list.revisions, core::Revisions{});
         ASSERT_TRUE(s.server_list.revisions_unavailable);
         EXPECT_NE(s.server_list.revisions_unavailable->find("(" + why + ")"), std::string::npos)
             << *s.server_list.revisions_unavailable;
       });
     }},
    {"journal", "state/launch.json", journal_text("eu-1", CoordinatorFixture::kStartUnix - 100),
     platform::kLaunchIntentReadLimit, "launch journal unreadable", true,
     [](CoordinatorFixture& f, const std::string&) {
       f.state([](const CoordinatorState& s) { EXPECT_FALSE(s.game.pending_launch); });
       EXPECT_FALSE(f.logged("watching the launch for eu-1 from 100 s ago"));
     }},
    {"read_marks", "state/news/read.json", R"({"read": ["site:1", "steam:2"]})",
     platform::kReadMarksReadLimit, "news: the read marks are ignored", false,
     [](CoordinatorFixture& f, const std::string&) {
       f.state([](const CoordinatorState& s) {
         EXPECT_TRUE(s.community.news.read_marks.read.empty());
         EXPECT_TRUE(s.community.news.read_marks.seen_feeds.empty());
       });
     }},
    {"signin_key", "signin.key", std::string(40, 'k'), platform::kSigninKeyReadLimit,
     "steam sign-in: key file not read", false,
     [](CoordinatorFixture& f, const std::string&) {
       f.state([](const CoordinatorState& s) {
         EXPECT_FALSE(s.community.sign_in_key.key);
         EXPECT_TRUE(s.community.sign_in_key.sign_in_available);
       });
       EXPECT_EQ(f.last_snapshot().body.sign_in.state, core::SignInState::SignedOut);
     }},
    {"servers", "servers.json", R"({"servers": [["eu-1", "EU", "eu.kovra.test", 2302]]})",
     platform::kServersReadLimit, "server list: servers.json is ignored", false,
     [](CoordinatorFixture& f, const std::string& why) {
       const core::ConfigError problem{core::ConfigError::Unreadable{"servers.json", why}};
       f.state([&](const CoordinatorState& s) {
         EXPECT_EQ(s.server_list.config_error, problem);
         EXPECT_TRUE(s.server_list.servers.empty());
       });
       EXPECT_EQ(f.last_snapshot().body.config_error, problem);
     }},
};

// What is planted at the file's name.
struct StartPlant {
  std::string name;
  std::function<void(const fs::path& at, const fs::path& elsewhere, const StoredFile& file)> make;
  std::function<std::string(const StoredFile& file)> why;
};

std::string padded_over_bound(const StoredFile& file) {
  return file.good + std::string(file.bound + 1 - file.good.size(), ' ');
}

const StartPlant kStartPlants[] = {
    {"a FIFO",
     [](const fs::path& at, const fs::path&, const StoredFile&) {
       ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
     },
     [](const StoredFile&) { return std::string(platform::kNotARegularFile); }},
    {"a link to /dev/zero",
     [](const fs::path& at, const fs::path&, const StoredFile&) {
       fs::create_symlink("/dev/zero", at);
     },
     [](const StoredFile&) { return std::string(platform::kLinkNotFollowed); }},
    {"a link to a good file elsewhere",
     [](const fs::path& at, const fs::path& elsewhere, const StoredFile& file) {
       test::write_file(elsewhere, file.good);
       fs::create_symlink(elsewhere, at);
     },
     [](const StoredFile&) { return std::string(platform::kLinkNotFollowed); }},
    {"a file over its bound",
     [](const fs::path& at, const fs::path&, const StoredFile& file) {
       test::write_file(at, padded_over_bound(file));
     },
     [](const StoredFile& file) { return "larger than " + std::to_string(file.bound) + " bytes"; }},
};

void PrintTo(const StoredFile& file, std::ostream* out) {
  *out << file.relative;
}

class CreationBesideAStoredFile : public ::testing::TestWithParam<StoredFile> {};

TEST_P(CreationBesideAStoredFile, WhatStandsInItsPlaceIsIgnoredAndLeftAsItIs) {
  const StoredFile& file = GetParam();
  for (const StartPlant& plant : kStartPlants) {
    SCOPED_TRACE(plant.name);
    CoordinatorFixture f;
    f.use_site();
    const test::TempDir outside;
    const fs::path at = f.data_dir() / file.relative;
    const fs::path elsewhere = outside / fs::path(file.relative).filename().string();
    fs::create_directories(at.parent_path());
    plant.make(at, elsewhere, file);
    const test::NamedEntry planted = test::named_entry(at);
    const std::string why = plant.why(file);

    test::FifoWatch watch(at);
    {
      // Should a read follow the link to /dev/zero after all, it ends in bad_alloc here.
      const test::AddressSpaceBound bound;
      f.create();
    }
    // Another load of the list, as a catalog round makes: the line is not logged again.
    load_server_list(f.coordinator());
    EXPECT_FALSE(watch.done()) << "the start waited on the FIFO";

    EXPECT_EQ(f.last_snapshot().seq, 1u);
    file.fallback(f, why);
    const std::string expected = file.line + ": " + at.string() + ": " + why;
    std::vector<std::string> naming;
    for (const auto& line : f.log_lines()) {
      if (line.find(at.string()) != std::string::npos)
        naming.push_back(line);
    }
    EXPECT_EQ(naming, std::vector<std::string>{expected});

    if (plant.name == "a file over its bound" && file.over_bound_removed) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(at)));
    } else {
      EXPECT_EQ(test::named_entry(at), planted);
    }
    if (fs::exists(elsewhere))
      EXPECT_EQ(test::whole_file(elsewhere), file.good);
  }
}

INSTANTIATE_TEST_SUITE_P(EachFile, CreationBesideAStoredFile, ::testing::ValuesIn(kStartFiles),
                         [](const auto& info) { return info.param.name; });

// The record of accepted revisions stays refused while something else stands in its place, and the
// advice names what stands there, which is what the player deletes.
TEST(CoordinatorCreation, TheRevisionsAdviceNamesWhatStandsInTheRecordsPlace) {
  struct Row {
    std::string name;
    std::function<void(const fs::path&)> plant;
    std::string advice;
  };
  const std::vector<Row> rows = {
      {"a FIFO", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
       "a special file stands in its place: delete that special file to start the record anew"},
      {"a link", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); },
       "a link stands in its place: delete that link to start the record anew"},
      {"a link that leads nowhere",
       [](const fs::path& at) { fs::create_symlink(at.parent_path() / "gone.json", at); },
       "a link stands in its place: delete that link to start the record anew"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CoordinatorFixture f;
    const fs::path at = f.data_dir() / "state" / "revisions.json";
    fs::create_directories(at.parent_path());
    row.plant(at);
    test::FifoWatch watch(at);
    f.create();
    EXPECT_FALSE(watch.done());
    const auto detail = f.state(
        [](const CoordinatorState& s) { return s.server_list.revisions_unavailable.value_or(""); });
    EXPECT_TRUE(detail.ends_with("; " + row.advice)) << detail;
  }
}

// The journal's own file is removed when it does not read; where that removal fails (its folder
// refuses it), the line says so and creation goes on.
TEST(CoordinatorCreation, AJournalThatCannotBeRemovedIsLoggedAndCreationGoesOn) {
  CoordinatorFixture f;
  f.write("state/launch.json", "{}");
  const fs::path state = f.data_dir() / "state";
  ::chmod(state.c_str(), 0555);
  {
    const test::WithoutFileAccessOverride as_the_player;
    f.create();
  }
  ::chmod(state.c_str(), 0755);
  std::vector<std::string> lines;
  for (const auto& line : f.log_lines()) {
    if (line.starts_with("launch journal"))
      lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("launch journal unreadable: missing field")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("launch journal not written: ")) << lines[1];
  EXPECT_TRUE(f.exists("state/launch.json"));
  EXPECT_EQ(f.last_snapshot().seq, 1u);
}

}  // namespace
}  // namespace kovra::runtime
