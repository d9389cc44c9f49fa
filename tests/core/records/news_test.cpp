/*
 * Checks how the site feed and the Steam feed are read from JSON, and how the ordered containers
 * used with them take inserts. Reading is all or nothing: an error in one post becomes the error
 * of the whole feed. A site post carries a map of texts by language tag, while a Steam post has
 * one title and an image that can be missing, null or text. The insert helpers tested last report
 * what was there before the insert, as a bool for sets and as the replaced value for maps.
 */
#include "core/records/news.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/json/json.h"
#include "core/records/news_json.h"
#include "tests/core/records/roads.h"

namespace kovra::core::testing {
namespace {

constexpr const char* kText =
    R"({"title":"T","summary":"S","url":"https://x/","untranslated":false})";

std::string site_post(std::string_view id, std::string_view extra = "") {
  // Doubled braces are literal ones to fmt. `extra` lands between date and texts, so it must start
  // with a comma; when it is empty the post has no cover.
  return fmt::format(R"({{"id":"{}","date":"2024-05-01T10:00:00Z"{},"texts":{{"en":{}}}}})", id,
                     extra, kText);
}

TEST(RawSite, Cases) {
  // The form in which site_post("a") is written back: cover appears as null whether it was missing
  // or null in the input.
  const std::string read_post = fmt::format(
      R"({{"id":"a","date":"2024-05-01T10:00:00Z","cover":null,"texts":{{"en":{}}}}})", kText);
  // The news member must be a sequence: null and a map are type errors, and leaving it out is an
  // error rather than an empty feed. Unknown keys such as more are ignored. Beware of the two
  // empty arrays: [[]] is a feed with an empty news list, while [] has no news element at all.
  const ReadCase cases[] = {
      {R"({"news":[]})", R"({"news":[]})"},
      {"[[]]", R"({"news":[]})"},
      {R"({"news":[],"more":{"x":1}})", R"({"news":[]})"},
      {R"({"news":null})", "invalid type: null, expected a sequence"},
      {R"({"news":{}})", "invalid type: map, expected a sequence"},
      {"{}", "missing field `news`"},
      {"[]", "invalid length 0, expected struct RawSite with 1 element"},
      {fmt::format(R"({{"news":[{}]}})", site_post("a")),
       fmt::format(R"({{"news":[{}]}})", read_post)},
      {fmt::format(R"({{"news":[{}]}})", site_post("a", R"(,"cover":null)")),
       fmt::format(R"({{"news":[{}]}})", read_post)},
      {fmt::format(R"({{"news":[{}]}})", site_post("a", R"(,"cover":5)")),
       "invalid type: integer `5`, expected a string"},
      {fmt::format(R"({{"news":[{},{{"id":5,"date":"d","texts":{{}}}}]}})", site_post("a")),
       "invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_both<RawSite>(c.input), c.outcome) << c.input;
}

TEST(RawSite, OneBadPostAmongAHundredFailsTheFeed) {
  std::string posts;
  for (int i = 0; i < 100; ++i) {
    // The comma goes before every post but the first, which keeps the joined list valid JSON.
    if (i > 0)
      posts += ",";
    // Post 57 has no date; the other 99 are complete. The error below gives the missing field but
    // not which post lacked it.
    posts += i == 57 ? fmt::format(R"({{"id":"p{}","texts":{{}}}})", i)
                     : site_post(fmt::format("p{}", i));
  }
  auto v = json::parse(fmt::format(R"({{"news":[{}]}})", posts));
  ASSERT_TRUE(v);
  const auto site = raw_site_from_value(std::move(*v));
  ASSERT_FALSE(site);
  EXPECT_EQ(site.error().message, "missing field `date`");
}

TEST(RawSitePost, Cases) {
  // The cover may be null or absent, yet the array form needs an element in its place once texts
  // follow. With just id and date, the reader passes over cover at position 2 and misses texts at
  // 3, so the error says length 3, the same as when cover is given. Within texts, untranslated has
  // no default and must be a real boolean. An empty texts map is accepted.
  const ReadCase cases[] = {
      // The texts map keeps its tags in byte order.
      {fmt::format(R"({{"texts":{{"fr":{0},"en":{0}}},"id":"a","date":"d"}})", kText),
       fmt::format(R"({{"id":"a","date":"d","cover":null,"texts":{{"en":{0},"fr":{0}}}}})", kText)},
      {fmt::format(R"(["a","d","https://c/",{{"en":["T","S","U",true]}}])"),
       R"({"id":"a","date":"d","cover":"https://c/","texts":{"en":{"title":"T","summary":"S","url":"U","untranslated":true}}})"},
      {R"(["a","d",null,{}])", R"({"id":"a","date":"d","cover":null,"texts":{}})"},
      {R"(["a","d","https://c/"])",
       "invalid length 3, expected struct RawSitePost with 4 elements"},
      {R"(["a","d"])", "invalid length 3, expected struct RawSitePost with 4 elements"},
      {R"({"id":"a","date":"d","texts":[]})", "invalid type: sequence, expected a map"},
      {R"({"id":"a","date":"d","texts":{"en":{"title":"T","summary":"S","url":"U","untranslated":"no"}}})",
       "invalid type: string \"no\", expected a boolean"},
      {R"({"id":"a","date":"d","texts":{"en":{"title":"T","summary":"S","url":"U"}}})",
       "missing field `untranslated`"},
      {R"({"id":"a","date":"d","texts":{"en":["T","S","U"]}})",
       "invalid length 3, expected struct RawText with 4 elements"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_both<RawSitePost>(c.input), c.outcome) << c.input;
  // The index {0} puts the same text under both tags. The input lists fr first, so finding en at
  // the beginning shows that the map sorts its tags.
  const auto texts =
      site_texts_from_value(*json::parse(fmt::format(R"({{"fr":{0},"en":{0}}})", kText)));
  ASSERT_TRUE(texts);
  ASSERT_EQ(texts->size(), 2u);
  EXPECT_EQ(texts->begin()->first, "en");
  EXPECT_EQ(site_texts_from_value(json::Value(json::Array{})).error().message,
            "invalid type: sequence, expected a map");
  // A default json::Value is null, and a text entry cannot be null.
  EXPECT_EQ(raw_text_from_value(json::Value()).error().message,
            "invalid type: null, expected struct RawText");
}

TEST(RawSteamPost, ImageKeepsMissingNullAndTextApart) {
  // The image is an optional within an optional. The outer one is empty when the key is missing;
  // when the key is null, the outer one is set and the inner one is empty.
  const auto missing =
      raw_steam_post_from_value(*json::parse(R"({"id":"1","title":"T","date":"d","url":"u"})"));
  const auto null = raw_steam_post_from_value(
      *json::parse(R"({"id":"1","title":"T","date":"d","url":"u","image":null})"));
  const auto text = raw_steam_post_from_value(
      *json::parse(R"({"id":"1","title":"T","date":"d","url":"u","image":"i"})"));
  // The three results are dereferenced below, so a failed read must end the test here.
  ASSERT_TRUE(missing && null && text);
  EXPECT_FALSE(missing->image.has_value());
  ASSERT_TRUE(null->image.has_value());
  EXPECT_FALSE(null->image->has_value());
  // The nested type is spelled out so that the text is compared with both levels filled in.
  EXPECT_EQ(text->image, std::optional<std::optional<std::string>>("i"));
  // Equality must see the difference too; otherwise comparing two posts would hide a key that went
  // from missing to null.
  EXPECT_NE(*missing, *null);
  EXPECT_NE(*null, *text);

  // The array form: four texts leave the key missing; a fifth null is the null state.
  EXPECT_EQ(raw_steam_post_from_value(*json::parse(R"(["1","T","d","u"])")), *missing);
  EXPECT_EQ(raw_steam_post_from_value(*json::parse(R"(["1","T","d","u",null])")), *null);
  EXPECT_EQ(
      raw_steam_post_from_value(*json::parse(R"(["1","T","d","u","i",null])")).error().message,
      "invalid length 6, expected fewer elements in array");
  // Only the image may be cut off the array; here the url at position 3 is gone, so the read
  // fails.
  EXPECT_EQ(raw_steam_post_from_value(*json::parse(R"(["1","T","d"])")).error().message,
            "invalid length 3, expected struct RawSteamPost with 5 elements");
  // The text road tells them apart the same way.
  EXPECT_EQ(
      json::from_text<RawSteamPost>(R"({"id":"1","title":"T","date":"d","url":"u","image":null})"),
      *null);
}

TEST(RawSteam, Cases) {
  // The post array is checked like the site's: one post with a numeric id or without a date fails
  // the feed. In the array form, ["x"] puts text where the list of posts belongs.
  const ReadCase cases[] = {
      {R"({"news":[{"id":"1","title":"T","date":"d","url":"u","image":"i"}]})",
       R"({"news":[{"id":"1","title":"T","date":"d","url":"u","image":"i"}]})"},
      {R"({"news":[{"id":5,"title":"T","date":"d","url":"u"}]})",
       "invalid type: integer `5`, expected a string"},
      {R"({"news":[{"id":"1","title":"T","url":"u"}]})", "missing field `date`"},
      {R"(["x"])", "invalid type: string \"x\", expected a sequence"},
      {"[]", "invalid length 0, expected struct RawSteam with 1 element"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_both<RawSteam>(c.input), c.outcome) << c.input;
  EXPECT_EQ(raw_steam_from_value(json::Value(5.5)).error().message,
            "invalid type: floating point `5.5`, expected struct RawSteam");
}

TEST(OrderedInserts, SetsAnswerWhetherTheValueWasThere) {
  std::set<std::string> read;
  // The answer is true when the value was already present, the reverse of the bool that
  // std::set::insert returns. Reading it the other way round would treat new items as known.
  EXPECT_FALSE(btree_set_insert_text(read, "site:b"));
  EXPECT_FALSE(btree_set_insert_text(read, "site:a"));
  EXPECT_TRUE(btree_set_insert_text(read, "site:b"));
  EXPECT_EQ(read, (std::set<std::string>{"site:a", "site:b"}));

  std::set<NewsSource> seen;
  EXPECT_FALSE(btree_set_insert_source(seen, NewsSource::Steam));
  EXPECT_FALSE(btree_set_insert_source(seen, NewsSource::Site));
  EXPECT_TRUE(btree_set_insert_source(seen, NewsSource::Steam));
  // Steam went in first, but Site comes out first: the set follows the order of NewsSource, not
  // the order of insertion.
  EXPECT_EQ(*seen.begin(), NewsSource::Site);
}

TEST(OrderedInserts, MapsKeepTheLaterValue) {
  SiteTexts texts;
  // An empty result means the key was new. For a key already in the map, the stored value is
  // replaced and the old one handed back, unlike std::map::insert, which would keep the first.
  EXPECT_EQ(btree_map_insert_text(texts, "en", RawText{"a", "", "", false}), std::nullopt);
  EXPECT_EQ(btree_map_insert_text(texts, "de", RawText{"b", "", "", false}), std::nullopt);
  const auto old = btree_map_insert_text(texts, "en", RawText{"c", "", "", true});
  // Both halves of the exchange are checked: the caller gets the entry titled a, and the map now
  // holds c under en.
  ASSERT_TRUE(old);
  EXPECT_EQ(old->title, "a");
  EXPECT_EQ(texts.at("en").title, "c");
  EXPECT_EQ(texts.begin()->first, "de");

  json::Object object;
  EXPECT_EQ(json_map_insert(object, "k", json::Value(true)), std::nullopt);
  // The old and new values may differ in type, here a boolean replaced by text, and the object
  // still has a single member afterwards.
  EXPECT_EQ(json_map_insert(object, "k", json::Value("x")), json::Value(true));
  EXPECT_EQ(object.at("k"), json::Value("x"));
  EXPECT_EQ(object.size(), 1u);
}

}  // namespace
}  // namespace kovra::core::testing
