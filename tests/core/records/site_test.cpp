/*
 * Checks how answers of the site are decoded, in two stages. A body is read first, with its nested
 * game or list elements left as raw JSON values; those values are then read one at a time, so a
 * bad nested part does not cost the whole body. Table rows go through read_both, which demands the
 * same record or message from text and from a parsed value, while the last test covers reading
 * from text alone. In array form these records need every element, even ones an object may omit.
 */
#include "core/records/site.h"

#include <gtest/gtest.h>

#include "core/json/json.h"
#include "core/records/site_json.h"
#include "tests/core/records/roads.h"

namespace kovra::core::testing {
namespace {

TEST(SiteAnswers, Played) {
  // The game stays undecoded at this stage, so 5 passes here and is refused only by
  // game_from_value. The key must be present, though it may be null.
  const ReadCase cases[] = {
      {R"({"format":1,"game":null,"account":{"x":[1]}})", R"({"format":1,"game":null})"},
      {R"({"format":1,"game":{"servers":[{"server":"a"}]}})",
       R"({"format":1,"game":{"servers":[{"server":"a"}]}})"},
      {R"({"format":1,"game":5})", R"({"format":1,"game":5})"},
      {R"({"format":1})", "missing field `game`"},
      {R"({"format":-1,"game":null})", "invalid value: integer `-1`, expected u64"},
      {R"([1])", "invalid length 1, expected struct Body with 2 elements"},
      {R"([1,null])", R"({"format":1,"game":null})"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_both<RawPlayed>(c.input), c.outcome) << c.input;

  const auto played = raw_played_from_bytes(R"({"format":1,"game":5})");
  ASSERT_TRUE(played);
  EXPECT_EQ(game_from_value(played->game).error().message,
            "invalid type: integer `5`, expected struct Game");
  EXPECT_EQ(game_from_value(json::Value(json::Array{})).error().message,
            "invalid length 0, expected struct Game with 1 element");
  EXPECT_EQ(game_from_value(*json::parse(R"({"servers":{}})")).error().message,
            "invalid type: map, expected a sequence");
}

TEST(SiteAnswers, PlayedEntriesAreReadOneByOne) {
  const auto played = raw_played_from_bytes(
      R"({"format":1,"game":{"servers":[{"server":"a","playedSeconds":60,"lastSeen":null},)"
      R"({"server":"b","playedSeconds":"x"},)"
      R"({"server":"c","playedSeconds":5,"playedSeconds":7,"lastSeen":"2024-01-01T00:00:00Z"}]}})");
  // ASSERT stops the test here, since the lines below dereference the result.
  ASSERT_TRUE(played);
  auto game = game_from_value(played->game);
  ASSERT_TRUE(game);
  ASSERT_EQ(game->servers.size(), 3u);
  const auto a = raw_played_entry_from_value(game->servers[0]);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->played_seconds, 60u);
  EXPECT_EQ(a->last_seen, std::nullopt);
  // One element that does not fit fails alone.
  EXPECT_EQ(raw_played_entry_from_value(game->servers[1]).error().message,
            "invalid type: string \"x\", expected u64");
  // A key repeated inside an element: the last value is read.
  const auto c = raw_played_entry_from_value(game->servers[2]);
  ASSERT_TRUE(c);
  // The servers are held as values, so the repeat 5 then 7 inside one of them gives 7 instead of
  // the duplicate field error that a record read straight from text reports.
  EXPECT_EQ(c->played_seconds, 7u);
  EXPECT_EQ(c->last_seen, "2024-01-01T00:00:00Z");

  // An object may leave lastSeen out, which reads like null; the array form has no way to omit it,
  // so two elements are refused and a third, null, must be given.
  EXPECT_EQ(
      raw_played_entry_from_value(*json::parse(R"({"server":"a","playedSeconds":1})"))->last_seen,
      std::nullopt);
  EXPECT_EQ(raw_played_entry_from_value(*json::parse(R"(["a",1])")).error().message,
            "invalid length 2, expected struct Entry with 3 elements");
  EXPECT_TRUE(raw_played_entry_from_value(*json::parse(R"(["a",1,null])")));
}

TEST(SiteAnswers, Staff) {
  // The superadmin flag is needed even when staff is false, and the servers must be an array: null
  // is not taken as an empty list.
  const ReadCase cases[] = {
      {R"({"format":1,"staff":false,"superadmin":false,"servers":[]})",
       R"({"format":1,"staff":false,"superadmin":false,"servers":[]})"},
      {R"({"format":1,"staff":false,"servers":[]})", "missing field `superadmin`"},
      {R"({"format":1,"staff":true,"superadmin":"no","servers":[]})",
       "invalid type: string \"no\", expected a boolean"},
      {R"({"format":1,"staff":true,"superadmin":true,"servers":null})",
       "invalid type: null, expected a sequence"},
      {R"([1,true,false])", "invalid length 3, expected struct Body with 4 elements"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_both<RawStaffList>(c.input), c.outcome) << c.input;

  // The body reads although a category of the second server is a number; that error appears only
  // when the entry itself is decoded, and the first entry stays usable.
  const auto staff = raw_staff_list_from_bytes(
      R"({"format":1,"staff":true,"superadmin":false,"servers":[{"id":"a","categories":["mod"],"actions":["kick"]},)"
      R"({"id":"b","categories":[1],"actions":[]}]})");
  ASSERT_TRUE(staff);
  ASSERT_EQ(staff->servers.size(), 2u);
  const auto a = raw_staff_entry_from_value(staff->servers[0]);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->categories, std::vector<std::string>{"mod"});
  EXPECT_EQ(raw_staff_entry_from_value(staff->servers[1]).error().message,
            "invalid type: integer `1`, expected a string");
  EXPECT_EQ(raw_staff_entry_from_value(*json::parse(R"(["a",[]])")).error().message,
            "invalid length 2, expected struct Entry with 3 elements");
}

TEST(SiteAnswers, MeAndToken) {
  // Name and avatar may be missing from an object and are then written as null. The steamId must
  // be a text: the same digits as a number are refused.
  const ReadCase me[] = {
      {R"({"format":1,"signedIn":true,"steamId":"76561197960265729"})",
       R"({"format":1,"signedIn":true,"steamId":"76561197960265729","name":null,"avatar":null})"},
      {R"({"format":1,"signedIn":true,"steamId":"7","name":null,"avatar":"https://a/","extra":1})",
       R"({"format":1,"signedIn":true,"steamId":"7","name":null,"avatar":"https://a/"})"},
      {R"({"format":1,"signedIn":true,"steamId":76561197960265729})",
       "invalid type: integer `76561197960265729`, expected a string"},
      {R"([1,true,"7"])", "invalid length 3, expected struct Answer with 5 elements"},
      {R"([1,true,"7",null,null])",
       R"({"format":1,"signedIn":true,"steamId":"7","name":null,"avatar":null})"},
  };
  for (const auto& c : me)
    EXPECT_EQ(read_both<RawMeAnswer>(c.input), c.outcome) << c.input;

  const ReadCase token[] = {
      {R"({"format":1,"key":"k","expires":0})", R"({"format":1,"key":"k"})"},
      {R"({"format":1})", "missing field `key`"},
      {R"([1])", "invalid length 1, expected struct Answer with 2 elements"},
  };
  for (const auto& c : token)
    EXPECT_EQ(read_both<RawTokenAnswer>(c.input), c.outcome) << c.input;
}

TEST(SiteAnswers, TheTextRoadRefusesRepeatsAndTrailingText) {
  EXPECT_EQ(raw_token_answer_from_bytes(R"({"format":1,"key":"a","key":"b"})").error().message,
            "duplicate field `key`");
  // Even a well-formed second value counts as trailing text, while the white space in the next
  // check, CR LF and tab included, is passed over.
  EXPECT_EQ(
      raw_me_answer_from_bytes(R"({"format":1,"signedIn":true,"steamId":"7"} {})").error().message,
      "trailing characters");
  EXPECT_TRUE(
      raw_me_answer_from_bytes(" {\"format\":1,\"signedIn\":false,\"steamId\":\"7\"}\r\n\t "));
  EXPECT_EQ(raw_played_from_bytes("5").error().message,
            "invalid type: integer `5`, expected struct Body");
  // Null is refused as a record, not read as an empty one.
  EXPECT_EQ(raw_token_answer_from_bytes("null").error().message,
            "invalid type: null, expected struct Answer");
}

}  // namespace
}  // namespace kovra::core::testing
