#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"

namespace kovra::core::json {

enum class Layout {
  Compact,   // no whitespace outside texts: the screen's form
  Indented,  // two spaces a level: the stored files and the diagnostics report
};

// Writes one JSON value in either layout. Callers open objects and arrays, write members or
// elements, and close them; the writer places commas, line feeds and indentation.
class Writer {
 public:
  explicit Writer(Layout layout) : layout_(layout) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  // Starts a member of the open object; its value follows.
  void key(std::string_view k);

  void null();
  void boolean(bool b);
  void unsigned_integer(std::uint64_t n);
  void signed_integer(std::int64_t n);
  void floating(double d);  // not finite: null
  void string(std::string_view s);
  void value(const Value& v);

  [[nodiscard]] std::string take() { return std::move(out_); }

 private:
  void before_value();
  void open(char bracket);
  void close(char bracket);
  void newline_and_indent();

  Layout layout_;
  std::string out_;
  // One entry per open object or array: whether it has a member yet.
  std::vector<bool> has_members_;
  bool after_key_ = false;
};

// Appends `s` as a JSON string: \" \\ \b \t \n \f \r, other U+0000–U+001F as \u00xx in lower case,
// everything else (the solidus, U+007F and non-ASCII included) unchanged.
void append_json_string(std::string& out, std::string_view s);

[[nodiscard]] std::string to_text(const Value& v, Layout layout);

}  // namespace kovra::core::json
