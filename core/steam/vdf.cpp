/*
 * Reads Steam's VDF text into a tree of keys with text or object values, looks up children and
 * writes values back as text. parse_vdf pulls tokens from next_vdf_token, which moves a shared
 * position forward, and builds the tree with its own stack instead of recursion. quote_vdf_text is
 * the counterpart of the quoted branch of the tokenizer, so a change to the escapes in one needs
 * the same change in the other. Comments and the original spacing are not kept in the tree.
 */
#include "core/steam/vdf.h"

#include "core/encoding/unicode_tables.h"
#include "core/encoding/utf8.h"

namespace kovra::core {

namespace {

// Sets length even when the answer is no. Invalid UTF-8 never counts as white space, so it becomes
// part of a word.
bool white_space_at(std::string_view text, std::size_t pos, std::size_t& length) {
  const Utf8Step step = utf8_step(text, pos);
  length = step.length;
  return step.valid && has_white_space_property(step.code_point);
}

// Needs pos inside the text. A '[' or "//" does not end a word, so a//b is read as one.
bool ends_bare_word(std::string_view text, std::size_t pos) {
  const char c = text[pos];
  if (c == '\0' || c == '"' || c == '{' || c == '}')
    return true;
  std::size_t length = 0;
  return white_space_at(text, pos, length);
}

// Folds A to Z only; all other bytes, including those of accented letters, must match exactly.
bool ascii_equal_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z')
      x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z')
      y = static_cast<char>(y - 'A' + 'a');
    if (x != y)
      return false;
  }
  return true;
}

VdfToken error_token(VdfSyntaxError error) {
  return {VdfToken::Kind::Error, {}, error};
}

}  // namespace

std::string_view vdf_syntax_text(VdfSyntaxError error) {
  switch (error) {
    case VdfSyntaxError::EndsInMiddle:
      return "the file ends in the middle";
    case VdfSyntaxError::UnopenedBrace:
      return "a closing brace without an opening one";
    case VdfSyntaxError::BraceWithoutKey:
      return "an opening brace without a key";
    case VdfSyntaxError::KeyWithoutValue:
      return "a key without a value";
    case VdfSyntaxError::Empty:
      return "the file is empty";
    case VdfSyntaxError::TooDeep:
      return "objects nested too deep";
    case VdfSyntaxError::TooManyKeys:
      return "too many keys";
    case VdfSyntaxError::PlatformCondition:
      return "a platform condition, which is not supported";
  }
  return "the file ends in the middle";
}

VdfToken next_vdf_token(std::string_view text, std::size_t& pos) {
  while (true) {
    std::size_t length = 0;
    while (pos < text.size() && white_space_at(text, pos, length))
      pos += length;
    // A NUL byte is treated as the end of the text and is not stepped over, so a further call from
    // here gives the same answer.
    if (pos >= text.size() || text[pos] == '\0')
      return {};
    // Stops at the line break, which the next round skips as white space. The loop is needed
    // because another comment may follow.
    if (text.substr(pos).starts_with("//")) {
      while (pos < text.size() && text[pos] != '\n' && text[pos] != '\0')
        ++pos;
      continue;
    }
    break;
  }

  const char c = text[pos];
  if (c == '"') {
    ++pos;
    std::string out;
    while (true) {
      if (pos >= text.size())
        return error_token(VdfSyntaxError::EndsInMiddle);
      if (text[pos] == '"') {
        ++pos;
        return {VdfToken::Kind::Text, std::move(out), {}};
      }
      if (text[pos] == '\\') {
        ++pos;
        if (pos >= text.size())
          return error_token(VdfSyntaxError::EndsInMiddle);
        // Steam reads these two as control characters; a text read otherwise would be written
        // back changed into Steam's own files.
        if (text[pos] == 'n' || text[pos] == 't') {
          out.push_back(text[pos] == 'n' ? '\n' : '\t');
          ++pos;
          continue;
        }
      }
      // One whole character, so that an escaped multi-byte character stays whole.
      const std::size_t step = utf8_step(text, pos).length;
      out.append(text.substr(pos, step));
      pos += step;
    }
  }
  // Applies only where a token starts; inside quotes or within a bare word the bracket is ordinary
  // text.
  if (c == '[')
    return error_token(VdfSyntaxError::PlatformCondition);
  if (c == '{') {
    ++pos;
    return {VdfToken::Kind::Open, {}, {}};
  }
  if (c == '}') {
    ++pos;
    return {VdfToken::Kind::Close, {}, {}};
  }
  // The checks above have ruled out every character that ends a word, so it holds at least one.
  // Backslashes stay as they are, since escapes apply to quoted text only.
  const std::size_t start = pos;
  while (pos < text.size() && !ends_bare_word(text, pos))
    pos += utf8_step(text, pos).length;
  return {VdfToken::Kind::Text, std::string(text.substr(start, pos - start)), {}};
}

