/*
 * Builds the message texts of read failures and renders an Error as one line. The found_*
 * functions describe the value that was met and expected_names lists the accepted names; such
 * pieces fit the found and expected slots of the invalid_* sentences. No function keeps state, so
 * the order of calls does not matter.
 */
#include "core/json/error.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "core/encoding/debug_text.h"

namespace kovra::core::json {

std::string Error::to_string() const {
  if (!has_position)
    return message;
  return fmt::format("{} at line {} column {}", message, line, column);
}

std::string found_bool(bool b) {
  return fmt::format("boolean `{}`", b);
}
std::string found_integer(std::uint64_t n) {
  return fmt::format("integer `{}`", n);
}
std::string found_integer(std::int64_t n) {
  return fmt::format("integer `{}`", n);
}
// Uses float_text so that 1.0 shows as `1.0`; a bare `1` would look like the integer texts.
std::string found_float(double d) {
  return fmt::format("floating point `{}`", float_text(d));
}
std::string found_string(std::string_view s) {
  return "string " + debug_quoted(s);
}

std::string expected_names(std::span<const std::string_view> names) {
  switch (names.size()) {
    case 0:
      return "nothing";
    case 1:
      return fmt::format("`{}`", names[0]);
    case 2:
      return fmt::format("`{}` or `{}`", names[0], names[1]);
    default: {
      std::string out = "one of ";
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
          out += ", ";
        fmt::format_to(std::back_inserter(out), "`{}`", names[i]);
      }
      return out;
    }
  }
}

std::string missing_field(std::string_view key) {
  return fmt::format("missing field `{}`", key);
}
std::string duplicate_field(std::string_view key) {
  return fmt::format("duplicate field `{}`", key);
}

// Without declared keys, expected_names would give "expected nothing", so that case has its own
// wording.
std::string unknown_field(std::string_view key, std::span<const std::string_view> keys) {
  if (keys.empty())
    return fmt::format("unknown field `{}`, there are no fields", key);
  return fmt::format("unknown field `{}`, expected {}", key, expected_names(keys));
}

std::string unknown_variant(std::string_view text, std::span<const std::string_view> names) {
  return fmt::format("unknown variant `{}`, expected {}", text, expected_names(names));
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string invalid_length(std::size_t position, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", position, expected);
}

std::string struct_length_text(std::string_view name, std::size_t fields) {
  return fmt::format("struct {} with {} element{}", name, fields, fields == 1 ? "" : "s");
}

std::string float_text(double d) {
  // NaN and the infinities must return before the suffix step below, which would turn "inf" into
  // "inf.0".
  if (std::isnan(d))
    return "NaN";
  if (std::isinf(d))
    return d < 0 ? "-inf" : "inf";
  // The shortest form of a double takes at most 24 characters, so 64 bytes suffice and `res.ec`
  // needs no check.
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, d);
  std::string out(buf, res.ptr);
  // 1.0 arrives here as "1" and becomes "1.0"; "1e+300" has an exponent and stays as it is.
  if (out.find_first_of(".e") == std::string::npos)
    out += ".0";
  return out;
}

}  // namespace kovra::core::json
