// The program kovra without its window (the switch only tests pass), as a player's system runs it:
// its snapshots as lines on its standard output. Where its data folder cannot be written, the
// snapshots say where the log's lines went instead, so that the page names that place.

#include "app/app_identity.h"
#include "app/console_launcher.h"
#include "core/json/json.h"
#include "tests/support/fifo_watch_linux.h"
#include "tests/support/piped_program.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kStartLimit = 60s;  // generous: a start on a loaded machine

// What the newest snapshot says of the log's place.
struct ToldPlace {
  std::optional<std::string> elsewhere;
  bool lost = false;
};

std::optional<ToldPlace> told_place(const std::string& json) {
  const auto root = core::json::parse(json);
  const auto* launcher = root ? root->find("launcher") : nullptr;
  const auto* elsewhere = launcher ? launcher->find("log_elsewhere") : nullptr;
  const auto* lost = launcher ? launcher->find("log_lost") : nullptr;
  if (!elsewhere || !lost || !lost->get_if<bool>())
    return std::nullopt;
  ToldPlace place;
  place.lost = *lost->get_if<bool>();
  if (const auto* text = elsewhere->get_if<std::string>())
    place.elsewhere = *text;
  return place;
}

// A data folder, and in the second row the temporary folder too, that the program may not write
// (by their modes, which hold for it even where the test runs as root): its log's lines go to a
// log of its own in the temporary folder, or only to standard error, and the snapshot says so,
// whenever the log moved.
TEST(ConsoleLauncher, WhereItsDataFolderCannotBeWrittenTheSnapshotSaysWhereTheLogWent) {
  struct Row {
    std::string name;
    bool temporary_writable;
  };
  for (const Row& row :
       {Row{"a read-only data folder", true}, Row{"a read-only temporary folder too", false}}) {
    SCOPED_TRACE(row.name);
    const TempDir dir;
    const fs::path data = dir / "data" / kovra::app::kAppId;
    const fs::path temporary = dir / "temporary";
    fs::create_directories(data);
    fs::create_directories(temporary);
    ::chmod(data.c_str(), 0555);
    if (!row.temporary_writable)
      ::chmod(temporary.c_str(), 0555);

    PipedProgram program({KOVRA_PROGRAM, std::string(kovra::app::kConsoleLauncherSwitch)},
                         {.env = {{"XDG_DATA_HOME", (dir / "data").string()},
                                  {"XDG_CONFIG_HOME", (dir / "config").string()},
                                  {"XDG_CACHE_HOME", (dir / "cache").string()},
                                  {"HOME", (dir / "home").string()},
                                  {"TMPDIR", temporary.string()}},
                          .file_modes_hold = true});
    // A line the data folder refuses, whatever the start logged before it: the place is told
    // either way.
    program.send(R"(set_language {"language":"de"})");
    std::optional<ToldPlace> place;
    std::string last;
    const auto until = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < until) {
      const auto line = program.line(1s);
      if (!line || !line->starts_with("snapshot "))
        continue;
      last = *line;
      place = told_place(line->substr(std::string_view("snapshot ").size()));
      if (place && (place->elsewhere || place->lost))
        break;
    }
    ASSERT_TRUE(place && (place->elsewhere || place->lost)) << last;

    if (row.temporary_writable) {
      ASSERT_TRUE(place->elsewhere) << last;
      EXPECT_FALSE(place->lost);
      const fs::path file = *place->elsewhere;
      EXPECT_EQ(file.parent_path(), temporary);
      EXPECT_TRUE(std::regex_match(file.filename().string(),
                                   std::regex(R"(kovra-launcher\.[0-9]+\.0\.log)")))
          << file;
      EXPECT_NE(whole_file(file).find(": its lines go to this file\n"), std::string::npos)
          << whole_file(file);
    } else {
      EXPECT_EQ(place->elsewhere, std::nullopt);
      EXPECT_TRUE(place->lost) << last;
      EXPECT_TRUE(fs::is_empty(temporary));
    }
    EXPECT_TRUE(fs::is_empty(data)) << "nothing written into the data folder";
    program.close_input();
    EXPECT_EQ(program.wait_end(), 0);
    ::chmod(data.c_str(), 0755);
    ::chmod(temporary.c_str(), 0755);
  }
}

// The program with its data, settings, cache, home and temporary folders in `dir`.
PipedProgram started_in(const TempDir& dir) {
  return PipedProgram({KOVRA_PROGRAM, std::string(kovra::app::kConsoleLauncherSwitch)},
                      {.env = {{"XDG_DATA_HOME", (dir / "data").string()},
                               {"XDG_CONFIG_HOME", (dir / "config").string()},
                               {"XDG_CACHE_HOME", (dir / "cache").string()},
                               {"HOME", (dir / "home").string()},
                               {"TMPDIR", dir.path().string()}}});
}

// The tests that drive the program wait for "ready" as its first line; the first snapshot is
// forwarded on another thread, and once came first on a busy machine.
TEST(ConsoleLauncher, SaysReadyBeforeItsFirstSnapshot) {
  const TempDir dir;
  PipedProgram program = started_in(dir);
  EXPECT_EQ(program.line(kStartLimit), std::optional<std::string>("ready"));
  program.close_input();
  EXPECT_EQ(program.wait_end(), 0);
}

// A FIFO where "settings.json" belongs, as anything could stand there: the launcher starts at once
// on the settings of a start without a usable file and names what it ignored in its log; a setting
// saved afterwards takes the name with the file, and the FIFO stays beside it.
TEST(ConsoleLauncher, AFifoAtTheSettingsFileHoldsUpNoStart) {
  const TempDir dir;
  const fs::path data = dir / "data" / kovra::app::kAppId;
  fs::create_directories(data);
  const fs::path settings = data / "settings.json";
  ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);
  FifoWatch watch(settings);
  PipedProgram program = started_in(dir);
  EXPECT_EQ(program.line(kStartLimit), std::optional<std::string>("ready"));
  program.send(R"(set_language {"language":"de"})");
  bool saved = false;
  const auto until = std::chrono::steady_clock::now() + kStartLimit;
  while (!saved && std::chrono::steady_clock::now() < until) {
    const auto line = program.line(1s);
    if (!line || !line->starts_with("snapshot "))
      continue;
    const auto root = core::json::parse(line->substr(std::string_view("snapshot ").size()));
    const auto* chosen = root ? root->find("settings") : nullptr;
    const auto* language = chosen ? chosen->find("language") : nullptr;
    saved = language && language->get_if<std::string>() && *language->get_if<std::string>() == "de";
  }
  EXPECT_TRUE(saved);
  program.close_input();
  EXPECT_EQ(program.wait_end(), 0);
  EXPECT_FALSE(watch.done()) << "the launcher waited on the FIFO";

  const std::string log = whole_file(data / "logs" / "launcher.log");
  EXPECT_NE(log.find(" settings: the settings file is ignored: " + settings.string() +
                     ": not a regular file\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(fs::symlink_status(settings).type(), fs::file_type::regular);
  EXPECT_NE(whole_file(settings).find("\"language\": \"de\""), std::string::npos);
  std::vector<fs::file_type> kept;
  for (const auto& entry : fs::directory_iterator(data)) {
    if (entry.path().filename().string().starts_with("settings.json.unreadable-"))
      kept.push_back(entry.symlink_status().type());
  }
  EXPECT_EQ(kept, std::vector<fs::file_type>{fs::file_type::fifo});
}

}  // namespace
}  // namespace kovra::test
