// Feeds arbitrary bytes to the sign-in callback's readers: the request target, and the query with
// the attempt's state. The input's first line, when it has one, is taken as the state; otherwise a
// fixed state of the real form is used. A code or a refusal of the site is only ever answered for
// a query that carries exactly this attempt's state.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/community/signin.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace core = kovra::core;
using kovra::fuzz::check;

constexpr std::string_view kState = "Ypoe7bvG4KQ6wFZ8u0f1Ty2Qm3sLkH9jNaR5cXdWzEg";

void read_query(std::string_view query, std::string_view state) {
  const auto result = core::parse_callback_query(query, state);
  const bool matches = core::callback_state_matches(query, state);
  if (result) {
    check(matches && !result->empty() && result->size() <= 256);
    check(std::ranges::all_of(*result, [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
             c == '-' || c == '.' || c == '_' || c == '~';
    }));
  } else if (result.error() != core::CallbackRefusal::NotThisAttempt) {
    check(matches);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string_view state = kState;
  if (const std::size_t line = bytes.find('\n'); line != std::string_view::npos) {
    state = bytes.substr(0, line);
    bytes.remove_prefix(line + 1);
  }

  if (const auto query = core::callback_query_of(bytes)) {
    check(bytes.starts_with("/callback"));
    read_query(*query, state);
  }
  const std::string target = "/callback?" + std::string(bytes);
  check(core::callback_query_of(target) == bytes);
  read_query(bytes, state);
  return 0;
}
