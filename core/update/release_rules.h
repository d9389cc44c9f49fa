#pragma once

// What makes a release in the update manifest one the launcher may install: it lies next to the
// manifest, and its version is a semantic version above the running one.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::core {

// MAJOR.MINOR.PATCH with an optional "-pre.release" and "+build" (ignored when comparing); numbers
// without leading zeros.
struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> prerelease;
};

[[nodiscard]] std::optional<SemanticVersion> parse_semantic_version(std::string_view text);
// Precedence as semantic versioning orders it: a pre-release comes before its release.
[[nodiscard]] std::strong_ordering compare_versions(const SemanticVersion& a,
                                                    const SemanticVersion& b);
// True only when both parse and `offered` is strictly above `running`.
[[nodiscard]] bool is_newer_version(std::string_view offered, std::string_view running);

// Whether the release's download address lies in the manifest's folder or below it: https, the
// manifest's host and port, no user info, query (a lone "?" too) or fragment, and a path that
// cannot step out of the folder (no "." or ".." segments, no backslash, no escaped ".", "/" or
// "\").
[[nodiscard]] bool is_next_to_manifest(std::string_view manifest_url, std::string_view release_url);

}  // namespace kovra::core
