/*
 * Checks the paths built from an instance id and the rule that decides whether a reading's restart
 * time still counts, including at both ends of the 64-bit clock.
 */
#include "core/instance_documents.h"

#include <gtest/gtest.h>

#include <optional>

namespace kovra::core {
namespace {

TEST(InstanceDocumentPaths, NameTheThreeFiles) {
  EXPECT_EQ(world_document_path("eu-1"), "instances/eu-1/world.json");
  EXPECT_EQ(status_document_path("eu-1"), "instances/eu-1/status.json");
  EXPECT_EQ(admission_document_path("eu-1"), "instances/eu-1/admission.json");
  // An id that would step out of its directory gives no path.
  EXPECT_EQ(admission_document_path("../x"), std::nullopt);
}

TEST(FreshWithinWindow, TakesOnlyARecentFutureRestart) {
  constexpr std::uint64_t now = 1'700'000'000;
  struct Case {
    const char* what;
    std::optional<std::uint64_t> restart;
    std::uint64_t observed;
    std::optional<std::uint64_t> result;
  };
  // The observation may lie up to 900 s from now on either side, 900 included. The restart must
  // also be later than both now and the observation, so now + 10 fails against an observation at
  // now + 20.
  const Case cases[] = {
      {"observed 900 s ago", now + 60, now - 900, now + 60},
      {"observed 901 s ago", now + 60, now - 901, std::nullopt},
      {"observed 900 s ahead", now + 1000, now + 900, now + 1000},
      {"observed 901 s ahead", now + 1000, now + 901, std::nullopt},
      {"restart at now", now, now - 10, std::nullopt},
      {"restart in the past", now - 1, now - 10, std::nullopt},
      {"restart before the observation", now + 10, now + 20, std::nullopt},
      {"restart at the observation", now + 20, now + 20, std::nullopt},
      {"no restart", std::nullopt, now, std::nullopt},
  };
  for (const auto& c : cases) {
    const StatusReading reading{c.restart, now, c.observed};
    EXPECT_EQ(fresh_within_window(reading, now), c.result) << c.what;
  }
}

TEST(FreshWithinWindow, SurvivesTheEndsOfTheClock) {
  EXPECT_EQ(fresh_within_window({std::uint64_t{5}, 0, 0}, 0), 5u);
  const std::uint64_t max = UINT64_MAX;
  // Here now + 900 would wrap round to 699, so a check written as that sum would refuse an
  // observation only 100 s ahead.
  EXPECT_EQ(fresh_within_window({max, 0, max - 100}, max - 200), max);
  EXPECT_EQ(fresh_within_window({max, 0, 0}, max), std::nullopt);
}

}  // namespace
}  // namespace kovra::core
