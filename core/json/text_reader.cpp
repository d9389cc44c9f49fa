/*
 * Reads JSON text with one cursor that only moves forward, checking syntax and UTF-8 as it goes.
 * read_value recurses through arrays and objects and counts their depth, while skip_value walks
 * the same grammar in a loop with its own list of open brackets. Both rely on next_element,
 * next_key and expect_colon for commas, brackets and colons. A failure stores an Error and returns
 * false, which callers pass straight up; cursor and depth are not restored, so reading cannot
 * resume after it.
 */
#include "core/json/text_reader.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "core/encoding/decimal.h"
#include "core/encoding/utf8.h"

namespace kovra::core::json {
namespace {

constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofString = "EOF while parsing a string";

// Takes an int so that the -1 of peek can be passed in and is simply no digit.
bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

}  // namespace

int TextReader::peek() {
  while (p_ != end_) {
    const char c = *p_;
    // The cast below keeps a byte such as 0xFF at 255; as a signed char it would come back as -1
    // and look like the end of the text.
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r')
      return static_cast<unsigned char>(c);
    ++p_;
  }
  return -1;
}

bool TextReader::fail_at(const char* where, ErrorKind kind, std::string message) {
  const char* line_start = begin_;
  std::size_t line = 1;
  for (const char* q = begin_; q != where; ++q) {
    if (*q == '\n') {
      ++line;
      line_start = q + 1;
    }
  }
  error_ =
      Error{kind, std::move(message), true, line, static_cast<std::size_t>(where - line_start)};
  return false;
}

bool TextReader::fail(ErrorKind kind, std::string message) {
  return fail_at(p_, kind, std::move(message));
}

// At the end of the text there is no byte to count as taken, so the position stays there instead
// of passing the end.
bool TextReader::fail_here(ErrorKind kind, std::string message) {
  return fail_at(p_ == end_ ? p_ : p_ + 1, kind, std::move(message));
}

bool TextReader::fail_unexpected(int c, std::string_view eof_message,
                                 std::string_view syntax_message) {
  if (c == -1)
    return fail(ErrorKind::Eof, std::string(eof_message));
  return fail_here(ErrorKind::Syntax, std::string(syntax_message));
}

// Called with the cursor still on the opening bracket, so a failure counts that bracket. Each
// success needs a matching leave, or arrays side by side would add up as if nested.
bool TextReader::enter() {
  if (++depth_ > kMaxDepth)
    return fail_here(ErrorKind::Syntax, "recursion limit exceeded");
  return true;
}

// Without escapes the result is a view into the input and nothing is copied. The first backslash
// moves the work to scratch_: for `"a\tb"` the prefix `a` is copied there, then read_string_slow
// adds the tab and `b`. The view then points into scratch_, which the next string with an escape
// overwrites.
bool TextReader::read_string_view(std::string_view& out) {
  ++p_;  // the opening quote
  const char* start = p_;
  while (p_ != end_) {
    const auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      out = std::string_view(start, static_cast<std::size_t>(p_ - start));
      ++p_;
      return true;
    }
    if (c == '\\') {
      scratch_.assign(start, p_);
      if (!read_string_slow(scratch_))
        return false;
      out = scratch_;
      return true;
    }
    if (c < 0x20) {
      return fail_here(ErrorKind::Syntax,
                       "control character (\\u0000-\\u001F) found while parsing a string");
    }
    if (c < 0x80) {
      ++p_;
      continue;
    }
    const auto d = utf8_decode(std::string_view(p_, static_cast<std::size_t>(end_ - p_)), 0);
    if (!d)
      return fail_here(ErrorKind::Syntax, "invalid unicode code point");
    p_ += d->length;
  }
  return fail(ErrorKind::Eof, std::string(kEofString));
}

bool TextReader::read_string(std::string& out) {
  std::string_view v;
  if (!read_string_view(v))
    return false;
  out.assign(v);
  return true;
}

// Continues a string after its first escape, appending to `out`.
bool TextReader::read_string_slow(std::string& out) {
  while (p_ != end_) {
    const auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      ++p_;
      return true;
    }
    if (c == '\\') {
      if (!read_escape(out))
        return false;
      continue;
    }
    if (c < 0x20) {
      return fail_here(ErrorKind::Syntax,
                       "control character (\\u0000-\\u001F) found while parsing a string");
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++p_;
      continue;
    }
    const auto d = utf8_decode(std::string_view(p_, static_cast<std::size_t>(end_ - p_)), 0);
    if (!d)
      return fail_here(ErrorKind::Syntax, "invalid unicode code point");
    out.append(p_, d->length);
    p_ += d->length;
  }
  return fail(ErrorKind::Eof, std::string(kEofString));
}

