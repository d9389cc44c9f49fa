#pragma once

// Declarations of the records and enums of state_files.h (core/json/declare.h): include where they
// are read, written or printed in their log form.

#include <optional>
#include <string_view>

#include "core/json/declare.h"
#include "core/json/json.h"
#include "core/records/news_json.h"
#include "core/records/state_files.h"

namespace kovra::core {

inline const auto& describe(json::Tag<LaunchIntent>) {
  static const auto d = json::record<LaunchIntent>(
      "LaunchIntent", json::required("server_id", &LaunchIntent::server_id),
      json::required("started_unix", &LaunchIntent::started_unix));
  return d;
}

inline const auto& describe(json::Tag<Revisions>) {
  static const auto d = json::record<Revisions>(
      "Revisions", json::with_default("catalog", &Revisions::catalog, std::nullopt),
      json::with_default("passports", &Revisions::passports,
                         std::map<std::string, std::uint64_t>{}));
  return d;
}

inline const auto& describe(json::Tag<ReadState>) {
  static const auto d = json::record<ReadState>(
      "ReadState", json::with_default("seen_feeds", &ReadState::seen_feeds, std::set<NewsSource>{}),
      json::with_default("read", &ReadState::read, std::set<std::string>{}));
  return d;
}

// Judges the bytes found at the target (none: the bytes could not be read) by the record's reader.
template <class T>
[[nodiscard]] ExistingFile judge_existing_file(std::optional<std::string_view> bytes) {
  if (!bytes)
    return ExistingFile::Unreadable;
  return json::from_text<T>(*bytes) ? ExistingFile::Readable : ExistingFile::Unreadable;
}

}  // namespace kovra::core
