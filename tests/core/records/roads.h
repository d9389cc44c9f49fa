#pragma once

// Reading helpers for the record tests: one input on either road, outcomes as short texts.

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "core/json/json.h"

namespace kovra::core::testing {

enum class Road { Text, Value };

// One row of a case table: an input and its outcome (a record in compact form or a failure).
struct ReadCase {
  std::string input;
  std::string outcome;
};

// "<kind>: <failure shown as text>".
inline std::string show_error(const json::Error& e) {
  static constexpr const char* kKinds[] = {"data", "eof", "syntax", "io"};
  return std::string(kKinds[static_cast<int>(e.kind)]) + ": " + e.to_string();
}

// Reads T from `input` on one road: the compact form of the record, or the failure.
template <class T>
std::string read_on(Road road, std::string_view input) {
  if (road == Road::Text) {
    auto r = json::from_text<T>(input);
    return r ? json::to_compact(*r) : show_error(r.error());
  }
  auto v = json::parse(input);
  if (!v)
    return show_error(v.error());
  auto r = json::from_value<T>(std::move(*v));
  return r ? json::to_compact(*r) : show_error(r.error());
}

// Reads T from `input` on both roads and gives the outcome when the roads agree (the same record,
// or failures with the same message, the first road's position left out); otherwise a text that
// shows both outcomes.
template <class T>
std::string read_both(std::string_view input) {
  auto first = json::from_text<T>(input);
  auto parsed = json::parse(input);
  if (!parsed)
    return "unparsed: " + show_error(parsed.error());
  auto second = json::from_value<T>(std::move(*parsed));
  const std::string a = first ? json::to_compact(*first) : first.error().message;
  const std::string b = second ? json::to_compact(*second) : second.error().message;
  if (first.has_value() != second.has_value() || a != b)
    return "roads differ: " + a + " | " + b;
  return a;
}

// The content of a golden file under tests/data/records.
inline std::string golden(std::string_view name) {
  std::ifstream in(std::string(KOVRA_TEST_DATA_DIR) + "/records/" + std::string(name),
                   std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace kovra::core::testing
