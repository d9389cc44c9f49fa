#pragma once

#include "core/encoding/ipv4.h"

#include <string_view>

namespace kovra::test {

// An address written out in a test, known to be valid.
inline core::Ipv4Address ip(std::string_view text) {
  return core::parse_ipv4(text).value();
}

}  // namespace kovra::test
