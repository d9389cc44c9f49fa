#pragma once

// What the launcher remembers between runs that is not a choice of the player: the launch
// journal, the accepted document revisions and the news read marks, each in a file of its own
// under "state". Also the rule that keeps a stored file that does not read before a save would
// replace it, so nothing the file held is lost.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/json/error.h"
#include "core/records/news.h"

namespace kovra::core {

// The launch journal: present only while a launch's outcome is not settled.
struct LaunchIntent {
  std::string server_id;
  std::uint64_t started_unix = 0;
  bool operator==(const LaunchIntent&) const = default;
};

// The revisions against which older catalogs and passports are refused.
struct Revisions {
  std::optional<std::uint64_t> catalog;            // none before the first accepted catalog
  std::map<std::string, std::uint64_t> passports;  // by server id; no order is promised
  bool operator==(const Revisions&) const = default;
};

// The news read marks.
struct ReadState {
  std::set<NewsSource> seen_feeds;  // feeds loaded at least once
  std::set<std::string> read;       // post keys: "site:" or "steam:" and the post's id
  bool operator==(const ReadState&) const = default;
};

[[nodiscard]] std::expected<LaunchIntent, json::Error> launch_intent_from_bytes(
    std::string_view bytes);
[[nodiscard]] std::expected<Revisions, json::Error> revisions_from_bytes(std::string_view bytes);
[[nodiscard]] std::expected<ReadState, json::Error> read_state_from_bytes(std::string_view bytes);

// The read marks the launcher starts with: those of the file, or none at all when the file is
// missing (none) or does not read.
[[nodiscard]] ReadState read_state_or_empty(std::optional<std::string_view> bytes);

// The indented forms; a stored file adds one line feed (`json::to_stored_file`).
[[nodiscard]] std::string serialize_launch_intent(const LaunchIntent& intent);
[[nodiscard]] std::string serialize_revisions(const Revisions& revisions);
[[nodiscard]] std::string serialize_read_state(const ReadState& state);

// What a save finds where it is about to write.
enum class ExistingFile {
  Missing,     // nothing to lose
  Readable,    // a file whose record reads: the save replaces it with the current record
  Unreadable,  // bytes that cannot be read or do not read as the record
};

// A file that does not read is kept before the first save would replace it: the launcher runs
// on defaults meanwhile, and the player's settings or the accepted revisions that guard against
// rollback stay recoverable by hand.
[[nodiscard]] constexpr bool keep_before_save(ExistingFile existing) {
  return existing == ExistingFile::Unreadable;
}

// The name under which such a file is kept beside its target: "settings.json.unreadable-1700000000"
// with the Unix time of the save; a later attempt at the same second adds "-2", "-3", ….
[[nodiscard]] std::string kept_file_name(std::string_view file_name, std::uint64_t unix_seconds,
                                         unsigned attempt);

}  // namespace kovra::core
