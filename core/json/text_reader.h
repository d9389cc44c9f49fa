#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/json/error.h"
#include "core/json/value.h"

namespace kovra::core::json {

// Arrays and objects read into a record or a value may nest this deep; the outermost is level 1.
inline constexpr int kMaxDepth = 127;

// A number token as the text gave it.
using Number = std::variant<std::uint64_t, std::int64_t, double>;

// The first road's cursor over JSON text. Every operation returns false after recording exactly one
// failure; the caller then unwinds without reading further.
class TextReader {
 public:
  explicit TextReader(std::string_view text)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

  // Skips whitespace and gives the next byte, or -1 at the end of the text.
  [[nodiscard]] int peek();
  void bump() { ++p_; }

  // Records a failure positioned before the byte under the cursor; fail_here counts that byte as
  // taken (the offending byte of a syntax failure).
  bool fail(ErrorKind kind, std::string message);
  bool fail_here(ErrorKind kind, std::string message);
  // The failure of a member or element that should come next but does not.
  bool fail_unexpected(int c, std::string_view eof_message, std::string_view syntax_message);

  // Strings: the cursor stands on the opening quote. The view stays valid until the next call.
  bool read_string_view(std::string_view& out);
  bool read_string(std::string& out);
  // Numbers: the cursor stands on '-' or a digit.
  bool read_number(Number& out);

  // Any value, recursively, within the depth limit.
  bool read_value(Value& out);
  // Any well-formed value, without recursion and without building anything.
  bool skip_value();

  // After a value has been read: whitespace up to the end, else "trailing characters".
  bool finish();

  // Depth bookkeeping for arrays and objects.
  bool enter();
  void leave() { --depth_; }

  // Reads the scalar (or looks at the bracket) at the cursor and fails with the "invalid type"
  // message naming it and `expected`.
  bool fail_invalid_type(std::string_view expected);

  // Structure helpers shared by every reader of arrays and objects. `first` tracks the first
  // element. They leave the cursor on the element's first byte and set `done` at the closing
  // bracket.
  bool next_element(bool& first, bool& done);
  bool next_key(bool& first, bool& done, std::string_view& key);
  bool expect_colon();

  [[nodiscard]] std::optional<Error>& error() { return error_; }

 private:
  // Checks the number's form and, given somewhere to put it, its value.
  bool scan_number(Number* out);
  bool read_string_slow(std::string& out);
  bool read_escape(std::string& out);
  bool read_hex4(std::uint32_t& out);
  bool fail_at(const char* where, ErrorKind kind, std::string message);

  const char* begin_;
  const char* p_;
  const char* end_;
  int depth_ = 0;
  std::string scratch_;
  std::optional<Error> error_;
};

}  // namespace kovra::core::json
