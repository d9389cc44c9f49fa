#include "core/steam/vdf.h"

#include <gtest/gtest.h>

namespace kovra::core {
namespace {

VdfValue text(std::string value) {
  return VdfValue{std::move(value)};
}
VdfValue object(VdfObject nodes) {
  return VdfValue{std::move(nodes)};
}

std::optional<VdfSyntaxError> error_of(std::string_view input) {
  auto parsed = parse_vdf(input);
  if (parsed)
    return std::nullopt;
  return parsed.error();
}

TEST(ParseVdf, ReadsNestedBlocksInFileOrder) {
  const std::string input =
      "\xEF\xBB\xBF// library folders\n"
      "\"libraryfolders\"\n{\n"
      "\t\"0\"\n\t{\n\t\t\"path\"\t\t\"C:\\\\Program Files (x86)\\\\Steam\"\n"
      "\t\t\"apps\" { \"221100\" \"123\" \"221100\" \"dup\" }\n\t}\n"
      "\tbare word  // trailing comment\n"
      "}\n";
  auto parsed = parse_vdf(input);
  ASSERT_TRUE(parsed);
  const VdfValue expected = object(
      {{"libraryfolders",
        object(
            {{"0", object({{"path", text("C:\\Program Files (x86)\\Steam")},
                           {"apps", object({{"221100", text("123")}, {"221100", text("dup")}})}})},
             {"bare", text("word")}})}});
  EXPECT_EQ(*parsed, expected);
}

TEST(ParseVdf, SyntaxErrors) {
  struct Case {
    std::string input;
    std::optional<VdfSyntaxError> error;
  };
  const Case cases[] = {
      {"", VdfSyntaxError::Empty},
      {"\xEF\xBB\xBF", VdfSyntaxError::Empty},
      {" \t\r\n\xC2\xA0\xE3\x80\x80", VdfSyntaxError::Empty},
      {"// only a comment\n// and another", VdfSyntaxError::Empty},
      {"\"key\" {", VdfSyntaxError::EndsInMiddle},
      {"\"key\"", VdfSyntaxError::EndsInMiddle},
      {"\"key\" }", VdfSyntaxError::KeyWithoutValue},
      {"}", VdfSyntaxError::UnopenedBrace},
      {"\"a\" \"b\" }", VdfSyntaxError::UnopenedBrace},
      {"{", VdfSyntaxError::BraceWithoutKey},
      {"\"a\" \"b\" [$WIN32]", VdfSyntaxError::PlatformCondition},
      {"\"a\" [$WIN32]", VdfSyntaxError::PlatformCondition},
      {"\"unterminated", VdfSyntaxError::EndsInMiddle},
      {"\"a\" \"ends with a backslash\\", VdfSyntaxError::EndsInMiddle},
      {"\"a\" \"[in quotes]\"", std::nullopt},
      {"a[b] c/d", std::nullopt},
      {"/a b", std::nullopt},
      {std::string("\"a\" \"b\"\0\"c\" {", 14), std::nullopt},
      {std::string("\"a\" {\0}", 7), VdfSyntaxError::EndsInMiddle},
      {std::string("\0\"a\" \"b\"", 8), VdfSyntaxError::Empty},
      {"\"a\" \"b\" // comment then NUL", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(error_of(c.input), c.error) << c.input;
}

TEST(ParseVdf, NulEndsTheInputWithWhatWasRead) {
  auto parsed = parse_vdf(std::string("\"a\" \"b\"\0\"c\" \"d\"", 16));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, object({{"a", text("b")}}));
}

// Steam reads \n and \t as a line feed and a tab; any other escaped character stands for itself.
TEST(ParseVdf, EscapesAndLineBreaksInQuotes) {
  auto parsed = parse_vdf(
      "\"k1\" \"x\\\\y\" \"k2\" \"a\\nb\\tc\" \"k3\" \"say \\\"hi\\\"\" \"k4\" \"two\nlines\" "
      "\"k5\" \"\\r\\\xC3\xA9\\\\n\" \"\" \"\"");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, object({{"k1", text("x\\y")},
                             {"k2", text("a\nb\tc")},
                             {"k3", text("say \"hi\"")},
                             {"k4", text("two\nlines")},
                             {"k5", text("r\xC3\xA9\\n")},
                             {"", text("")}}));
}

std::string nested(std::size_t depth) {
  std::string out;
  for (std::size_t i = 0; i < depth; ++i)
    out += "\"k\" { ";
  out += "\"leaf\" \"v\" ";
  for (std::size_t i = 0; i < depth; ++i)
    out += "} ";
  return out;
}

std::string many_keys(std::size_t count) {
  std::string out;
  out.reserve(count * 6);
  for (std::size_t i = 0; i < count; ++i)
    out += "a b\n";
  return out;
}

TEST(ParseVdf, DepthAndKeyLimits) {
  EXPECT_EQ(error_of(nested(kVdfMaxDepth)), std::nullopt);
  EXPECT_EQ(error_of(nested(kVdfMaxDepth + 1)), VdfSyntaxError::TooDeep);
  EXPECT_EQ(error_of(many_keys(kVdfMaxKeys)), std::nullopt);
  EXPECT_EQ(error_of(many_keys(kVdfMaxKeys + 1)), VdfSyntaxError::TooManyKeys);
  // Block keys count too: 64 blocks and their leaves.
  EXPECT_EQ(error_of(many_keys(kVdfMaxKeys - 2) + "\"o\" { \"x\" \"y\" }"), std::nullopt);
  EXPECT_EQ(error_of(many_keys(kVdfMaxKeys - 1) + "\"o\" { \"x\" \"y\" }"),
            VdfSyntaxError::TooManyKeys);
}

TEST(VdfSyntaxText, EveryCode) {
  EXPECT_EQ(vdf_syntax_text(VdfSyntaxError::BraceWithoutKey), "an opening brace without a key");
  EXPECT_EQ(vdf_syntax_text(VdfSyntaxError::TooDeep), "objects nested too deep");
  EXPECT_EQ(vdf_syntax_text(VdfSyntaxError::TooManyKeys), "too many keys");
  EXPECT_EQ(vdf_syntax_text(VdfSyntaxError::PlatformCondition),
            "a platform condition, which is not supported");
  EXPECT_EQ(vdf_syntax_text(VdfSyntaxError::Empty), "the file is empty");
  EXPECT_EQ(vdf_syntax_text(VdfSyntaxError::UnopenedBrace),
            "a closing brace without an opening one");
  EXPECT_EQ(vdf_syntax_text(VdfSyntaxError::KeyWithoutValue), "a key without a value");
}

TEST(VdfChild, FirstMatchIgnoringAsciiCase) {
  const VdfObject nodes{
      {"appstate", text("first")}, {"AppState", text("second")}, {"\xC3\x84pp", text("u")}};
  const VdfNode* found = vdf_child(nodes, "APPSTATE");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->value, text("first"));
  EXPECT_EQ(vdf_child(nodes, "\xC3\xA4pp"), nullptr);  // only A-Z and a-z fold
  EXPECT_EQ(vdf_child(nodes, "missing"), nullptr);
}

TEST(WriteVdf, LayoutAndRoundTrip) {
  const VdfValue tree =
      object({{"AppWorkshop",
               object({{"appid", text("221100")},
                       {"WorkshopItemsInstalled",
                        object({{"1559212036", object({{"size", text("1")}})},
                                {"quote \" and \\ back", text("value \"q\" \\ \\n\nline")}})},
                       {"", text("")},
                       {"empty", object({})}})}});
  std::string out;
  for (const VdfNode& node : std::get<VdfObject>(tree.data))
    write_vdf(out, node.key, node.value, 0);
  EXPECT_TRUE(out.starts_with(
      "\"AppWorkshop\"\n{\n\t\"appid\"\t\t\"221100\"\n\t\"WorkshopItemsInstalled\"\n\t{\n"))
      << out;
  EXPECT_TRUE(out.ends_with("\t\"empty\"\n\t{\n\t}\n}\n")) << out;

  auto back = parse_vdf(out);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, tree);
}

TEST(QuoteVdfText, EscapesAsSteamWrites) {
  std::string out;
  quote_vdf_text(out, "a\"b\\c\nd\te\rf\xC3\xA9");
  EXPECT_EQ(out, "\"a\\\"b\\\\c\\nd\\te\rf\xC3\xA9\"");
}

}  // namespace
}  // namespace kovra::core