// Reads exactly four digits and stops after the last. `00e9` goes 0, 0, 14, then 14 * 16 + 9 =
// 233.
bool TextReader::read_hex4(std::uint32_t& out) {
  out = 0;
  for (int i = 0; i < 4; ++i) {
    if (p_ == end_)
      return fail(ErrorKind::Eof, std::string(kEofString));
    const int h = hex_digit_value(*p_);
    if (h < 0)
      return fail_here(ErrorKind::Syntax, "invalid escape");
    out = out * 16 + static_cast<std::uint32_t>(h);
    ++p_;
  }
  return true;
}

// One-letter escapes break out to the shared step past their letter at the end; the `u` case
// returns on its own, because read_hex4 has already moved past the digits.
bool TextReader::read_escape(std::string& out) {
  ++p_;  // the reverse solidus
  if (p_ == end_)
    return fail(ErrorKind::Eof, std::string(kEofString));
  const char e = *p_;
  switch (e) {
    case '"':
      out.push_back('"');
      break;
    case '\\':
      out.push_back('\\');
      break;
    case '/':
      out.push_back('/');
      break;
    case 'b':
      out.push_back('\b');
      break;
    case 'f':
      out.push_back('\f');
      break;
    case 'n':
      out.push_back('\n');
      break;
    case 'r':
      out.push_back('\r');
      break;
    case 't':
      out.push_back('\t');
      break;
    case 'u': {
      ++p_;
      std::uint32_t unit = 0;
      if (!read_hex4(unit))
        return false;
      // A low half cannot come first. The digits are already consumed, so fail, which counts no
      // further byte, gives the position just after them.
      if (unit >= 0xdc00 && unit <= 0xdfff) {
        return fail(ErrorKind::Syntax, "lone leading surrogate in hex escape");
      }
      if (unit >= 0xd800 && unit <= 0xdbff) {
        const std::string_view rest(p_, static_cast<std::size_t>(end_ - p_));
        if (!rest.starts_with("\\u")) {
          // Only a text that stops before the low half's "\u" is complete has ended inside the
          // string; anything else standing there (the closing quote included) is a syntax fault.
          if (std::string_view("\\u").starts_with(rest))
            return fail(ErrorKind::Eof, std::string(kEofString));
          return fail(ErrorKind::Syntax, "unexpected end of hex escape");
        }
        p_ += 2;
        std::uint32_t low = 0;
        if (!read_hex4(low))
          return false;
        if (low < 0xdc00 || low > 0xdfff)
          return fail(ErrorKind::Syntax, "lone leading surrogate in hex escape");
        unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
      }
      utf8_append(out, unit);
      return true;
    }
    default:
      return fail_here(ErrorKind::Syntax, "invalid escape");
  }
  ++p_;
  return true;
}

bool TextReader::read_number(Number& out) {
  return scan_number(&out);
}