std::expected<VdfValue, VdfSyntaxError> parse_vdf(std::string_view text) {
  // A byte order mark is not white space and would otherwise become part of the first key.
  if (text.size() >= 3 && text.starts_with("\xEF\xBB\xBF"))
    text.remove_prefix(3);

  // One entry for each object still being read: its key, and the nodes its parent had gathered
  // before it.
  struct OpenBlock {
    std::string key;
    VdfObject outer;
  };
  VdfObject current;
  std::vector<OpenBlock> open;
  std::size_t keys = 0;
  std::size_t pos = 0;

  while (true) {
    VdfToken token = next_vdf_token(text, pos);
    switch (token.kind) {
      case VdfToken::Kind::End:
        if (!open.empty())
          return std::unexpected(VdfSyntaxError::EndsInMiddle);
        // Also reached when the text holds nothing but white space and comments.
        if (current.empty())
          return std::unexpected(VdfSyntaxError::Empty);
        return VdfValue{std::move(current)};
      case VdfToken::Kind::Error:
        return std::unexpected(token.error);
      case VdfToken::Kind::Open:
        return std::unexpected(VdfSyntaxError::BraceWithoutKey);
      case VdfToken::Kind::Close: {
        if (open.empty())
          return std::unexpected(VdfSyntaxError::UnopenedBrace);
        // For a { b 1 } the finished list with b becomes the value of a, is appended to the outer
        // list, and reading goes on in that outer list.
        OpenBlock block = std::move(open.back());
        open.pop_back();
        block.outer.push_back(VdfNode{std::move(block.key), VdfValue{std::move(current)}});
        current = std::move(block.outer);
        break;
      }
      case VdfToken::Kind::Text: {
        // Counts keys on all levels together, those with text and those with objects alike.
        if (keys >= kVdfMaxKeys)
          return std::unexpected(VdfSyntaxError::TooManyKeys);
        VdfToken value = next_vdf_token(text, pos);
        switch (value.kind) {
          case VdfToken::Kind::Text:
            current.push_back(VdfNode{std::move(token.text), VdfValue{std::move(value.text)}});
            ++keys;
            break;
          case VdfToken::Kind::Open:
            // Checked before the push, so exactly kVdfMaxDepth nested objects are accepted. This
            // also bounds the recursion of write_vdf for parsed trees.
            if (open.size() >= kVdfMaxDepth)
              return std::unexpected(VdfSyntaxError::TooDeep);
            open.push_back(OpenBlock{std::move(token.text), std::move(current)});
            // A moved-from list has no guaranteed content, so it is set to empty before the
            // children are gathered.
            current = {};
            ++keys;
            break;
          case VdfToken::Kind::Close:
            return std::unexpected(VdfSyntaxError::KeyWithoutValue);
          case VdfToken::Kind::End:
            return std::unexpected(VdfSyntaxError::EndsInMiddle);
          case VdfToken::Kind::Error:
            return std::unexpected(value.error);
        }
        break;
      }
    }
  }
}

// Going byte by byte is enough, because the bytes of a multi-byte UTF-8 character never equal one
// of the escaped ASCII characters.
void quote_vdf_text(std::string& out, std::string_view text) {
  out.push_back('"');
  for (const char c : text) {
    if (c == '\n') {
      out.append("\\n");
    } else if (c == '\t') {
      out.append("\\t");
    } else {
      if (c == '"' || c == '\\')
        out.push_back('\\');
      out.push_back(c);
    }
  }
  out.push_back('"');
}

// Appends to out, with one tab per level; text goes on the key's line after two tabs, an object in
// braces on lines of their own. A key is written even for the outermost value, which parse_vdf
// returns without one.
void write_vdf(std::string& out, std::string_view key, const VdfValue& value, std::size_t depth) {
  const std::string indent(depth, '\t');
  out.append(indent);
  quote_vdf_text(out, key);
  if (const std::string* text = value.text()) {
    out.append("\t\t");
    quote_vdf_text(out, *text);
    out.push_back('\n');
    return;
  }
  out.push_back('\n');
  out.append(indent);
  out.append("{\n");
  for (const VdfNode& child : std::get<VdfObject>(value.data))
    write_vdf(out, child.key, child.value, depth + 1);
  out.append(indent);
  out.append("}\n");
}

// The parser keeps repeated keys, and the first match wins here. The pointer leads into nodes and
// holds only while that list is unchanged.
const VdfNode* vdf_child(const VdfObject& nodes, std::string_view name) {
  for (const VdfNode& node : nodes) {
    if (ascii_equal_ci(node.key, name))
      return &node;
  }
  return nullptr;
}

// Null means either that the child is missing or that it is an object; use vdf_child to tell the
// two apart.
const std::string* vdf_child_text(const VdfObject& nodes, std::string_view name) {
  const VdfNode* node = vdf_child(nodes, name);
  return node == nullptr ? nullptr : node->value.text();
}

}  // namespace kovra::core
