// The enum's one-member object form, ordered sets and nested optionals, on both roads.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/core/json/fixtures.h"

namespace kovra::core::json::testing {
namespace {

struct Palette {
  std::optional<Color> main;
  std::set<Color> colors;
  std::set<std::string> names;
  // Three states: empty is a missing key, a held empty optional is a null, and a held text is a
  // value.
  std::optional<std::optional<std::string>> image;
  bool operator==(const Palette&) const = default;
};

inline const auto& describe(Tag<Palette>) {
  // The order here is also the order of elements in the array form and of keys in the output.
  static const auto d =
      record<Palette>("Palette", with_default("main", &Palette::main, std::nullopt),
                      with_default("colors", &Palette::colors, std::set<Color>{}),
                      with_default("names", &Palette::names, std::set<std::string>{}),
                      with_default("image", &Palette::image, std::nullopt));
  return d;
}

// Reads on both roads; both must agree. Gives the compact form or the failure message.
std::string read_both(std::string_view input) {
  // Input must be well-formed JSON, since the second road reads the parsed tree. Refusals
  // therefore come from the data, not the syntax, and both roads must give the same message, which
  // lets a table hold one expected outcome per input.
  auto first = from_text<Palette>(input);
  auto parsed = parse(input);
  EXPECT_TRUE(parsed) << input;
  auto second = from_value<Palette>(std::move(*parsed));
  EXPECT_EQ(first.has_value(), second.has_value()) << input;
  if (!first) {
    EXPECT_EQ(first.error().message, second.error().message) << input;
    EXPECT_EQ(first.error().kind, ErrorKind::Data);
    return first.error().message;
  }
  EXPECT_EQ(*first, *second) << input;
  return to_compact(*first);
}

TEST(JsonForms, EnumReadsItsOneMemberObjectForm) {
  struct Case {
    const char* input;
    const char* outcome;
  };
  // The object form needs exactly one member whose value is null, so an empty object and a
  // two-member one get the same message. Names are case-sensitive: "blue" is unknown. Output uses
  // the plain string whichever form was read.
  const Case cases[] = {
      {R"({"main":"BLUE"})", R"({"main":"BLUE","colors":[],"names":[],"image":null})"},
      {R"({"main":{"BLUE":null}})", R"({"main":"BLUE","colors":[],"names":[],"image":null})"},
      {R"({"main":{ "GREEN" : null }})", R"({"main":"GREEN","colors":[],"names":[],"image":null})"},
      {R"({"main":{"blue":null}})",
       "unknown variant `blue`, expected one of `RED`, `GREEN`, `BLUE`"},
      {R"({"main":{"BLUE":0}})", "invalid type: integer `0`, expected unit variant"},
      {R"({"main":{"BLUE":{}}})", "invalid type: map, expected unit variant"},
      {R"({"main":{}})", "invalid value: map, expected map with a single key"},
      {R"({"main":{"BLUE":null,"RED":null}})",
       "invalid value: map, expected map with a single key"},
      {R"({"main":["BLUE"]})", "invalid type: sequence, expected a color"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_both(c.input), c.outcome) << c.input;
}

TEST(JsonForms, SetsCollapseRepeatsAndWriteInOrder) {
  // Colors sort by enumerator order, so RED precedes BLUE, and the object form of BLUE falls
  // together with the string. Names sort by byte: B (0x42), a (0x61), b, then é, whose first byte
  // is 0xC3.
  EXPECT_EQ(
      read_both(R"({"colors":["BLUE","RED",{"BLUE":null}],"names":["b","a","b","\u00e9","B"]})"),
      R"({"main":null,"colors":["RED","BLUE"],"names":["B","a","b","é"],"image":null})");
  // A null is not taken as an empty set, although a missing key gives one.
  EXPECT_EQ(read_both(R"({"names":null})"), "invalid type: null, expected a sequence");
  EXPECT_EQ(read_both(R"({"names":[1]})"), "invalid type: integer `1`, expected a string");
  EXPECT_EQ(read_both(R"({"colors":{"RED":null}})"), "invalid type: map, expected a sequence");
}

TEST(JsonForms, NestedOptionalKeepsMissingNullAndValueApart) {
  const auto missing = from_text<Palette>("{}");
  const auto null = from_text<Palette>(R"({"image":null})");
  const auto text = from_text<Palette>(R"({"image":"x"})");
  ASSERT_TRUE(missing && null && text);
  EXPECT_EQ(missing->image, std::nullopt);
  // in_place makes the outer optional hold an empty inner one; std::nullopt would empty the outer,
  // which means a missing key.
  const std::optional<std::optional<std::string>> key_with_null(std::in_place);
  EXPECT_EQ(null->image, key_with_null);
  EXPECT_EQ(text->image, std::optional<std::optional<std::string>>("x"));
  // The array form: a fourth element null is the null state, none is missing.
  EXPECT_EQ(from_value<Palette>(*parse(R"([null,[],[],null])"))->image, key_with_null);
  EXPECT_EQ(from_value<Palette>(*parse(R"([null,[],[]])"))->image, std::nullopt);
  EXPECT_EQ(read_both(R"({"image":5})"), "invalid type: integer `5`, expected a string");
}

}  // namespace
}  // namespace kovra::core::json::testing
