#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kovra::core {

// Steam's KeyValues text (".vdf", ".acf" files): the reader, the writer and the limits a file must
// keep.

inline constexpr std::size_t kVdfMaxDepth = 64;
inline constexpr std::size_t kVdfMaxKeys = 200000;

struct VdfNode;
using VdfObject = std::vector<VdfNode>;

// A text (numbers are not typed) or a braced block keeping the file's order, duplicates included.
struct VdfValue {
  std::variant<std::string, VdfObject> data;

  [[nodiscard]] bool is_text() const { return std::holds_alternative<std::string>(data); }
  [[nodiscard]] bool is_object() const { return std::holds_alternative<VdfObject>(data); }
  [[nodiscard]] const std::string* text() const { return std::get_if<std::string>(&data); }
  [[nodiscard]] const VdfObject* object() const { return std::get_if<VdfObject>(&data); }

  friend bool operator==(const VdfValue&, const VdfValue&) = default;
};

struct VdfNode {
  std::string key;  // as read: quotes removed, escapes resolved; may repeat and may be empty
  VdfValue value;

  friend bool operator==(const VdfNode&, const VdfNode&) = default;
};

enum class VdfSyntaxError : std::uint8_t {
  EndsInMiddle = 0,
  UnopenedBrace = 1,
  BraceWithoutKey = 2,
  KeyWithoutValue = 3,
  Empty = 4,
  TooDeep = 5,
  TooManyKeys = 6,
  PlatformCondition = 7,
};

[[nodiscard]] std::string_view vdf_syntax_text(VdfSyntaxError error);

// Parses UTF-8 text (a leading byte order mark is skipped) into an object of its top-level nodes.
[[nodiscard]] std::expected<VdfValue, VdfSyntaxError> parse_vdf(std::string_view text);

struct VdfToken {
  enum class Kind : std::uint8_t { End, Error, Open, Close, Text };
  Kind kind = Kind::End;
  std::string text;                                     // for Text
  VdfSyntaxError error = VdfSyntaxError::EndsInMiddle;  // for Error
};

// The next token from `pos` on, advancing `pos`.
[[nodiscard]] VdfToken next_vdf_token(std::string_view text, std::size_t& pos);

// Appends one node and everything below it, indented by `depth` tabs. A whole file is each
// top-level node written with depth 0.
void write_vdf(std::string& out, std::string_view key, const VdfValue& value, std::size_t depth);

// Appends the text in double quotes, escaped as Steam writes it: a double quote and a backslash
// behind a backslash, a line feed as \n and a tab as \t.
void quote_vdf_text(std::string& out, std::string_view text);

// The first node whose key equals `name` ignoring ASCII case.
[[nodiscard]] const VdfNode* vdf_child(const VdfObject& nodes, std::string_view name);
// The text of that node; null when there is none or it is an object.
[[nodiscard]] const std::string* vdf_child_text(const VdfObject& nodes, std::string_view name);

}  // namespace kovra::core
