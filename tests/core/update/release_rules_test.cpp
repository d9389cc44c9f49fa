#include "core/update/release_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::core {
namespace {

constexpr std::string_view kManifest = "https://data.kovra.test/launcher/kovra/latest.json";

TEST(ReleaseRules, OnlyAReleaseInTheManifestsFolderOrBelowIsNextToIt) {
  const std::vector<std::pair<std::string, bool>> rows = {
      {"https://data.kovra.test/launcher/kovra/kovra-0.2.0", true},
      {"https://data.kovra.test/launcher/kovra/linux/kovra-0.2.0", true},
      {"https://DATA.kovra.test/launcher/kovra/kovra", true},
      {"HTTPS://data.kovra.test/launcher/kovra/kovra", true},
      {"https://data.kovra.test:443/launcher/kovra/kovra", true},
      {"https://data.kovra.test/launcher/kovra/", false},
      {"https://data.kovra.test/launcher/other/kovra", false},
      {"https://data.kovra.test/launcher/kovra-evil/kovra", false},
      {"https://other.test/launcher/kovra/kovra", false},
      {"https://data.kovra.test.evil.test/launcher/kovra/kovra", false},
      {"http://data.kovra.test/launcher/kovra/kovra", false},
      {"https://data.kovra.test/launcher/kovra/kovra?", false},
      {"https://data.kovra.test/launcher/kovra/kovra?v=1", false},
      {"https://data.kovra.test/launcher/kovra/kovra#top", false},
      {"https://data.kovra.test/launcher/kovra/../../evil/kovra", false},
      {"https://data.kovra.test/launcher/kovra/./kovra", false},
      {"https://data.kovra.test/launcher/kovra/sub/..", false},
      {"https://data.kovra.test/launcher/kovra/%2e%2e/%2E%2E/evil", false},
      {"https://data.kovra.test/launcher/kovra/..%2fevil", false},
      {"https://data.kovra.test/launcher/kovra/..%5Cevil", false},
      {"https://data.kovra.test/launcher/kovra/..\\..\\evil", false},
      {"https://user@data.kovra.test/launcher/kovra/kovra", false},
      {"https://data.kovra.test@evil.test/launcher/kovra/kovra", false},
      {"https://data.kovra.test:8443/launcher/kovra/kovra", false},
      {"https://data.kovra.test", false},
      {"kovra", false},
      {"https://data.kovra.test/launcher/kovra/a@b", true},
      {"https://data.kovra.test/launcher/kovra/kovra 0.2.0", false},
      {std::string("https://data.kovra.test/launcher/kovra/kovra\0/../../evil", 56), false},
      {"https://data.kovra.test/launcher/kovra/k\x7fovra", false},
  };
  for (const auto& [release, next] : rows) {
    EXPECT_EQ(is_next_to_manifest(kManifest, release), next) << release;
  }
  EXPECT_FALSE(is_next_to_manifest("http://data.kovra.test/launcher/kovra/latest.json",
                                   "https://data.kovra.test/launcher/kovra/kovra"));
}

TEST(ReleaseRules, OnlyAValidVersionStrictlyAboveTheRunningOneIsNewer) {
  const std::vector<std::pair<std::string, bool>> rows = {
      {"0.1.6", true},      {"0.2.0", true},       {"1.0.0", true},
      {"0.1.5", false},     {"0.1.4", false},      {"0.0.9", false},
      {"0.1.6-rc.1", true}, {"0.1.5-rc.1", false}, {"0.1.5+build.7", false},
      {"0.1.10", true},     {"v0.2.0", false},     {"0.2", false},
      {"0.2.0.1", false},   {"00.2.0", false},     {"0.2.0-", false},
      {"0.2.0-01", false},  {"", false},           {"18446744073709551616.0.0", false},
  };
  for (const auto& [offered, newer] : rows) {
    EXPECT_EQ(is_newer_version(offered, "0.1.5"), newer) << offered;
  }
}

TEST(ReleaseRules, PreReleasesAreOrderedAsSemanticVersioningSays) {
  const std::vector<std::string> ascending = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                                              "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                                              "1.0.0-rc.1",  "1.0.0"};
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    EXPECT_TRUE(is_newer_version(ascending[i + 1], ascending[i])) << ascending[i + 1];
    EXPECT_FALSE(is_newer_version(ascending[i], ascending[i + 1])) << ascending[i];
  }
}

}  // namespace
}  // namespace kovra::core
