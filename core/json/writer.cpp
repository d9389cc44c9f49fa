/*
 * Turns a Value, or a series of calls for its parts, into JSON text. has_members_ holds one flag
 * per open array or object, telling whether a comma is due, and its size gives the indentation.
 * Values go through before_value, which writes the comma and line break for an array element; key
 * does this for an object member and sets after_key_ so that the member's value adds neither.
 * Opens and closes must therefore pair up, and a member's key must come before its value.
 */
#include "core/json/writer.h"

#include <charconv>
#include <cmath>

namespace kovra::core::json {

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\')
      continue;
    // Copies the plain bytes since the last escape in one go, then starts the next run after this
    // byte. For `a"b` that is `a`, the escaped quote, and `b` after the loop.
    out.append(s.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xf]);
    }
  }
  out.append(s.substr(run));
  out.push_back('"');
}

void Writer::newline_and_indent() {
  out_.push_back('\n');
  out_.append(has_members_.size() * 2, ' ');
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_members_.empty())
    return;  // the top-level value
  // An element of an open array.
  if (has_members_.back())
    out_.push_back(',');
  has_members_.back() = true;
  if (layout_ == Layout::Indented)
    newline_and_indent();
}

void Writer::key(std::string_view k) {
  if (has_members_.back())
    out_.push_back(',');
  has_members_.back() = true;
  if (layout_ == Layout::Indented)
    newline_and_indent();
  append_json_string(out_, k);
  out_ += layout_ == Layout::Indented ? ": " : ":";
  after_key_ = true;
}

void Writer::open(char bracket) {
  before_value();
  out_.push_back(bracket);
  // Pushed after before_value, which has to mark the parent and not the new container.
  has_members_.push_back(false);
}

void Writer::close(char bracket) {
  const bool had_members = has_members_.back();
  // Popped before the line break, so the closing bracket is indented one level less than the
  // members; an empty container stays on one line.
  has_members_.pop_back();
  if (had_members && layout_ == Layout::Indented)
    newline_and_indent();
  out_.push_back(bracket);
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}

void Writer::unsigned_integer(std::uint64_t n) {
  before_value();
  char buf[24];
  out_.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

void Writer::signed_integer(std::int64_t n) {
  before_value();
  char buf[24];
  out_.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

void Writer::floating(double d) {
  // JSON has no infinity or NaN. null() calls before_value itself, so this must come first or an
  // array would get a second comma.
  if (!std::isfinite(d)) {
    null();
    return;
  }
  before_value();
  char buf[64];
  // The shortest digits that read back as the same double: 5.0 gives `5` and then gets `.0`, while
  // 1e30 gives `1e+30` and is left alone.
  const std::string_view text(
      buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, d).ptr - buf));
  out_ += text;
  // Keeps a whole float a float when it is read back.
  if (text.find_first_of(".e") == std::string_view::npos)
    out_ += ".0";
}

void Writer::string(std::string_view s) {
  before_value();
  append_json_string(out_, s);
}

void Writer::value(const Value& v) {
  std::visit(
      [this](const auto& x) {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, std::nullptr_t>) {
          null();
        } else if constexpr (std::is_same_v<X, bool>) {
          boolean(x);
        } else if constexpr (std::is_same_v<X, std::uint64_t>) {
          unsigned_integer(x);
        } else if constexpr (std::is_same_v<X, std::int64_t>) {
          signed_integer(x);
        } else if constexpr (std::is_same_v<X, double>) {
          floating(x);
        } else if constexpr (std::is_same_v<X, std::string>) {
          string(x);
        } else if constexpr (std::is_same_v<X, Array>) {
          begin_array();
          for (const auto& item : x)
            value(item);
          end_array();
        } else {
          begin_object();
          for (const auto& [k, item] : x) {
            key(k);
            value(item);
          }
          end_object();
        }
      },
      v.storage());
}

std::string to_text(const Value& v, Layout layout) {
  Writer w(layout);
  w.value(v);
  return w.take();
}

void log_form_append(std::string& out, const Value& v) {
  out += to_text(v, Layout::Compact);
}

}  // namespace kovra::core::json
