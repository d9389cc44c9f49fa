/*
 * Converts the launch journal, the document revisions and the read marks between stored bytes and
 * records, under the field rules that state_files_json.h declares. The plain readers hand a parse
 * error to their caller; read_state_or_empty turns it into an empty record.
 */
#include "core/records/state_files.h"
#include "core/json/json.h"
#include "core/records/state_files_json.h"

#include <fmt/format.h>

namespace kovra::core {

std::expected<LaunchIntent, json::Error> launch_intent_from_bytes(std::string_view bytes) {
  return json::from_text<LaunchIntent>(bytes);
}

std::expected<Revisions, json::Error> revisions_from_bytes(std::string_view bytes) {
  return json::from_text<Revisions>(bytes);
}

std::expected<ReadState, json::Error> read_state_from_bytes(std::string_view bytes) {
  return json::from_text<ReadState>(bytes);
}

ReadState read_state_or_empty(std::optional<std::string_view> bytes) {
  if (!bytes)
    return {};
  auto read = read_state_from_bytes(*bytes);
  // The error is dropped here, so a caller cannot tell an unreadable file from an empty one by
  // this result.
  return read ? std::move(*read) : ReadState{};
}

std::string serialize_launch_intent(const LaunchIntent& intent) {
  return json::to_indented(intent);
}
std::string serialize_revisions(const Revisions& revisions) {
  return json::to_indented(revisions);
}
std::string serialize_read_state(const ReadState& state) {
  return json::to_indented(state);
}

std::string kept_file_name(std::string_view file_name, std::uint64_t unix_seconds,
                           unsigned attempt) {
  // Attempts 0 and 1 share the plain name, while attempt 2 for "a.json" at second 1700000000 gives
  // "a.json.unreadable-1700000000-2".
  if (attempt <= 1)
    return fmt::format("{}.unreadable-{}", file_name, unix_seconds);
  return fmt::format("{}.unreadable-{}-{}", file_name, unix_seconds, attempt);
}

}  // namespace kovra::core
