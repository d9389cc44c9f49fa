#include <windows.h>

#include <gtest/gtest.h>

#include "platform/context/event_logs.h"
#include "platform/os/os_services.h"
#include "tests/support/wine.h"

namespace kovra::platform {
namespace {

const OsServices& event_log_os() {
  return *system_os_services();
}

TEST(Win32EventLog, AChannelThatDoesNotExistCannotBeQueried) {
  EXPECT_EQ(event_log_os().event_log->query("Kovra-No-Such-Channel/Operational", "*"), nullptr);
}

// Wine has no event log queries: the records' decoding is tested on recorded renderings
// (event_logs_test.cpp). Here the readers must answer "no list" there without failing, and read
// the real log on Windows.
TEST(Win32EventLog, TheReadersAnswerOverTheRealLog) {
  const auto crashes = recent_app_crashes(event_log_os(), 60);
  const auto threats = recent_defender_events(event_log_os(), 30);
  if (test::running_under_wine()) {
    EXPECT_EQ(crashes, std::nullopt);
    EXPECT_TRUE(threats.empty());
    return;
  }
  EXPECT_TRUE(crashes);
}

TEST(Win32EventLog, RecordsComeAsTheirWholeXml) {
  auto cursor = event_log_os().event_log->query("Application", "*");
  if (cursor == nullptr && test::running_under_wine())
    GTEST_SKIP() << "Wine has no event log queries";
  ASSERT_NE(cursor, nullptr);
  for (int i = 0; i < 3; ++i) {
    const EventStep step = cursor->next();
    if (std::holds_alternative<EventStep::End>(step.value))
      break;
    ASSERT_TRUE(std::holds_alternative<EventStep::Record>(step.value));
    const auto& xml = std::get<EventStep::Record>(step.value).xml;
    ASSERT_TRUE(xml);
    EXPECT_TRUE(xml->starts_with("<Event xmlns=")) << *xml;
    EXPECT_TRUE(xml->ends_with("</Event>")) << *xml;
  }
}

}  // namespace
}  // namespace kovra::platform
