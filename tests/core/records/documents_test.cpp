/*
 * Checks the readers for the envelope, the header with its open data member, and the world, status
 * and admission data. Strictness differs by type: the envelope refuses unknown keys, while the
 * header and the world data drop them. A value can be read straight from text or through a parsed
 * json::Value, and the two roads part on repeated keys: for the envelope and header the text road
 * refuses a repeated declared key, while json::parse keeps the later value. Shared outcomes go
 * through read_both; where the roads differ, a test calls one of them directly.
 */
#include "core/records/documents.h"

#include <gtest/gtest.h>

#include "core/json/json.h"
#include "core/records/documents_json.h"
#include "tests/core/records/roads.h"

namespace kovra::core::testing {
namespace {

TEST(Envelope, Cases) {
  // Key order in the input does not matter, but the value is written back with payload first. An
  // unknown key is reported at once, so an object holding nothing but kid fails on kid and not on
  // the missing payload.
  const ReadCase cases[] = {
      {R"({"payload":"cA==","sig":"cw=="})", R"({"payload":"cA==","sig":"cw=="})"},
      {R"({"sig":"cw==","payload":"cA=="})", R"({"payload":"cA==","sig":"cw=="})"},
      {R"(["cA==","cw=="])", R"({"payload":"cA==","sig":"cw=="})"},
      {R"({"payload":"cA==","sig":"cw==","kid":"1"})",
       "unknown field `kid`, expected `payload` or `sig`"},
      {R"({"kid":"1"})", "unknown field `kid`, expected `payload` or `sig`"},
      {R"({"payload":null,"sig":"cw=="})", "invalid type: null, expected a string"},
      {R"({"payload":5,"sig":"cw=="})", "invalid type: integer `5`, expected a string"},
      {R"(["cA=="])", "invalid length 1, expected struct Envelope with 2 elements"},
      {R"({"payload":"cA=="})", "missing field `sig`"},
      {"5", "invalid type: integer `5`, expected struct Envelope"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_both<Envelope>(c.input), c.outcome) << c.input;
  EXPECT_EQ(envelope_from_bytes(R"({"payload":"a","payload":"b","sig":"c"})").error().message,
            "duplicate field `payload`");
  // Blanks after the closing brace are passed over to look for more input; the x after them makes
  // the read fail.
  EXPECT_EQ(envelope_from_bytes(R"({"payload":"a","sig":"c"}  x)").error().message,
            "trailing characters");
}

// Already in the order and compact shape the writer uses, so it serves as both input and expected
// output.
constexpr const char* kHeader =
    R"({"schema":"world","version":1,"instance":"main","observedAt":"2024-01-01T00:00:00Z",)"
    R"("publishedAt":"2024-01-01T00:00:05Z","data":{"sky":"rain"}})";

TEST(Header, Cases) {
  // The data member is required but may hold any JSON, null included: data set to null reads,
  // while leaving the key out is an error. A missing instance and a null one both give null. The
  // undeclared key extra may even appear twice with different types. The version takes the full
  // unsigned 64-bit range, but neither 2.0 nor -1.
  const ReadCase cases[] = {
      {kHeader, kHeader},
      {R"({"schema":"s","version":1,"observedAt":"o","publishedAt":"p","data":null,"extra":[1],"extra":{}})",
       R"({"schema":"s","version":1,"instance":null,"observedAt":"o","publishedAt":"p","data":null})"},
      {R"({"schema":"s","version":1,"instance":null,"observedAt":"o","publishedAt":"p","data":[]})",
       R"({"schema":"s","version":1,"instance":null,"observedAt":"o","publishedAt":"p","data":[]})"},
      {R"({"schema":"s","version":18446744073709551615,"observedAt":"o","publishedAt":"p","data":1})",
       R"({"schema":"s","version":18446744073709551615,"instance":null,"observedAt":"o","publishedAt":"p","data":1})"},
      {R"({"schema":"s","version":1,"observedAt":"o","publishedAt":"p"})", "missing field `data`"},
      {R"({"schema":"s","version":2.0,"observedAt":"o","publishedAt":"p","data":1})",
       "invalid type: floating point `2.0`, expected u64"},
      {R"({"schema":"s","version":-1,"observedAt":"o","publishedAt":"p","data":1})",
       "invalid value: integer `-1`, expected u64"},
      {R"(["s",1,null,"o","p",{}])",
       R"({"schema":"s","version":1,"instance":null,"observedAt":"o","publishedAt":"p","data":{}})"},
      {R"(["s",1,null,"o","p"])", "invalid length 5, expected struct Header with 6 elements"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_both<Header>(c.input), c.outcome) << c.input;
  // A declared key twice fails the text read; an undeclared one twice does not.
  EXPECT_EQ(
      header_from_bytes(
          R"({"schema":"s","schema":"t","version":1,"observedAt":"o","publishedAt":"p","data":1})")
          .error()
          .message,
      "duplicate field `schema`");
  // One element too many: each road words it its own way.
  EXPECT_EQ(read_on<Header>(Road::Text, R"(["s",1,null,"o","p",{},7])"),
            "syntax: trailing characters at line 1 column 24");
  EXPECT_EQ(read_on<Header>(Road::Value, R"(["s",1,null,"o","p",{},7])"),
            "data: invalid length 7, expected fewer elements in array");
}

TEST(WorldData, Cases) {
  // In object form a missing member is null, so {} reads at the top and inside temperature. The
  // array form is stricter: an empty temperature array fails at length 0, and a two-element top
  // array fails although weather could be absent from an object. Whole numbers are widened to
  // floating point, so 5 is written back as 5.0, but the text "5" is not converted.
  const ReadCase cases[] = {
      {"{}", R"({"sky":null,"temperature":null,"weather":null})"},
      {R"({"sky":"Rain","temperature":{"now":5},"weather":{"windSpeed":{"now":3.5}},"humidity":80})",
       R"({"sky":"Rain","temperature":{"now":5.0},"weather":{"windSpeed":{"now":3.5}}})"},
      {R"({"temperature":null})", R"({"sky":null,"temperature":null,"weather":null})"},
      {R"({"temperature":{}})", R"({"sky":null,"temperature":{"now":null},"weather":null})"},
      {R"({"temperature":[]})", "invalid length 0, expected struct Temperature with 1 element"},
      {R"({"temperature":5})", "invalid type: integer `5`, expected struct Temperature"},
      {R"({"temperature":{"now":"5"}})", "invalid type: string \"5\", expected f64"},
      {R"({"weather":{"windSpeed":7}})", "invalid type: integer `7`, expected struct Phenomenon"},
      {R"(["clear",{"now":-3},{"windSpeed":[2]}])",
       R"({"sky":"clear","temperature":{"now":-3.0},"weather":{"windSpeed":{"now":2.0}}})"},
      {R"(["clear",{"now":-3}])", "invalid length 2, expected struct Data with 3 elements"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_both<WorldData>(c.input), c.outcome) << c.input;
  // The parser has already dropped fog before the reader sees the object, so the later snow wins
  // and no duplicate is reported.
  EXPECT_EQ(world_data_from_value(*json::parse(R"({"sky":"fog","sky":"snow"})"))->sky, "snow");
  // The value is built by hand as an unsigned integer to show that the widening to f64 happens in
  // the reader and does not depend on parsing.
  EXPECT_EQ(
      temperature_from_value(json::Value(json::Object{{"now", json::Value(std::uint64_t{5})}}))
          ->now,
      5.0);
  EXPECT_EQ(phenomena_from_value(json::Value(json::Array{})).error().message,
            "invalid length 0, expected struct Phenomena with 1 element");
  // The null for weather is accepted in third place; the failure comes from the fourth element
  // alone.
  EXPECT_EQ(world_data_from_value(*json::parse(R"(["clear",{"now":-3},null,1])")).error().message,
            "invalid length 4, expected fewer elements in array");
  EXPECT_EQ(phenomenon_from_value(json::Value(true)).error().message,
            "invalid type: boolean `true`, expected struct Phenomenon");
}

TEST(RawStatus, Cases) {
  // nextRestartAt is kept as whatever JSON arrives, so a number or an object passes here and any
  // check of its form is left to the user of the value. Unlike the world data, an empty array is
  // accepted and means the same as an empty object.
  const ReadCase cases[] = {
      {"{}", R"({"nextRestartAt":null})"},
      {"[]", R"({"nextRestartAt":null})"},
      {R"({"nextRestartAt":"2024-01-01T06:00:00Z"})",
       R"({"nextRestartAt":"2024-01-01T06:00:00Z"})"},
      {R"({"nextRestartAt":12})", R"({"nextRestartAt":12})"},
      {R"({"nextRestartAt":{"a":[1]}})", R"({"nextRestartAt":{"a":[1]}})"},
      {"null", "invalid type: null, expected struct Data"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_both<RawStatus>(c.input), c.outcome) << c.input;
  // A null value goes through this function as status data without a restart time, whereas reading
  // RawStatus itself from null is an error in the table above.
  EXPECT_EQ(status_data_from_value(json::Value())->next_restart_at, std::nullopt);
}

TEST(RawAdmission, Cases) {
  constexpr const char* kBase =
      R"("schema":"admission","version":1,"instance":"main","accepting":true,"observedAt":"t")";
  // The closing brace is left off so that a row can append members before ending the object.
  const std::string base = std::string("{") + kBase;
  // The expected text stops just before the queue value, which the writer puts last; a row
  // supplies that value and the brace.
  const std::string read =
      R"({"schema":"admission","version":1,"instance":"main","accepting":true,)"
      R"("reason":null,"estimatedOpenAt":null,"observedAt":"t","queue":)";
  struct Row {
    std::string input;
    std::string outcome;
  };
  // The queue can be any JSON, text or number, and a repeated queue keeps its later value, 4. In
  // the array form it is the eighth element and may be cut off, giving null. Six elements are too
  // few, because the required observedAt sits at position 6.
  const Row rows[] = {
      {base + "}", read + "null}"},
      {base + R"(,"queue":"12","queue":4})", read + "4}"},
      {base + R"(,"queue":"many"})", read + R"("many"})"},
      {R"({"schema":"admission","version":1,"instance":"main","observedAt":"t"})",
       "missing field `accepting`"},
      {R"({"schema":"admission","version":1,"instance":"main","accepting":"yes","observedAt":"t"})",
       "invalid type: string \"yes\", expected a boolean"},
      {R"(["admission",1,"main",false,"restart","2024-01-01T00:00:00Z","t"])",
       R"({"schema":"admission","version":1,"instance":"main","accepting":false,"reason":"restart",)"
       R"("estimatedOpenAt":"2024-01-01T00:00:00Z","observedAt":"t","queue":null})"},
      {R"(["admission",1,"main",false,null,null])",
       "invalid length 6, expected struct Raw with 8 elements"},
  };
  for (const auto& r : rows) {
    // The rows are parsed first and then read from the value, the road on which the repeated queue
    // is allowed. The parsed tree is moved into the reader, so the failure messages use the row's
    // own text.
    auto v = json::parse(r.input);
    ASSERT_TRUE(v) << r.input;
    auto a = raw_admission_from_value(std::move(*v));
    EXPECT_EQ(a ? json::to_compact(*a) : a.error().message, r.outcome) << r.input;
  }
}

}  // namespace
}  // namespace kovra::core::testing
