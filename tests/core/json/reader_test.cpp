/*
 * Feeds JSON inputs to two ways of reading a record and pins both the results and the exact
 * failure texts. One way goes from text straight to the record with from_text; the other builds a
 * Value with parse and then turns it into the record with from_value. read_on folds either outcome
 * into one string, so a table row can state a record and a failure in the same column. Failures
 * raised while text is being read carry a line and column, those raised by from_value do not,
 * which is why many rows need two expected texts. The later tests look at what a string comparison
 * hides: error fields, number kinds inside a Value, nesting depth and cut-off input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/json/fixtures.h"

namespace kovra::core::json::testing {
namespace {

// Text applies field rules while the characters are being read. Value reads the whole input first,
// so a syntax fault late in the text wins over a field fault before it. For
// `["a",5,null,true,[],"GREEN",-1 0]` Text has filled its last field at -1 and reports trailing
// characters, while Value is still inside a list and reports a missing `,` or `]`.
enum class Road { Text, Value };

// Reads T from `input` on one road; gives the compact form of the record or the failure as
// "<kind>: <text>".
template <class T>
std::string read_on(Road road, std::string_view input) {
  const auto show_error = [](const Error& e) {
    // Indexed by the numeric value of the error kind, so the entries must stand in the order of
    // those values, and a kind with a value above 3 needs an entry of its own here.
    static constexpr const char* kKinds[] = {"data", "eof", "syntax", "io"};
    return std::string(kKinds[static_cast<int>(e.kind)]) + ": " + e.to_string();
  };
  if (road == Road::Text) {
    auto r = from_text<T>(input);
    return r ? to_compact(*r) : show_error(r.error());
  }
  auto v = parse(input);
  // A failure at this step comes from reading text, so it carries a position just as on the Text
  // road. This is why many syntax rows have the same expectation twice.
  if (!v)
    return show_error(v.error());
  // The Value is moved into the conversion, so `v` must not be read after this line. A failure
  // from here has no position, since a Value does not record where its parts stood in the text.
  auto r = from_value<T>(std::move(*v));
  return r ? to_compact(*r) : show_error(r.error());
}

// One input with its outcome on each road, in the form read_on returns: compact JSON for a record,
// "<kind>: <text>" for a failure.
struct Case {
  const char* input;
  const char* text_road;   // outcome on the first road
  const char* value_road;  // outcome on the second road; nullptr: same record as the first
};

// What a Sample looks like when only text "a" and port 5 are given and the other five fields take
// their reading defaults. Keys stand in the record's own order, whatever order the input had.
// Changing a default of Sample changes this text and the longer expectations below that spell the
// defaults out.
constexpr const char* kBaseDocument =
    R"({"text":"a","port":5,"note":null,"flag":true,"items":[],"color":"GREEN","delta":-1})";

// Columns follow a pattern worth knowing when adding rows. A refused scalar is placed at its last
// byte, a refused list or object at its opening bracket, a missing field at the closing brace, and
// a duplicate key at the key's closing quote. In `{"text":"a","port":65536}` the digits take
// columns 20 to 24, so the failure says 24; in `{"text":[],"port":1}` the bracket is byte 9, so it
// says 9. Text that ends too early is placed at its last byte, which gives column 0 for empty
// input.
const Case kSampleCases[] = {
    // Defaults, optional absent, both roads alike.
    {R"({"text":"a","port":5})", kBaseDocument, nullptr},
    {R"({"port":5,"text":"a","note":"n","flag":false,"items":[{"name":"x"}],"color":"BLUE","delta":-7})",
     R"({"text":"a","port":5,"note":"n","flag":false,"items":[{"name":"x","count":null}],"color":"BLUE","delta":-7})",
     nullptr},
    // Undeclared keys are passed over, whatever they hold.
    {R"({"text":"a","zzz":{"deep":[1,2,{"x":null}],"s":"\u00e9"},"port":5,"aaa":-0.5e3})",
     kBaseDocument, nullptr},
    // A repeated key: refused on the first road, last value on the second.
    {R"({"text":"a","port":5,"port":6})", "data: duplicate field `port` at line 1 column 27",
     R"({"text":"a","port":6,"note":null,"flag":true,"items":[],"color":"GREEN","delta":-1})"},
    // Missing keys: the first declared one is named.
    {R"({"flag":true})", "data: missing field `text` at line 1 column 13",
     "data: missing field `text`"},
    {R"({"text":"a"})", "data: missing field `port` at line 1 column 12",
     "data: missing field `port`"},
    {"{}", "data: missing field `text` at line 1 column 2", "data: missing field `text`"},
    // Number rules.
    {R"({"text":"a","port":65535})",
     R"({"text":"a","port":65535,"note":null,"flag":true,"items":[],"color":"GREEN","delta":-1})",
     nullptr},
    {R"({"text":"a","port":65536})",
     "data: invalid value: integer `65536`, expected u16 at line 1 column 24",
     "data: invalid value: integer `65536`, expected u16"},
    {R"({"text":"a","port":-1})",
     "data: invalid value: integer `-1`, expected u16 at line 1 column 21",
     "data: invalid value: integer `-1`, expected u16"},
    {R"({"text":"a","port":1.0})",
     "data: invalid type: floating point `1.0`, expected u16 at line 1 column 22",
     "data: invalid type: floating point `1.0`, expected u16"},
    {R"({"text":"a","port":5e0})",
     "data: invalid type: floating point `5.0`, expected u16 at line 1 column 22",
     "data: invalid type: floating point `5.0`, expected u16"},
    {R"({"text":"a","port":18446744073709551616})",
     "data: invalid type: floating point `18446744073709551616.0`, expected u16 at line 1 column "
     "39",
     "data: invalid type: floating point `18446744073709551616.0`, expected u16"},
    // "-0" has neither fraction nor exponent: an integer, 0.
    {R"({"text":"a","port":-0,"delta":-0})",
     R"({"text":"a","port":0,"note":null,"flag":true,"items":[],"color":"GREEN","delta":0})",
     nullptr},
    {R"({"text":"a","port":-0.0})",
     "data: invalid type: floating point `-0.0`, expected u16 at line 1 column 23",
     "data: invalid type: floating point `-0.0`, expected u16"},
    // Beyond the range of a double: refused, never read as infinity.
    {R"({"text":"a","port":1e400})", "syntax: number out of range at line 1 column 24",
     "syntax: number out of range at line 1 column 24"},
    {R"({"text":"a","port":5,"delta":2147483648})",
     "data: invalid value: integer `2147483648`, expected i32 at line 1 column 39",
     "data: invalid value: integer `2147483648`, expected i32"},
    {R"({"text":"a","port":5,"delta":-2147483648})",
     R"({"text":"a","port":5,"note":null,"flag":true,"items":[],"color":"GREEN","delta":-2147483648})",
     nullptr},
    {R"({"text":"a","port":5,"delta":-2147483649})",
     "data: invalid value: integer `-2147483649`, expected i32 at line 1 column 40",
     "data: invalid value: integer `-2147483649`, expected i32"},
    // Wrong JSON types, with each found-value text.
    {R"({"text":null,"port":1})", "data: invalid type: null, expected a string at line 1 column 12",
     "data: invalid type: null, expected a string"},
    {R"({"text":true,"port":1})",
     "data: invalid type: boolean `true`, expected a string at line 1 column 12",
     "data: invalid type: boolean `true`, expected a string"},
    {R"({"text":[],"port":1})",
     "data: invalid type: sequence, expected a string at line 1 column 9",
     "data: invalid type: sequence, expected a string"},
    {R"({"text":{},"port":1})", "data: invalid type: map, expected a string at line 1 column 9",
     "data: invalid type: map, expected a string"},
    {R"({"text":"a","port":"5"})",
     R"(data: invalid type: string "5", expected u16 at line 1 column 22)",
     R"(data: invalid type: string "5", expected u16)"},
    {R"({"text":"a","port":5,"items":{}})",
     "data: invalid type: map, expected a sequence at line 1 column 30",
     "data: invalid type: map, expected a sequence"},
    {R"({"text":"a","port":5,"items":[1]})",
     "data: invalid type: integer `1`, expected struct Inner at line 1 column 31",
     "data: invalid type: integer `1`, expected struct Inner"},
    {R"({"text":"a","port":5,"flag":null})",
     "data: invalid type: null, expected a boolean at line 1 column 32",
     "data: invalid type: null, expected a boolean"},
    {R"("x")", R"(data: invalid type: string "x", expected struct Sample at line 1 column 3)",
     R"(data: invalid type: string "x", expected struct Sample)"},
    {"-2", "data: invalid type: integer `-2`, expected struct Sample at line 1 column 2",
     "data: invalid type: integer `-2`, expected struct Sample"},
    // Enums by wire name.
    {R"({"text":"a","port":5,"color":"PINK"})",
     "data: unknown variant `PINK`, expected one of `RED`, `GREEN`, `BLUE` at line 1 column 35",
     "data: unknown variant `PINK`, expected one of `RED`, `GREEN`, `BLUE`"},
    {R"({"text":"a","port":5,"color":"red"})",
     "data: unknown variant `red`, expected one of `RED`, `GREEN`, `BLUE` at line 1 column 34",
     "data: unknown variant `red`, expected one of `RED`, `GREEN`, `BLUE`"},
    {R"({"text":"a","port":5,"color":2})",
     "data: invalid type: integer `2`, expected a color at line 1 column 30",
     "data: invalid type: integer `2`, expected a color"},
    // The array form.
    {R"(["a",5,null,true,[],"GREEN",-1])", kBaseDocument, nullptr},
    {R"(["a",5,null])", kBaseDocument, nullptr},
    {R"(["a",5])",
     "data: invalid length 2, expected struct Sample with 7 elements at line 1 column 7",
     "data: invalid length 2, expected struct Sample with 7 elements"},
    {R"([])", "data: invalid length 0, expected struct Sample with 7 elements at line 1 column 2",
     "data: invalid length 0, expected struct Sample with 7 elements"},
    {R"(["a",5,null,true,[],"GREEN",-1,0])", "syntax: trailing characters at line 1 column 32",
     "data: invalid length 8, expected fewer elements in array"},
    {R"(["a",5,null,true,[],"GREEN",-1 0])", "syntax: trailing characters at line 1 column 32",
     "syntax: expected `,` or `]` at line 1 column 32"},
    {R"(["a",5,null,true,[],"GREEN",-1,])", "syntax: trailing comma at line 1 column 32",
     "syntax: trailing comma at line 1 column 32"},
    // Position: line counted from 1, column in bytes of that line.
    {"{\n  \"text\": \"a\",\n  \"port\": 70000\n}",
     "data: invalid value: integer `70000`, expected u16 at line 3 column 15",
     "data: invalid value: integer `70000`, expected u16"},
    {"{\"text\":\"a\",\"port\":5}\n\n x", "syntax: trailing characters at line 3 column 2",
     "syntax: trailing characters at line 3 column 2"},
    // Ill-formed text.
    {"", "eof: EOF while parsing a value at line 1 column 0",
     "eof: EOF while parsing a value at line 1 column 0"},
    {"{", "eof: EOF while parsing an object at line 1 column 1",
     "eof: EOF while parsing an object at line 1 column 1"},
    {R"({"text":"a)", "eof: EOF while parsing a string at line 1 column 10",
     "eof: EOF while parsing a string at line 1 column 10"},
    {R"({"text":"a","port":5,"items":[)", "eof: EOF while parsing a list at line 1 column 30",
     "eof: EOF while parsing a list at line 1 column 30"},
    {R"({"text":"a","port":5,"zz":[1,)", "eof: EOF while parsing a value at line 1 column 29",
     "eof: EOF while parsing a value at line 1 column 29"},
    {R"({"text":"a","port":5,})", "syntax: trailing comma at line 1 column 22",
     "syntax: trailing comma at line 1 column 22"},
    {R"({"text":"a" "port":5})", "syntax: expected `,` or `}` at line 1 column 13",
     "syntax: expected `,` or `}` at line 1 column 13"},
    {R"({"text" "a"})", "syntax: expected `:` at line 1 column 9",
     "syntax: expected `:` at line 1 column 9"},
    {R"({text:"a"})", "syntax: key must be a string at line 1 column 2",
     "syntax: key must be a string at line 1 column 2"},
    {R"({"text":"a","port":05})", "syntax: invalid number at line 1 column 21",
     "syntax: invalid number at line 1 column 21"},
    {R"({"text":"a","port":5,"zz":nul})", "syntax: expected ident at line 1 column 30",
     "syntax: expected ident at line 1 column 30"},
    {"{\"text\":\"a\x01\"}",
     "syntax: control character (\\u0000-\\u001F) found while parsing a string at line 1 column 11",
     "syntax: control character (\\u0000-\\u001F) found while parsing a string at line 1 column "
     "11"},
    {"{\"text\":\"a\xff\"}", "syntax: invalid unicode code point at line 1 column 11",
     "syntax: invalid unicode code point at line 1 column 11"},
    {R"({"text":"a\q"})", "syntax: invalid escape at line 1 column 12",
     "syntax: invalid escape at line 1 column 12"},
    {R"({"text":"\udc00"})", "syntax: lone leading surrogate in hex escape at line 1 column 15",
     "syntax: lone leading surrogate in hex escape at line 1 column 15"},
    // A skipped number needs only its form; a value must hold it.
    {R"({"text":"a","port":5,"zz":1e999})", kBaseDocument,
     "syntax: number out of range at line 1 column 31"},
};

// Runs each row on both roads. Among the rows, the array form is stricter than the object form
// about optional fields: `{"text":"a","port":5}` may leave out `note`, but `["a",5]` fails with
// length 2 and needs the null in third place, after which the remaining fields take their
// defaults.
TEST(JsonRead, SampleCasesOnBothRoads) {
  for (const auto& c : kSampleCases) {
    // The expectations sit in a loop, so without the input in the trace a failure would not tell
    // which row it came from.
    SCOPED_TRACE(c.input);
    EXPECT_EQ(read_on<Sample>(Road::Text, c.input), c.text_road);
    // A null second outcome stands for "same as the first" and has to be replaced before the
    // comparison, because a std::string cannot be compared with a null pointer.
    EXPECT_EQ(read_on<Sample>(Road::Value, c.input),
              c.value_road != nullptr ? c.value_road : c.text_road);
  }
}

TEST(JsonRead, EscapesInTextsAndKeysAreResolved) {
  const auto r = from_text<Sample>(R"({"te\u0078t":"a\nb\u00e9\ud83d\ude00\/","p\u006Frt":5})");
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->text, "a\nb\xc3\xa9\xf0\x9f\x98\x80/");
}

// Strict refuses a key it does not declare, whereas Sample skips it. The refusal comes although
// `b` follows and would complete the record, and the Text road places it at the closing quote of
// `"c"`, column 12.
TEST(JsonRead, RefusedUndeclaredKeyNamesTheDeclaredKeys) {
  for (Road road : {Road::Text, Road::Value}) {
    EXPECT_EQ(read_on<Strict>(road, R"({"a":"x","b":1})"), R"({"a":"x","b":1})");
  }
  EXPECT_EQ(read_on<Strict>(Road::Text, R"({"a":"x","c":1,"b":1})"),
            "data: unknown field `c`, expected `a` or `b` at line 1 column 12");
  EXPECT_EQ(read_on<Strict>(Road::Value, R"({"a":"x","c":1,"b":1})"),
            "data: unknown field `c`, expected `a` or `b`");
  // The same kind of input on a record without that rule: the key `?` is dropped and the record is
  // the plain default one.
  EXPECT_EQ(read_on<Sample>(Road::Text, R"({"text":"a","port":5,"?":1})"), kBaseDocument);
}

// Covers the wording of length failures: singular "element" for a record of one field, plural
// otherwise, and a text without the record's name when the Value road finds too many elements.
TEST(JsonRead, ArrayFormLengthTexts) {
  EXPECT_EQ(read_on<Game>(Road::Text, "[]"),
            "data: invalid length 0, expected struct Game with 1 element at line 1 column 2");
  EXPECT_EQ(read_on<Game>(Road::Value, "[7,8]"),
            "data: invalid length 2, expected fewer elements in array");
  // A default between the array's end and a required field: the required one's position is named.
  EXPECT_EQ(read_on<Gap>(Road::Text, "[1,2]"),
            "data: invalid length 3, expected struct Gap with 4 elements at line 1 column 5");
  // The reported length is the zero-based place of the required field that got nothing, not the
  // size of the array. `[1,2]` has two elements, the third field falls back to its default, and
  // `d` at index 3 is missing, hence "length 3".
  EXPECT_EQ(read_on<Gap>(Road::Value, "[1,2]"),
            "data: invalid length 3, expected struct Gap with 4 elements");
  EXPECT_EQ(read_on<Gap>(Road::Text, "[1,2,3,4]"), R"({"a":1,"b":2,"c":3,"d":4})");
}

// A record whose fields all have defaults accepts an empty object and an empty array alike, with
// spaces or line feeds around and inside the brackets.
TEST(JsonRead, RecordOfDefaultsReadsEmptyObjectAndEmptyArray) {
  for (Road road : {Road::Text, Road::Value}) {
    for (const char* input : {"{}", "[]", " [ ] ", "\n{\n}\n"}) {
      EXPECT_EQ(read_on<AllDefaults>(road, input), R"({"level":3,"name":null,"marks":{}})")
          << input;
    }
  }
  // Repeated keys are refused only for a record's own fields. Inside a map field the last one wins
  // even on the Text road, so `b` ends as 3, and the entries come out in key order.
  EXPECT_EQ(read_on<AllDefaults>(Road::Text, R"({"marks":{"b":1,"a":2,"b":3}})"),
            R"({"level":3,"name":null,"marks":{"a":2,"b":3}})");
}

// A field of type Value takes in any JSON, so the shape of `data` is checked only when it is
// converted later. The repeated `port` therefore passes in from_text, although the same text read
// directly as a Sample would be refused as a duplicate field.
TEST(JsonRead, ValueFieldHoldsPartOfADocumentForTheSecondRoad) {
  auto holder = from_text<Holder>(R"({"schema":"s","data":{"text":"a","port":5,"port":9}})");
  ASSERT_TRUE(holder) << holder.error().to_string();
  // The value kept the last of the repeated keys; reading it later gives no position.
  EXPECT_EQ(
      to_compact(*from_value<Sample>(holder->data)),
      R"({"text":"a","port":9,"note":null,"flag":true,"items":[],"color":"GREEN","delta":-1})");
  // Built by hand with `text` alone, so the conversion has to stop at the next required field.
  auto bad = from_value<Sample>(Value(Object{{"text", Value("a")}}));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_string(), "missing field `port`");
  // The flag and the text belong together: without a position, to_string leaves out the " at line
  // … column …" part that the Text road shows.
  EXPECT_FALSE(bad.error().has_position);
}

// An integer is stored as unsigned 64-bit if it is not negative, as signed 64-bit if it is, and as
// a double once it fits neither. `-0` counts as the integer 0, and a fraction makes a double, as
// with 1.5.
TEST(JsonRead, ValueNumbersKeepTheirForm) {
  const auto v = parse(
      R"([0, 18446744073709551615, -9223372036854775808, 18446744073709551616, -0, 1.5, -9223372036854775809])");
  ASSERT_TRUE(v);
  // get_if gives a null pointer when the Value holds something else, so the pointer and then the
  // size are asserted before any element is touched.
  const Array* list = v->get_if<Array>();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 7u);
  const Array& a = *list;
  EXPECT_EQ(a[0], Value(std::uint64_t{0}));
  EXPECT_EQ(a[1], Value(std::uint64_t{18446744073709551615u}));
  // Written as a subtraction because 9223372036854775808 does not fit a signed 64-bit type, and
  // the minus sign is applied only after the literal has been formed.
  EXPECT_EQ(a[2], Value(std::int64_t{-9223372036854775807 - 1}));
  EXPECT_EQ(a[3], Value(18446744073709551616.0));
  EXPECT_EQ(a[4], Value(std::uint64_t{0}));
  EXPECT_EQ(a[5], Value(1.5));
  // One below the signed minimum, so it becomes a double. The nearest double is -2^63, and the
  // literal here rounds the same way, which makes the exact comparison hold.
  EXPECT_EQ(a[6], Value(-9223372036854775809.0));
}

// A high surrogate escape must be followed by "\u" and its low half. Only a text that stops before
// that is complete has ended inside the string; a closing quote there is a syntax fault, also
// when it is the text's last byte.
TEST(JsonRead, HighSurrogateWithoutItsLowHalf) {
  struct Row {
    std::string_view input;
    ErrorKind kind;
    const char* shown;
  };
  const Row rows[] = {
      {R"("\ud800")", ErrorKind::Syntax, "unexpected end of hex escape at line 1 column 7"},
      {R"("\ud800" )", ErrorKind::Syntax, "unexpected end of hex escape at line 1 column 7"},
      {R"("\ud800x")", ErrorKind::Syntax, "unexpected end of hex escape at line 1 column 7"},
      {R"("\ud800\n")", ErrorKind::Syntax, "unexpected end of hex escape at line 1 column 7"},
      {R"("\ud800\u0041")", ErrorKind::Syntax,
       "lone leading surrogate in hex escape at line 1 column 13"},
      {R"("\ud800)", ErrorKind::Eof, "EOF while parsing a string at line 1 column 7"},
      {R"("\ud800\)", ErrorKind::Eof, "EOF while parsing a string at line 1 column 7"},
      {R"("\ud800\u)", ErrorKind::Eof, "EOF while parsing a string at line 1 column 9"},
      {R"("\ud800\udc0)", ErrorKind::Eof, "EOF while parsing a string at line 1 column 12"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    const auto as_value = parse(row.input);
    ASSERT_FALSE(as_value);
    EXPECT_EQ(as_value.error().kind, row.kind);
    EXPECT_EQ(as_value.error().to_string(), row.shown);
    // The same string as a record's text field.
    const std::string in_record = R"({"port":5,"text":)" + std::string(row.input);
    // No closing brace is added, since the failure must arise inside the string before one would
    // be reached. Only the kind is compared, because the 17 bytes put in front shift the column.
    const auto record = from_text<Sample>(in_record);
    ASSERT_FALSE(record);
    EXPECT_EQ(record.error().kind, row.kind);
  }
  EXPECT_EQ(*parse(R"("\ud83d\ude00")"), Value("\xf0\x9f\x98\x80"));
}

// Order is by the bytes of the resolved key, not alphabetical: `B` (0x42) comes before `a` (0x61),
// and `é` comes last because its first byte is 0xc3. The second `a` replaces the first, giving 5.
TEST(JsonRead, ObjectValueKeepsKeysInByteOrderAndTheLastRepeat) {
  const auto v = parse(R"({"b":1,"a":2,"\u00e9":3,"B":4,"a":5})");
  ASSERT_TRUE(v);
  EXPECT_EQ(to_text(*v, Layout::Compact), R"({"B":4,"a":5,"b":1,"é":3})");
}

// Gives `depth` openers, then `inner`, then as many closers; nested(2, "[", "]", "1") is `[[1]]`.
// Nothing is put between the openers, so each must end where a value may begin, as `{"k":` does.
std::string nested(int depth, const char* open, const char* close, const char* inner) {
  std::string s;
  for (int i = 0; i < depth; ++i)
    s += open;
  s += inner;
  for (int i = 0; i < depth; ++i)
    s += close;
  return s;
}

// Pins the limit from both sides, 127 accepted and 128 refused, for lists and objects alike. The
// 5000 case must fail at the same place as 128, which shows that reading stops at the first level
// too many.
TEST(JsonRead, DepthLimitIs127Levels) {
  struct DepthCase {
    int depth;
    bool ok;
  };
  for (const auto [depth, ok] :
       {DepthCase{1, true}, DepthCase{127, true}, DepthCase{128, false}, DepthCase{5000, false}}) {
    SCOPED_TRACE(depth);
    for (const auto& [open, close] : {std::pair{"[", "]"}, std::pair{"{\"k\":", "}"}}) {
      const auto r = parse(nested(depth, open, close, "1"));
      ASSERT_EQ(r.has_value(), ok);
      if (!ok) {
        EXPECT_EQ(r.error().kind, ErrorKind::Syntax);
        EXPECT_EQ(r.error().message, "recursion limit exceeded");
        // The refused opener is the 128th, so its first byte follows 127 complete openers. For `[`
        // that is column 128, for the five bytes of `{"k":` it is 5 * 127 + 1 = 636.
        EXPECT_EQ(r.error().column, std::string_view(open).size() * 127 + 1);
      }
    }
  }
  // A record counts as a level too: its list is level 2, the list's elements level 3.
  const auto in_record =
      from_text<Holder>("{\"schema\":\"s\",\"data\":" + nested(126, "[", "]", "1") + "}");
  // The record takes one level and the lists 126, exactly 127 together. One more list below makes
  // 128 and is refused.
  EXPECT_TRUE(in_record);
  const auto too_deep =
      from_text<Holder>("{\"schema\":\"s\",\"data\":" + nested(127, "[", "]", "1") + "}");
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().message, "recursion limit exceeded");
}

TEST(JsonRead, SkippedValuesAreCheckedWithoutRecursion) {
  // Far deeper than any stack would allow for a recursive reader.
  const std::string deep = nested(1'000'000, "[", "]", "{\"a\":[1,2,{}]}");
  // `skip` is not a field of Sample, so its value is passed over and not built. The limit of 127
  // levels does not apply there, and a million levels must neither fail nor exhaust the stack.
  EXPECT_EQ(read_on<Sample>(Road::Text, R"({"text":"a","port":5,"skip":)" + deep + "}"),
            kBaseDocument);
  // The fault sits at the innermost level, after the comma in `[1,2,}`. It is found only if
  // skipping checks the form of what it passes over instead of merely counting brackets.
  const std::string broken = nested(1'000'000, "[", "]", "{\"a\":[1,2,}]}");
  const auto r = from_text<Sample>(R"({"text":"a","port":5,"skip":)" + broken + "}");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "expected value");
  const auto unclosed = from_text<Sample>(R"({"text":"a","port":5,"skip":[[{"a":1})");
  ASSERT_FALSE(unclosed);
  EXPECT_EQ(unclosed.error().kind, ErrorKind::Eof);
}

// Every proper prefix of a well-formed document fails exactly once, with a failure that says the
// text ended (or, at a cut between a digit and the rest of a number, a data failure of that
// shorter number), and never crashes.
TEST(JsonRead, TruncationSweepFailsCleanly) {
  // The first text covers the object form with escapes, list elements in both forms and a skipped
  // key. The second covers the array form with line feeds and indentation between the elements.
  const std::vector<std::string> fixtures = {
      R"({"text":"a\u00e9\"","port":5,"note":"x","flag":false,"items":[{"name":"n","count":12},["m",null]],"color":"BLUE","delta":-12,"skip":{"q":[true,false,null,1.5e-3]}})",
      "[\n  \"abc\",\n  65535,\n  null,\n  true,\n  [],\n  \"RED\",\n  -2147483648\n]\n",
  };
  for (const auto& text : fixtures) {
    // The whole text has to read well first, otherwise failures of its prefixes would show
    // nothing.
    ASSERT_TRUE(from_text<Sample>(text)) << text;
    for (std::size_t n = 0; n < text.size(); ++n) {
      // The view ends inside a longer buffer with no null byte after it. A reader that ran past
      // the length would find the rest of the document and might succeed, which the assertions
      // below would catch.
      const std::string_view prefix(text.data(), n);
      // The search also finds nothing in an empty view, so `n > 0` is what keeps the empty prefix
      // in the sweep.
      if (prefix.find_first_not_of(" \n") == std::string_view::npos && n > 0)
        continue;
      if (n + 1 == text.size() && text.back() == '\n')
        continue;  // the whole document without its line feed
      SCOPED_TRACE(prefix);
      const auto first = from_text<Sample>(prefix);
      ASSERT_FALSE(first);
      const auto as_value = parse(prefix);
      ASSERT_FALSE(as_value);
      // parse knows no field rules, so a cut document can only be one that ended too soon. The
      // Text road also checks field rules as it goes, and so may stop with a data failure instead.
      EXPECT_EQ(as_value.error().kind, ErrorKind::Eof);
      EXPECT_TRUE(first.error().kind == ErrorKind::Eof || first.error().kind == ErrorKind::Data)
          << first.error().to_string();
    }
  }
}

}  // namespace
}  // namespace kovra::core::json::testing