// Gathers the magnitude while checking the form, and chooses between u64, i64 and double only once
// the whole token is known. A token cut off by the end of the text fails as Eof, a wrong byte as
// Syntax.
bool TextReader::scan_number(Number* out) {
  const char* start = p_;
  const bool negative = *p_ == '-';
  if (negative)
    ++p_;
  if (p_ == end_)
    return fail(ErrorKind::Eof, std::string(kEofValue));
  if (!is_digit(*p_))
    return fail_here(ErrorKind::Syntax, "invalid number");
  std::uint64_t magnitude = 0;
  bool overflow = false;
  // A leading 0 must be the whole integer part, so `01` is refused while `0`, `0.5` and `0e1`
  // pass.
  if (*p_ == '0') {
    ++p_;
    if (p_ != end_ && is_digit(*p_))
      return fail_here(ErrorKind::Syntax, "invalid number");
  } else {
    while (p_ != end_ && is_digit(*p_)) {
      const auto digit = static_cast<std::uint64_t>(*p_ - '0');
      // Tested before multiplying, as the product could wrap. At 1844674407370955161 a further 5
      // still fits and gives the u64 maximum; a further 6 sets overflow, and the token is later
      // read as a double.
      if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
        overflow = true;
      magnitude = magnitude * 10 + digit;
      ++p_;
    }
  }
  bool is_float = false;
  if (p_ != end_ && *p_ == '.') {
    is_float = true;
    ++p_;
    if (p_ == end_)
      return fail(ErrorKind::Eof, std::string(kEofValue));
    if (!is_digit(*p_))
      return fail_here(ErrorKind::Syntax, "invalid number");
    while (p_ != end_ && is_digit(*p_))
      ++p_;
  }
  if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
    is_float = true;
    ++p_;
    if (p_ != end_ && (*p_ == '+' || *p_ == '-'))
      ++p_;
    if (p_ == end_)
      return fail(ErrorKind::Eof, std::string(kEofValue));
    if (!is_digit(*p_))
      return fail_here(ErrorKind::Syntax, "invalid number");
    while (p_ != end_ && is_digit(*p_))
      ++p_;
  }
  if (out == nullptr)
    return true;  // only the form was asked for
  if (!is_float && !overflow) {
    if (!negative) {
      *out = magnitude;
      return true;
    }
    // "-0" is an integer like any other without fraction or exponent; as a non-negative value it
    // takes the unsigned form, the one that writing 0 back gives.
    if (magnitude == 0) {
      *out = std::uint64_t{0};
      return true;
    }
    // The i64 range reaches one further below zero than above, so 2^63 itself is allowed. Negating
    // in unsigned arithmetic avoids signed overflow: for 5, ~5 + 1 is 2^64 - 5, which casts to -5.
    if (magnitude <= std::uint64_t{1} << 63) {
      *out = static_cast<std::int64_t>(~magnitude + 1);
      return true;
    }
  }
  double d = 0;
  const auto res = std::from_chars(start, p_, d);
  if (res.ec == std::errc::result_out_of_range) {
    // A value too small for a double becomes zero. One too large stays refused rather than read
    // as infinity, which no JSON text can write back; a skipped value never gets here, as only its
    // form is checked.
    const char* e = std::find_if(start, p_, [](char ch) { return ch == 'e' || ch == 'E'; });
    if (e != p_ && e + 1 != p_ && e[1] == '-') {
      *out = negative ? -0.0 : 0.0;
      return true;
    }
    return fail(ErrorKind::Syntax, "number out of range");
  }
  *out = d;
  return true;
}

bool TextReader::read_value(Value& out) {
  const int c = peek();
  switch (c) {
    case -1:
      return fail(ErrorKind::Eof, std::string(kEofValue));
    case 'n':
    case 't':
    case 'f': {
      // Compared byte by byte so that `tru` at the end of the text is Eof but `trx` is a syntax
      // failure at the x. What follows the word is left to the next read.
      const std::string_view word = c == 'n' ? "null" : c == 't' ? "true" : "false";
      for (char w : word) {
        if (p_ == end_)
          return fail(ErrorKind::Eof, std::string(kEofValue));
        if (*p_ != w)
          return fail_here(ErrorKind::Syntax, "expected ident");
        ++p_;
      }
      if (c == 'n') {
        out = Value(nullptr);
      } else {
        out = Value(c == 't');
      }
      return true;
    }
    case '"': {
      std::string s;
      if (!read_string(s))
        return false;
      out = Value(std::move(s));
      return true;
    }
    case '[': {
      if (!enter())
        return false;
      ++p_;
      Array items;
      bool first = true;
      bool done = false;
      while (true) {
        if (!next_element(first, done))
          return false;
        if (done)
          break;
        Value item;
        if (!read_value(item))
          return false;
        items.push_back(std::move(item));
      }
      leave();
      out = Value(std::move(items));
      return true;
    }
    case '{': {
      if (!enter())
        return false;
      ++p_;
      Object members;
      bool first = true;
      bool done = false;
      std::string_view key_view;
      while (true) {
        if (!next_key(first, done, key_view))
          return false;
        if (done)
          break;
        // The view may point into scratch_, which an escaped string inside the value would
        // overwrite, so the key is copied before the value is read.
        std::string key(key_view);
        if (!expect_colon())
          return false;
        Value item;
        if (!read_value(item))
          return false;
        members.insert_or_assign(std::move(key),
                                 std::move(item));  // a repeated key keeps its last value
      }
      leave();
      out = Value(std::move(members));
      return true;
    }
    default:
      if (c == '-' || is_digit(c)) {
        Number n;
        if (!read_number(n))
          return false;
        out = std::visit([](auto x) { return Value(x); }, n);
        return true;
      }
      return fail_here(ErrorKind::Syntax, "expected value");
  }
}

