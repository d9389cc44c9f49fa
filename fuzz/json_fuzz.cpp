// Feeds arbitrary bytes to both reading roads. Whatever the input, a read gives a record or one
// failure; what parses writes back, in either layout, to text that parses to the same value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json/json.h"

namespace {

namespace json = kovra::core::json;

struct Entry {
  std::string id;
  std::optional<std::uint16_t> port;
  std::vector<std::string> tags;
  bool operator==(const Entry&) const = default;
};

const auto& describe(json::Tag<Entry>) {
  static const auto d = json::record<Entry>(
      "Entry", json::required("id", &Entry::id), json::optional("port", &Entry::port),
      json::with_default("tags", &Entry::tags, std::vector<std::string>{}));
  return d;
}

struct Doc {
  std::uint32_t schema = 0;
  std::vector<Entry> entries;
  std::map<std::string, std::int64_t> marks;
  json::Value extra;
  bool operator==(const Doc&) const = default;
};

const auto& describe(json::Tag<Doc>) {
  static const auto d = json::record<Doc>(
      "Doc", json::required("schema", &Doc::schema),
      json::with_default("entries", &Doc::entries, std::vector<Entry>{}),
      json::with_default("marks", &Doc::marks, std::map<std::string, std::int64_t>{}),
      json::with_default("extra", &Doc::extra, json::Value()));
  return d;
}

void check(bool ok) {
  if (!ok)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto first = json::from_text<Doc>(text);
  const auto value = json::parse(text);
  if (value) {
    for (auto layout : {json::Layout::Compact, json::Layout::Indented}) {
      const auto again = json::parse(json::to_text(*value, layout));
      check(again.has_value() && *again == *value);
    }
    const auto second = json::from_value<Doc>(*value);
    // Both roads agree wherever the text holds no repeated key (the only place they may differ).
    if (first)
      check(second.has_value() && *second == *first);
  } else if (value.error().message != "number out of range") {
    // A skipped number needs only its form, so that one failure of a value may pass the first road.
    check(!first.has_value());
  }
  if (first) {
    const auto back = json::from_text<Doc>(json::to_stored_file(*first));
    check(back.has_value() && *back == *first);
  }
  return 0;
}
