#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace kovra::core::json {

enum class ErrorKind {
  Data,    // well-formed JSON that does not fit the declaration
  Eof,     // the text ends inside a value
  Syntax,  // any other ill-formed text
  Io,      // the bytes could not be read
};

// One read failure. Reads from text carry the position where the reader stopped: the line counted
// from 1 and the column as the number of bytes of that line taken so far (so a failure before the
// first byte of a line is column 0, and one at its first byte column 1). Reads from a parsed value
// carry no position.
struct Error {
  ErrorKind kind = ErrorKind::Data;
  std::string message;
  bool has_position = false;
  std::size_t line = 0;
  std::size_t column = 0;

  // "{message} at line {line} column {column}" with a position, the message alone without.
  [[nodiscard]] std::string to_string() const;

  friend bool operator==(const Error&, const Error&) = default;
};

// Pieces of the data-kind messages.
[[nodiscard]] std::string found_bool(bool b);
[[nodiscard]] std::string found_integer(std::uint64_t n);
[[nodiscard]] std::string found_integer(std::int64_t n);
[[nodiscard]] std::string found_float(double d);
[[nodiscard]] std::string found_string(std::string_view s);

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
[[nodiscard]] std::string expected_names(std::span<const std::string_view> names);

[[nodiscard]] std::string missing_field(std::string_view key);
[[nodiscard]] std::string duplicate_field(std::string_view key);
[[nodiscard]] std::string unknown_field(std::string_view key,
                                        std::span<const std::string_view> keys);
[[nodiscard]] std::string unknown_variant(std::string_view text,
                                          std::span<const std::string_view> names);
[[nodiscard]] std::string invalid_type(std::string_view found, std::string_view expected);
[[nodiscard]] std::string invalid_value(std::string_view found, std::string_view expected);
[[nodiscard]] std::string invalid_length(std::size_t position, std::string_view expected);
// "struct Envelope with 2 elements", "struct Game with 1 element".
[[nodiscard]] std::string struct_length_text(std::string_view name, std::size_t fields);

// The shortest decimal text that reads back as the same double (the shorter of the plain and the
// exponent form), given ".0" when it has neither a fraction nor an exponent so that it cannot be
// taken for an integer: 1.0, 0.5, 1e+300, -2.5e-08, 18446744073709551616.0.
[[nodiscard]] std::string float_text(double d);

}  // namespace kovra::core::json
