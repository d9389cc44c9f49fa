#pragma once

// The logged messages of one kind: those that begin with one of the given prefixes, in order.

#include "tests/support/coordinator_fixture.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::test {

inline std::vector<std::string> lines_starting_with(
    const CoordinatorFixture& f, std::initializer_list<std::string_view> prefixes) {
  std::vector<std::string> out;
  for (auto& line : f.log_lines()) {
    if (std::ranges::any_of(prefixes, [&](std::string_view p) { return line.starts_with(p); })) {
      out.push_back(std::move(line));
    }
  }
  return out;
}

}  // namespace kovra::test
