/*
 * Pins the text produced for records and for Values, byte by byte, and checks that it reads back
 * to what was written. Records go through to_compact, to_indented or to_stored_file and keep their
 * declared field order; Values go through to_text with a chosen layout and have their keys in byte
 * order. to_value links the two, turning a record into a Value. full_sample supplies a record
 * shared by several tests, so a change to it alters a number of expected texts at once.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/core/json/fixtures.h"

namespace kovra::core::json::testing {
namespace {

TEST(JsonWrite, EscapingTable) {
  struct Row {
    // Owns its bytes and length because one row begins with a null byte. Built from a plain
    // pointer, that text would be empty; the explicit length 4 keeps it whole.
    std::string text;
    const char* written;
  };
  const Row rows[] = {
      {"plain", R"("plain")"},
      {"quote \" and reverse solidus \\", R"("quote \" and reverse solidus \\")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x00\x01\x0b\x1f", 4), R"("\u0000\u0001\u000b\u001f")"},
      {"\x7f", "\"\x7f\""},
      {"a/b", R"("a/b")"},
      {"\xd1\x8f \xf0\x9f\x98\x80", "\"\xd1\x8f \xf0\x9f\x98\x80\""},
      {"", R"("")"},
  };
  for (const auto& row : rows) {
    // The function appends to what it is given, so each row starts with a fresh string.
    std::string out;
    append_json_string(out, row.text);
    EXPECT_EQ(out, row.written);
    // And it reads back to the same text.
    const auto back = from_text<std::string>(out);
    ASSERT_TRUE(back) << back.error().to_string();
    EXPECT_EQ(*back, row.text);
  }
}

Sample full_sample() {
  // Port and delta sit at the upper limit of 16 unsigned bits and the lower limit of 32 signed
  // bits. The minimum is written as a subtraction because 2147483648 does not fit a 32-bit int.
  // One item has a count and one has none, to show both forms.
  return Sample{"t\xc3\xa9xt\n", 65535,          "note", false, {{"a", 1}, {"b", std::nullopt}},
                Color::Blue,     -2147483647 - 1};
}

// An absent count is written as null and not left out, so each record shows all its keys.
TEST(JsonWrite, CompactLayout) {
  EXPECT_EQ(
      to_compact(full_sample()),
      "{\"text\":\"t\xc3\xa9xt\\n\",\"port\":65535,\"note\":\"note\",\"flag\":false,"
      "\"items\":[{\"name\":\"a\",\"count\":1},{\"name\":\"b\",\"count\":null}],\"color\":\"BLUE\","
      "\"delta\":-2147483648}");
}

TEST(JsonWrite, IndentedLayoutAndStoredFile) {
  Sample s = full_sample();
  // Leaves only the first item, which keeps the expected text short.
  s.items.resize(1);
  const char* expected =
      "{\n"
      "  \"text\": \"t\xc3\xa9xt\\n\",\n"
      "  \"port\": 65535,\n"
      "  \"note\": \"note\",\n"
      "  \"flag\": false,\n"
      "  \"items\": [\n"
      "    {\n"
      "      \"name\": \"a\",\n"
      "      \"count\": 1\n"
      "    }\n"
      "  ],\n"
      "  \"color\": \"BLUE\",\n"
      "  \"delta\": -2147483648\n"
      "}";
  EXPECT_EQ(to_indented(s), expected);
  // The stored form is the indented text plus exactly one line feed at the end.
  EXPECT_EQ(to_stored_file(s), std::string(expected) + "\n");
}

TEST(JsonWrite, EmptyContainersAndAbsentValues) {
  // A freshly made record has level 0, while reading `{}` gives level 3: the default used in
  // reading is separate from the member's initial value, and writing shows the latter.
  AllDefaults d;
  EXPECT_EQ(to_indented(d), "{\n  \"level\": 0,\n  \"name\": null,\n  \"marks\": {}\n}");
  EXPECT_EQ(to_compact(d), R"({"level":0,"name":null,"marks":{}})");
  // Empty lists and objects stay on one line in the indented layout, also when they are elements
  // of another list.
  EXPECT_EQ(to_indented(std::vector<Inner>{}), "[]");
  EXPECT_EQ(to_indented(Value(Object{})), "{}");
  EXPECT_EQ(to_indented(Value(Array{Value(Array{}), Value(Object{})})), "[\n  [],\n  {}\n]");
}

// The tag is written as an ordinary key ahead of the alternative's own fields. An alternative
// without fields leaves the tag alone in the object.
TEST(JsonWrite, TaggedEnumPutsTheTagFirst) {
  EXPECT_EQ(to_compact(Outcome{Ready{}}), R"({"code":"READY"})");
  EXPECT_EQ(to_compact(Outcome{Failed{"no \"disk\"", 200, Color::Red}}),
            R"({"code":"ACTION_FAILED","detail":"no \"disk\"","status":200,"color":"RED"})");
  EXPECT_EQ(to_indented(Outcome{Ready{}}), "{\n  \"code\": \"READY\"\n}");
}

// Passing through a Value loses the declared order. `code` still comes first here, but only
// because it sorts before `color`; in the items, `count` now comes before `name`.
TEST(JsonWrite, ValueFormSortsKeysAtEveryLevel) {
  const Value v = to_value(Outcome{Failed{"d", 7, std::nullopt}});
  // The tag joins the fields and every object is in byte order.
  EXPECT_EQ(to_text(v, Layout::Compact),
            R"({"code":"ACTION_FAILED","color":null,"detail":"d","status":7})");
  EXPECT_EQ(to_text(to_value(full_sample()), Layout::Compact),
            "{\"color\":\"BLUE\",\"delta\":-2147483648,\"flag\":false,\"items\":[{\"count\":1,"
            "\"name\":\"a\"},"
            "{\"count\":null,\"name\":\"b\"}],\"note\":\"note\",\"port\":65535,\"text\":"
            "\"t\xc3\xa9xt\\n\"}");
}

TEST(JsonWrite, IndentedAndCompactHoldTheSameValue) {
  const std::string docs[] = {
      to_compact(full_sample()),
      R"({"z":[1,-2,3.5,{"y":null,"x":[[],{}]}],"a":"\u0001","m":{"k":true}})",
      R"([[[[]]],{"a":{"b":{"c":[false]}}}])",
  };
  for (const auto& doc : docs) {
    const auto v = parse(doc);
    ASSERT_TRUE(v) << doc;
    const std::string indented = to_text(*v, Layout::Indented);
    const std::string compact = to_text(*v, Layout::Compact);
    EXPECT_NE(indented.find('\n'), std::string::npos);
    // Holds also for texts with a line feed in them, because inside a string it is written as
    // `\n`.
    EXPECT_EQ(compact.find('\n'), std::string::npos);
    // Both layouts read back to the same value, and removing the layout's whitespace from the
    // indented text (outside strings) gives the compact one.
    EXPECT_EQ(parse(indented), v);
    EXPECT_EQ(parse(compact), v);
    std::string squeezed;
    bool in_string = false;
    for (std::size_t i = 0; i < indented.size(); ++i) {
      const char c = indented[i];
      if (in_string) {
        squeezed += c;
        // The byte after a reverse solidus is copied together with it, so an escaped quote does
        // not end the string. Stepping `i` here keeps the loop from looking at that byte again;
        // well-formed output has one after each reverse solidus.
        if (c == '\\') {
          squeezed += indented[++i];
        } else if (c == '"') {
          in_string = false;
        }
      } else if (c == '"') {
        in_string = true;
        squeezed += c;
      } else if (c != ' ' && c != '\n') {
        squeezed += c;
      }
    }
    EXPECT_EQ(squeezed, compact);
  }
}

// The third sample has an empty note, which must come back as an empty text and not as an absent
// one. The last check goes through a Value without any text in between.
TEST(JsonWrite, RecordsRoundTripThroughBothLayoutsAndBothRoads) {
  const Sample samples[] = {full_sample(), Sample{}, Sample{"", 0, "", true, {}, Color::Red, 0}};
  for (const auto& s : samples) {
    for (const auto& text : {to_compact(s), to_indented(s), to_stored_file(s)}) {
      const auto first = from_text<Sample>(text);
      ASSERT_TRUE(first) << first.error().to_string();
      EXPECT_EQ(*first, s);
      const auto second = from_value<Sample>(*parse(text));
      ASSERT_TRUE(second) << second.error().to_string();
      EXPECT_EQ(*second, s);
    }
    EXPECT_EQ(*from_value<Sample>(to_value(s)), s);
  }
}

// A whole number keeps its `.0`, since without it the text would read back as an integer. Infinity
// has no JSON form and becomes null, so it is left out of the values read back below.
TEST(JsonWrite, FloatsInValues) {
  EXPECT_EQ(to_text(Value(1.0), Layout::Compact), "1.0");
  EXPECT_EQ(to_text(Value(0.1), Layout::Compact), "0.1");
  EXPECT_EQ(to_text(Value(1e300), Layout::Compact), "1e+300");
  EXPECT_EQ(to_text(Value(std::numeric_limits<double>::infinity()), Layout::Compact), "null");
  // Includes the smallest and the largest positive double. Equality is exact, so the written
  // digits must identify each number fully.
  for (double d : {0.1, 1.0 / 3, 5e-324, 1.7976931348623157e308, -2.5e-8, 123456789.125}) {
    EXPECT_EQ(*parse(to_text(Value(d), Layout::Compact)), Value(d));
    EXPECT_EQ(found_text(Value(d)), "floating point `" + float_text(d) + "`");
  }
}

TEST(JsonWrite, FoundValueTexts) {
  EXPECT_EQ(found_text(Value()), "null");
  EXPECT_EQ(found_text(Value(false)), "boolean `false`");
  EXPECT_EQ(found_text(Value(std::int64_t{-1})), "integer `-1`");
  EXPECT_EQ(found_text(Value(std::uint64_t{18446744073709551615u})),
            "integer `18446744073709551615`");
  EXPECT_EQ(found_text(Value(1.0)), "floating point `1.0`");
  EXPECT_EQ(found_text(Value("x")), "string \"x\"");
  EXPECT_EQ(found_text(Value("a\"b\n\x01")), "string \"a\\\"b\\n\\u{1}\"");
  EXPECT_EQ(found_text(Value(Array{})), "sequence");
  EXPECT_EQ(found_text(Value(Object{})), "map");
}

// The wording depends on the count: a single name stands alone, two are joined by "or", and three
// get "one of" with commas. The reader's messages for unknown keys and enum names have the same
// forms.
TEST(JsonWrite, ExpectedNameLists) {
  const std::string_view one[] = {"a"};
  const std::string_view two[] = {"a", "b"};
  const std::string_view three[] = {"a", "b", "c"};
  EXPECT_EQ(expected_names(one), "`a`");
  EXPECT_EQ(expected_names(two), "`a` or `b`");
  EXPECT_EQ(expected_names(three), "one of `a`, `b`, `c`");
}

}  // namespace
}  // namespace kovra::core::json::testing
