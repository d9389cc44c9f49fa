/*
 * Feeds JSON to the readers for server entries, the catalog, passports and the pointer to a
 * passport, and compares each result with an exact text. In the tables an outcome is either the
 * value written back as JSON or the error message, so a change of wording fails a row just as a
 * change of behaviour does. The structs can be read from an object, where unknown keys are errors,
 * or from an array, where position replaces the key. find_equal_text is a separate search over
 * mods that keeps its progress in the caller's position.
 */
#include "core/records/catalog.h"

#include <gtest/gtest.h>

#include "core/json/json.h"
#include "core/records/catalog_json.h"
#include "tests/core/records/roads.h"

namespace kovra::core::testing {
namespace {

// The shortest valid entry: it holds just the required members, so rows built from it show what
// the reader fills in for the others.
constexpr const char* kServerEntry =
    R"({"id":"a","name":"A","host":"h","port":2302,"query_port":27016,"passport_key":"k"})";
// The same entry after reading and writing back. Absent optional members appear as null, except
// min_passport_revision, which defaults to 0.
constexpr const char* kServerRead =
    R"({"id":"a","name":"A","host":"h","port":2302,"query_port":27016,"passport_url":null,"passport_key":"k",)"
    R"("min_passport_revision":0,"update_grace_minutes":null,"showcase_key":null})";

// `server` with the members `extra` added before its closing brace.
std::string server_with(std::string_view extra) {
  std::string s = kServerEntry;
  // Inserting at size minus one puts the text just before the closing brace, so `extra` must begin
  // with its own comma to keep the JSON valid.
  s.insert(s.size() - 1, extra);
  return s;
}

TEST(RawServer, Cases) {
  // Missing and null are the same for passport_url, update_grace_minutes and showcase_key, but
  // min_passport_revision may only be missing: null is a type error. Integer limits are tested at
  // their edges: port 65536 is one too many for u16, and 4294967295 is the last value that fits
  // u32. In the array form, the length in an error is the zero-based position of the first
  // required element not found. With five elements, the optional passport_url at position 5 is
  // passed over and passport_key is missed at 6, hence "invalid length 6".
  const ReadCase cases[] = {
      {kServerEntry, kServerRead},
      {server_with(R"(,"passport_url":null,"update_grace_minutes":null,"showcase_key":null)"),
       kServerRead},
      {server_with(R"(,"min_passport_revision":null)"), "invalid type: null, expected u64"},
      {server_with(R"(,"note":"x")"),
       "unknown field `note`, expected one of `id`, `name`, `host`, `port`, `query_port`, "
       "`passport_url`, "
       "`passport_key`, `min_passport_revision`, `update_grace_minutes`, `showcase_key`"},
      {server_with(R"(,"ID":"x")"),
       "unknown field `ID`, expected one of `id`, `name`, `host`, `port`, `query_port`, "
       "`passport_url`, "
       "`passport_key`, `min_passport_revision`, `update_grace_minutes`, `showcase_key`"},
      {R"({"id":"a","name":"A","host":"h","port":1,"query_port":2})",
       "missing field `passport_key`"},
      {R"({"id":"a","name":"A","host":"h","port":65536,"query_port":2,"passport_key":"k"})",
       "invalid value: integer `65536`, expected u16"},
      {server_with(R"(,"update_grace_minutes":4294967296)"),
       "invalid value: integer `4294967296`, expected u32"},
      {server_with(R"(,"update_grace_minutes":4294967295,"min_passport_revision":3)"),
       R"({"id":"a","name":"A","host":"h","port":2302,"query_port":27016,"passport_url":null,"passport_key":"k",)"
       R"("min_passport_revision":3,"update_grace_minutes":4294967295,"showcase_key":null})"},
      // The array form: the last three positions may be cut off, `passport_url` only when more
      // follow.
      {R"(["a","A","h",2302,27016,null,"k"])", kServerRead},
      {R"(["a","A","h",2302,27016,"https://p/"])",
       "invalid length 6, expected struct RawServer with 10 elements"},
      {R"(["a","A","h",2302,27016])",
       "invalid length 6, expected struct RawServer with 10 elements"},
      {R"(["a","A","h",2302])", "invalid length 4, expected struct RawServer with 10 elements"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_both<RawServer>(c.input), c.outcome) << c.input;
}

TEST(RawPointer, Cases) {
  const std::string servers = std::string("[") + kServerEntry + "]";
  const std::string read_servers = std::string("[") + kServerRead + "]";
  // An unknown key is reported ahead of missing ones, as the row with `Schema` shows. When several
  // members are missing, the first in declaration order is named: without revision and servers,
  // the error is about revision. In the array form, three elements fail with length 5, because the
  // two optional texts at positions 3 and 4 are skipped and servers is missed at 5. The number 2.0
  // is refused for revision although it is whole, since it is written as a floating point.
  const ReadCase cases[] = {
      {R"({"schema":1,"revision":5,"expires_at":9,"servers":)" + servers + "}",
       R"({"schema":1,"revision":5,"expires_at":9,"showcase_key":null,"min_launcher_version":null,"servers":)" +
           read_servers + "}"},
      {R"({"schema":1,"revision":5,"expires_at":9,"servers":[],"comment":"x"})",
       "unknown field `comment`, expected one of `schema`, `revision`, `expires_at`, "
       "`showcase_key`, "
       "`min_launcher_version`, `servers`"},
      {R"({"Schema":1})",
       "unknown field `Schema`, expected one of `schema`, `revision`, `expires_at`, "
       "`showcase_key`, "
       "`min_launcher_version`, `servers`"},
      {R"({"schema":1,"expires_at":9})", "missing field `revision`"},
      {R"({"schema":1,"revision":-1,"expires_at":9,"servers":[]})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"schema":1,"revision":2.0,"expires_at":9,"servers":[]})",
       "invalid type: floating point `2.0`, expected u64"},
      {R"({"schema":1,"revision":5,"expires_at":9,"servers":{}})",
       "invalid type: map, expected a sequence"},
      // One bad server fails the whole catalog.
      {R"({"schema":1,"revision":5,"expires_at":9,"servers":[)" + std::string(kServerEntry) +
           R"(,{"id":"b"}]})",
       "missing field `name`"},
      {R"([1,5,9,"sk","1.2.0",[]])",
       R"({"schema":1,"revision":5,"expires_at":9,"showcase_key":"sk","min_launcher_version":"1.2.0","servers":[]})"},
      {"[1,5,9]", "invalid length 5, expected struct Raw with 6 elements"},
      {R"([1,5,9,null])", "invalid length 5, expected struct Raw with 6 elements"},
      {R"([1,5,9,null,null])", "invalid length 5, expected struct Raw with 6 elements"},
      {"[1,5]", "invalid length 2, expected struct Raw with 6 elements"},
      {R"("catalog")", "invalid type: string \"catalog\", expected struct Raw"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_both<RawPointer>(c.input), c.outcome) << c.input;
  // The entry point takes a parsed value; its failure carries no position.
  const auto r = raw_pointer_from_value(*json::parse(R"({"schema":1,"expires_at":9})"));
  // The assertion ends the test here if the read succeeded, so error() is not called on a result
  // that holds a value.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "missing field `revision`");
}

TEST(RawPassportPointer, Cases) {
  // Neither member has a default, so the one-element array stops at position 1. The key match is
  // exact, and REVISION counts as unknown.
  const ReadCase cases[] = {
      {R"({"schema":1,"revision":3})", R"({"schema":1,"revision":3})"},
      {"[1,3]", R"({"schema":1,"revision":3})"},
      {"[1]", "invalid length 1, expected struct Raw with 2 elements"},
      {R"({"schema":1,"revision":3,"url":"x"})",
       "unknown field `url`, expected `schema` or `revision`"},
      {R"({"schema":1,"REVISION":3})", "unknown field `REVISION`, expected `schema` or `revision`"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_both<RawPassportPointer>(c.input), c.outcome) << c.input;
  // With both members absent, the error names schema, the one declared first.
  EXPECT_EQ(raw_passport_pointer_from_value(json::Value(json::Object{})).error().message,
            "missing field `schema`");
}

TEST(RawPassport, Cases) {
  // Mod ids and manifests are text even when they look like numbers, so the integer 7 is refused.
  // The two forms can be mixed: an object passport may hold its mods as arrays, and ["7","8"]
  // reads as id 7 with manifest 8. A failure inside a mod becomes the failure of the passport and
  // names the inner struct.
  const ReadCase cases[] = {
      {R"({"schema":1,"server":"a","build":"1.25","revision":4,"mods":[{"id":"1559212036","manifest":"42"}]})",
       R"({"schema":1,"server":"a","build":"1.25","revision":4,"mods":[{"id":"1559212036","manifest":"42"}]})"},
      {R"({"schema":1,"server":"a","build":"b","revision":4,"mods":[["7","8"]]})",
       R"({"schema":1,"server":"a","build":"b","revision":4,"mods":[{"id":"7","manifest":"8"}]})"},
      {R"({"schema":1,"server":"a","build":"b","revision":4,"mods":[{"id":7,"manifest":"8"}]})",
       "invalid type: integer `7`, expected a string"},
      {R"({"schema":1,"server":"a","build":"b","revision":4,"mods":[{"id":"7","manifest":"8","name":"x"}]})",
       "unknown field `name`, expected `id` or `manifest`"},
      {R"({"schema":1,"server":"a","build":"b","revision":4,"mods":[],"signed_by":"x"})",
       "unknown field `signed_by`, expected one of `schema`, `server`, `build`, `revision`, "
       "`mods`"},
      {R"({"schema":1,"server":"a","build":"b","revision":4,"mods":[["7"]]})",
       "invalid length 1, expected struct PassportMod with 2 elements"},
      {R"([1,"a","b",4])", "invalid length 4, expected struct Raw with 5 elements"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_both<RawPassport>(c.input), c.outcome) << c.input;
  // The value here is the string 7, not a number; a mod can be read from an object or an array but
  // not from bare text.
  EXPECT_EQ(passport_mod_from_value(json::Value("7")).error().message,
            "invalid type: string \"7\", expected struct PassportMod");
}

TEST(FindEqualText, SearchesFromThePositionAndMovesPastTheFind) {
  // The text 1 stands at indexes 0 and 2, with 10 at the end to prove that a shared prefix is not
  // a match.
  const std::vector<PassportMod> mods = {{"1", "a"}, {"2", "b"}, {"1", "c"}, {"10", "d"}};
  std::size_t pos = 0;
  // With nothing to search, the end is position 0, so the miss leaves the position where it was.
  EXPECT_FALSE(find_equal_text(std::span<const PassportMod>(), pos, "1"));
  EXPECT_EQ(pos, 0u);

  pos = 0;
  // Repeated calls with the same position walk through the duplicates: the find at 0 moves it to
  // 1, the find at 2 moves it to 3, and the miss after that moves it to the end, 4. A caller must
  // reset the position before looking for another text.
  EXPECT_TRUE(find_equal_text(mods, pos, "1"));
  EXPECT_EQ(pos, 1u);
  EXPECT_TRUE(find_equal_text(mods, pos, "1"));
  EXPECT_EQ(pos, 3u);
  EXPECT_FALSE(find_equal_text(mods, pos, "1"));
  EXPECT_EQ(pos, mods.size());

  pos = 0;
  EXPECT_FALSE(find_equal_text(mods, pos, "1 "));  // equal length and bytes only
  EXPECT_EQ(pos, mods.size());
  // The only 2 is at index 1, behind the start, and the search does not wrap round.
  pos = 2;
  EXPECT_FALSE(find_equal_text(mods, pos, "2"));
  pos = 7;  // past the end: nothing is read
  EXPECT_FALSE(find_equal_text(mods, pos, "1"));
  // A miss also brings an out-of-range position back to the size, from 7 to 4.
  EXPECT_EQ(pos, mods.size());
}

}  // namespace
}  // namespace kovra::core::testing