bool TextReader::next_element(bool& first, bool& done) {
  int c = peek();
  // Tested before `first`, so that `[]` ends with no element. A bracket after a comma is caught
  // separately below, which is why `[1,]` does not pass as a close.
  if (c == ']') {
    ++p_;
    done = true;
    return true;
  }
  if (first) {
    first = false;
    if (c == -1)
      return fail(ErrorKind::Eof, std::string(kEofList));
    return true;
  }
  if (c != ',')
    return fail_unexpected(c, kEofList, "expected `,` or `]`");
  ++p_;
  c = peek();
  if (c == ']')
    return fail_here(ErrorKind::Syntax, "trailing comma");
  if (c == -1)
    return fail(ErrorKind::Eof, std::string(kEofValue));
  return true;
}

// Follows the pattern of next_element but also reads the key, leaving the cursor after its closing
// quote; expect_colon must come next. `key` is set only when the call succeeds without setting
// `done`.
bool TextReader::next_key(bool& first, bool& done, std::string_view& key) {
  int c = peek();
  if (c == '}') {
    ++p_;
    done = true;
    return true;
  }
  if (!first) {
    if (c != ',')
      return fail_unexpected(c, kEofObject, "expected `,` or `}`");
    ++p_;
    c = peek();
    if (c == '}')
      return fail_here(ErrorKind::Syntax, "trailing comma");
  }
  first = false;
  if (c != '"')
    return fail_unexpected(c, kEofObject, "key must be a string");
  return read_string_view(key);
}

bool TextReader::expect_colon() {
  const int c = peek();
  if (c != ':')
    return fail_unexpected(c, kEofObject, "expected `:`");
  ++p_;
  return true;
}

// Alternates between two states: a value is expected, or one has just ended. In `[1,{"a":2}]` the
// `[` is stored and 1 skipped; after the comma, `{` is stored once its key and colon are taken;
// after 2, `}` and `]` pop both and the call ends. Depth has no limit here, as enter is never
// called.
bool TextReader::skip_value() {
  // Brackets still open, innermost last. Kept on the heap so that deep input cannot exhaust the
  // stack.
  std::string open;
  std::string_view ignored_key;
  while (true) {
    // A value is expected here.
    int c = peek();
    bool container_started = false;
    if (c == '[' || c == '{') {
      ++p_;
      const int next = peek();
      if (next == (c == '[' ? ']' : '}')) {
        ++p_;
      } else {
        bool first = true;
        bool done = false;
        if (c == '[') {
          if (next == -1)
            return fail(ErrorKind::Eof, std::string(kEofList));
        } else {
          if (!next_key(first, done, ignored_key) || !expect_colon())
            return false;
        }
        open.push_back(static_cast<char>(c));
        container_started = true;
      }
    } else if (c == '"') {
      if (!read_string_view(ignored_key))
        return false;
    } else {
      Value scalar;
      if (c == '-' || is_digit(c)) {
        // Only the form of a skipped number matters, not whether a double can hold it.
        if (!scan_number(nullptr))
          return false;
      } else if (!read_value(scalar)) {  // a literal, or the failure of what stands here
        return false;
      }
    }
    if (container_started)
      continue;
    // After a value: close brackets until another element or member follows.
    while (true) {
      if (open.empty())
        return true;
      const bool in_list = open.back() == '[';
      bool first = false;
      bool done = false;
      if (in_list) {
        if (!next_element(first, done))
          return false;
      } else {
        if (!next_key(first, done, ignored_key))
          return false;
        if (!done && !expect_colon())
          return false;
      }
      if (!done)
        break;
      open.pop_back();
    }
  }
}

bool TextReader::finish() {
  if (peek() == -1)
    return true;
  return fail_here(ErrorKind::Syntax, "trailing characters");
}

// A bracket is judged by sight, without reading what is inside. A scalar is read whole, so that
// the message can quote it; if it is malformed, its own failure is recorded instead.
bool TextReader::fail_invalid_type(std::string_view expected) {
  const int c = peek();
  if (c == '[')
    return fail_here(ErrorKind::Data, invalid_type("sequence", expected));
  if (c == '{')
    return fail_here(ErrorKind::Data, invalid_type("map", expected));
  Value v;
  if (!read_value(v))
    return false;
  return fail(ErrorKind::Data, invalid_type(found_text(v), expected));
}

}  // namespace kovra::core::json
