#pragma once

// GoogleTest prints a declared record, enum or tagged enum in its log form, so a failed comparison
// reads "ServerClosed { reason: ByAdmin, open_at: None }" instead of the value's bytes. Every test
// source gets this header (tests/CMakeLists.txt); a type prints this way where its declaration
// (its *_json.h header) is in sight.

#include <ostream>

#include "core/json/declare.h"
#include "core/json/log_form.h"

namespace kovra::core {

// Found by argument-dependent lookup, and preferred over GoogleTest's own fallback for being the
// more constrained.
template <json::Declared T>
void PrintTo(const T& value, std::ostream* os) {
  *os << log_form(value);
}

}  // namespace kovra::core
