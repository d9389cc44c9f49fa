#include "platform/system/event_logs.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/fake_os_services.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

using test::FakeOs;
using test::TempDir;
namespace fs = std::filesystem;

EventStep record(std::string xml) {
  return {EventStep::Record{std::move(xml)}};
}

TEST(EventLogTest, NewestMaxRecordsComeBackOldestFirst) {
  FakeOs os;
  os.event_log->channels["Application"] = {
      record("e5"), record("e4"), {EventStep::Record{std::nullopt}}, record("e3"), record("e2")};
  auto texts = query_event_log(*os.services(), "Application", "EventID=1", 3);
  ASSERT_TRUE(texts);
  EXPECT_EQ(*texts, (std::vector<std::string>{"e3", "e4", "e5"}));
  EXPECT_EQ(os.event_log->queries().back().second, "*[System[EventID=1]]");
  EXPECT_EQ(query_event_log(*os.services(), "Application", "x", 0),
            std::optional(std::vector<std::string>{}));

  os.event_log->channels["Application"] = {};
  EXPECT_EQ(query_event_log(*os.services(), "Application", "x", 5),
            std::optional(std::vector<std::string>{}));
  os.event_log->channels["Application"] = {record("e1"), {EventStep::Broken{1460}}};
  EXPECT_FALSE(query_event_log(*os.services(), "Application", "x", 5));
  EXPECT_FALSE(query_event_log(*os.services(), "Missing", "x", 5));
  EXPECT_TRUE(recent_defender_events(*os.services(), 30).empty());
}

TEST(EventLogTest, OversizedRecordsAreLeftOutAndTimesCapped) {
  FakeOs os;
  os.event_log->channels["Application"] = {record(std::string(1048577, 'x')), record("small")};
  EXPECT_EQ(*query_event_log(*os.services(), "Application", "x", 5),
            (std::vector<std::string>{"small"}));
  EXPECT_NE(app_crash_condition(4294968).find("<= 4294967295]"), std::string::npos);
  EXPECT_NE(app_crash_condition(60).find("<= 60000]"), std::string::npos);
}

TEST(CrashDumpTest, DumpNamesAndMissingFolders) {
  TempDir dir;
  FakeOs os;
  EXPECT_FALSE(list_crash_dumps(*os.services()));
  os.machine->env["LOCALAPPDATA"] = dir.path().string();
  EXPECT_EQ(list_crash_dumps(*os.services()), std::optional(std::vector<core::CrashDump>{}));
  // The Windows form of the folder name joins with a backslash.
  const fs::path folder = dir.path().string() + "\\DayZ";
  fs::create_directories(folder);
  for (const char* name : {"CRASH.MDMP", ".mdmp", "x.dmp"})
    std::ofstream(folder / name) << "d";
  auto dumps = list_crash_dumps(*os.services());
  ASSERT_TRUE(dumps);
  std::vector<std::string> names;
  for (const auto& dump : *dumps) {
    names.push_back(dump.name);
    EXPECT_GT(dump.modified, 1600000000U);
  }
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{".mdmp", "CRASH.MDMP"}));
}

}  // namespace
}  // namespace kovra::platform
