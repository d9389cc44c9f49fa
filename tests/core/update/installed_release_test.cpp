#include "core/update/installed_release.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::core {
namespace {

TEST(InstalledRelease, TheStoredFileReadsBackAndALaterVersionsKeysAreLeftAlone) {
  const InstalledRelease installed{
      .version = "0.2.0", .replaced = "0.1.5", .program = "C:\\Games\\KOVRA\\kovra.exe"};
  const std::string file = installed_release_file(installed);
  EXPECT_EQ(file,
            "{\n  \"version\": \"0.2.0\",\n  \"replaced\": \"0.1.5\",\n  \"program\": "
            "\"C:\\\\Games\\\\KOVRA\\\\kovra.exe\"\n}\n");
  EXPECT_EQ(installed_release_from_bytes(file), installed);
  EXPECT_EQ(installed_release_from_bytes(
                R"({"version":"0.2.0","replaced":"0.1.5","program":"C:\\Games\\KOVRA\\kovra.exe",)"
                R"("installed_at":1767225600})"),
            installed);
  // The record of a launcher from before records named their program.
  const InstalledRelease older{.version = "0.2.0", .replaced = "0.1.5", .program = std::nullopt};
  EXPECT_EQ(installed_release_from_bytes(R"({"version":"0.2.0","replaced":"0.1.5"})"), older);
  for (const std::string bytes :
       {R"({"version":"0.2.0"})", R"({"replaced":"0.1.5"})", R"({"version":2,"replaced":"0.1.5"})",
        R"({"version":"0.2.0","replaced":"0.1.5","program":7})", "", "{"}) {
    EXPECT_FALSE(installed_release_from_bytes(bytes).has_value()) << bytes;
  }
}

TEST(InstalledRelease, OnlyTheSameReleaseUnderTheVersionItReplacedWasInstalledToNoEffect) {
  const InstalledRelease installed{.version = "0.2.0", .replaced = "0.1.5", .program = {}};
  struct Row {
    std::string offered;
    std::string running;
    bool no_effect;
  };
  const std::vector<Row> rows = {
      {"0.2.0", "0.1.5", true},
      {"0.2.1", "0.1.5", false},  // a later release is an update as ever
      {"0.2.0", "0.2.0", false},  // the install took
      {"0.2.0", "0.1.4", false},  // another launcher on this data folder
  };
  for (const auto& row : rows) {
    EXPECT_EQ(installed_to_no_effect(installed, row.offered, row.running), row.no_effect)
        << row.offered << " over " << row.running;
  }
}

}  // namespace
}  // namespace kovra::core
