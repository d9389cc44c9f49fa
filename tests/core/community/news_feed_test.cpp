/*
 * Checks how a signed news feed is read into posts, and the helpers that work on those posts. The
 * feed tests edit default posts from the fixture, sign them and look at the parsed fields or at a
 * one-word outcome. A post that breaks a rule refuses the whole feed with BadData, but a Steam
 * image off the static hosts is merely dropped and counted. Site and Steam posts end up in the
 * same type, though their ids, links, titles and images follow different rules. Other tests call
 * the link, tag, host and text checks directly, or filter and translate hand-built posts.
 */
#include "core/community/news_feed.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/json/log_form.h"
#include "core/snapshot/community_json.h"
#include "tests/core/community/feed_fixture.h"
#include "tests/support/code_points.h"

namespace kovra::core {
namespace {

using testing::feed_document;
using testing::feed_key;
using testing::kFeedPublished;
using testing::kPostDate;
using testing::site_feed;
using testing::SitePost;
using testing::SiteText;
using testing::steam_feed;
using testing::SteamPost;

using test::chars;

// Signs and reads with the matching key and schema, so a refusal comes from the version or the
// posts, not from the envelope.
std::expected<NewsFeed, FeedProblem> read_site(const std::vector<SitePost>& posts,
                                               int version = 2) {
  return read_news_document(NewsSource::Site, site_feed(posts, version), feed_key());
}

std::expected<NewsFeed, FeedProblem> read_steam(const std::vector<SteamPost>& posts,
                                                int version = 2) {
  return read_news_document(NewsSource::Steam, steam_feed(posts, version), feed_key());
}

// Drops what was read and keeps only the fact, which lets the rule tables compare plain strings.
template <class T>
std::string outcome(const std::expected<T, FeedProblem>& r) {
  return r ? "read" : log_form(r.error());
}

TEST(ReadNewsDocument, ReadsASiteFeed) {
  SitePost post;
  post.id = "news-2024";
  // The spaces and the line feed sit at the ends of the English texts and are trimmed away. A line
  // feed inside a title is refused, as the rule table shows.
  post.texts = {{"en", SiteText{"https://kovra.example/en/1", "  Wipe day \n", " All new ", false}},
                {"de", SiteText{"https://kovra.example/de/1", "Wipe-Tag", "", true}}};
  // An empty summary would refuse the feed, so the German one is filled in before reading.
  post.texts[1].second.summary = "Neu";
  const auto feed = read_site({post});
  ASSERT_TRUE(feed) << log_form(feed.error());
  EXPECT_EQ(feed->published_at, kFeedPublished);
  EXPECT_EQ(feed->refused_images, 0u);
  ASSERT_EQ(feed->posts.size(), 1u);
  const FeedPost& p = feed->posts[0];
  EXPECT_EQ(p.id, "news-2024");
  EXPECT_EQ(p.source, NewsSource::Site);
  EXPECT_EQ(p.date, kPostDate);
  EXPECT_EQ(p.cover, "https://kovra.example/covers/1.png");
  ASSERT_EQ(p.texts.size(), 2u);
  EXPECT_EQ(p.texts.at("en"),
            (PostText{"Wipe day", "All new", "https://kovra.example/en/1", false}));
  EXPECT_EQ(p.texts.at("de"), (PostText{"Wipe-Tag", "Neu", "https://kovra.example/de/1", true}));
}

// Steam posts carry one title and no language or summary. They are stored under "en" with an empty
// summary, so later code can treat both sources alike.
TEST(ReadNewsDocument, ReadsASteamFeed) {
  SteamPost post;
  post.title = " Update 1.25 ";
  const auto feed = read_steam({post});
  ASSERT_TRUE(feed) << log_form(feed.error());
  ASSERT_EQ(feed->posts.size(), 1u);
  const FeedPost& p = feed->posts[0];
  EXPECT_EQ(p.source, NewsSource::Steam);
  EXPECT_EQ(p.cover, "https://clan.akamai.steamstatic.com/images/1.png");
  ASSERT_EQ(p.texts.size(), 1u);
  EXPECT_EQ(p.texts.at("en"), (PostText{"Update 1.25", "", post.url, false}));
}

// Version 2 brought the images into the post format, and the reader holds each version to its own
// shape.
TEST(ReadNewsDocument, CoversFollowTheVersion) {
  SitePost with_cover;
  SitePost without_cover;
  without_cover.cover.clear();
  SitePost null_cover;
  null_cover.cover = "null";
  // For site posts, version 2 needs a real link, while version 1 accepts a missing key or null but
  // no link.
  EXPECT_EQ(outcome(read_site({with_cover}, 1)), "BadData");
  EXPECT_EQ(outcome(read_site({without_cover}, 2)), "BadData");
  EXPECT_EQ(outcome(read_site({null_cover}, 2)), "BadData");
  EXPECT_EQ(outcome(read_site({without_cover}, 1)), "read");
  EXPECT_EQ(outcome(read_site({null_cover}, 1)), "read");
  EXPECT_EQ(outcome(read_site({with_cover, with_cover}, 2)), "BadData");  // same id twice

  SteamPost image;
  SteamPost null_image;
  null_image.image = "null";
  SteamPost no_image;
  no_image.image.clear();
  SteamPost number_image;
  number_image.image = "1";
  // Steam is stricter in version 1, where even a null image is refused. Version 2 needs the key to
  // be there, holding either text or null.
  EXPECT_EQ(outcome(read_steam({image}, 1)), "BadData");
  EXPECT_EQ(outcome(read_steam({null_image}, 1)), "BadData");
  EXPECT_EQ(outcome(read_steam({no_image}, 2)), "BadData");
  EXPECT_EQ(outcome(read_steam({number_image}, 2)), "BadData");
  EXPECT_EQ(outcome(read_steam({no_image}, 1)), "read");
  // Null says that the post has no image. It leaves the cover empty and, unlike a link to a wrong
  // host, does not raise the count of refused images.
  const auto feed = read_steam({null_image}, 2);
  ASSERT_TRUE(feed);
  EXPECT_EQ(feed->posts[0].cover, std::nullopt);
  EXPECT_EQ(feed->refused_images, 0u);
}

TEST(ReadNewsDocument, SteamImagesOffStaticHostsAreDroppedAndCounted) {
  struct Case {
    std::string image;
    bool kept;
  };
  // A kept image is an https link without a port on a host below steamstatic.com. The match needs
  // the dot: the bare domain, evilsteamstatic.com and steamstatic.com.evil.example all fail. An
  // empty string is not null, so it counts as a refused image.
  const Case cases[] = {
      {"https://clan.akamai.steamstatic.com/a.png", true},
      {"https://cdn.cloudflare.steamstatic.com/x/y.jpg?t=1", true},
      {"https://shared.steamstatic.com/a.png", true},
      {"https://steamstatic.com/a.png", false},
      {"https://evilsteamstatic.com/a.png", false},
      {"https://steamstatic.com.evil.example/a.png", false},
      {"https://images.example/a.png", false},
      {"http://clan.akamai.steamstatic.com/a.png", false},
      {"https://clan.akamai.steamstatic.com:443/a.png", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SteamPost post;
    post.image = testing::json_text(c.image);
    const auto feed = read_steam({post});
    // The feed must still be read. One bad image costs the post its cover, not the reader the
    // whole feed.
    ASSERT_TRUE(feed) << c.image;
    EXPECT_EQ(feed->posts[0].cover.has_value(), c.kept) << c.image;
    EXPECT_EQ(feed->refused_images, c.kept ? 0u : 1u) << c.image;
  }
}

TEST(ReadNewsDocument, SitePostRules) {
  using Change = std::function<void(SitePost&)>;
  // Returns a reference, so the cases edit the post itself. It relies on English being the first
  // text.
  const auto en = [](SitePost& p) -> SiteText& { return p.texts[0].second; };
  // Tag and text are captured by copy, because the returned change runs after these parameters are
  // gone.
  const auto add = [](std::string tag, SiteText text) {
    return [tag, text](SitePost& p) { p.texts.emplace_back(tag, text); };
  };
  struct Case {
    std::string what;
    Change change;
    bool read;
  };
  const std::string de_url = "https://kovra.example/de/1";
  // Ids are lower-case letters and digits with single hyphens between them, up to 100 bytes. Title
  // and summary limits count characters after trimming: 300 Cyrillic letters pass although they
  // take 600 bytes, and so do 300 letters with spaces around them. The links and cover of a post
  // have to share one host, so ru.kovra.example next to kovra.example is refused. A title made of
  // a paragraph separator alone is blank after trimming and fails like an empty one.
  const Case cases[] = {
      {"the default post", [](SitePost&) {}, true},
      {"id news-2024", [](SitePost& p) { p.id = "news-2024"; }, true},
      {"id of 100 bytes", [](SitePost& p) { p.id = std::string(100, 'a'); }, true},
      {"id of 101 bytes", [](SitePost& p) { p.id = std::string(101, 'a'); }, false},
      {"id News-2024", [](SitePost& p) { p.id = "News-2024"; }, false},
      {"id -news", [](SitePost& p) { p.id = "-news"; }, false},
      {"id news-", [](SitePost& p) { p.id = "news-"; }, false},
      {"id news--1", [](SitePost& p) { p.id = "news--1"; }, false},
      {"id news_1", [](SitePost& p) { p.id = "news_1"; }, false},
      {"empty id", [](SitePost& p) { p.id = ""; }, false},
      {"no English", [](SitePost& p) { p.texts[0].first = "de"; }, false},
      {"English untranslated", [&](SitePost& p) { en(p).untranslated = true; }, false},
      {"German untranslated", add("de", {de_url, "T", "S", true}), true},
      {"Russian link on another host", add("ru", {"https://other.example/ru/1", "T", "S"}), false},
      {"Russian link below the same host", add("ru", {"https://ru.kovra.example/1", "T", "S"}),
       false},
      {"tag pt-br", add("pt-br", {de_url, "T", "S"}), true},
      {"tag zh-hant", add("zh-hant", {de_url, "T", "S"}), true},
      {"tag EN-US", add("EN-US", {de_url, "T", "S"}), false},
      {"tag en_us", add("en_us", {de_url, "T", "S"}), false},
      {"tag en-", add("en-", {de_url, "T", "S"}), false},
      {"tag sr-latn-rs", add("sr-latn-rs", {de_url, "T", "S"}), false},
      {"title of 300 characters",
       [&](SitePost& p) { en(p).title = chars(std::u32string(300, U'Ж')); }, true},
      {"title of 301 characters",
       [&](SitePost& p) { en(p).title = chars(std::u32string(301, U'Ж')); }, false},
      {"title of 300 characters and spaces around",
       [&](SitePost& p) { en(p).title = "  " + std::string(300, 'x') + "\t"; }, true},
      {"title of spaces", [&](SitePost& p) { en(p).title = " \u3000 "; }, false},
      {"empty title", [&](SitePost& p) { en(p).title = ""; }, false},
      {"title with a right-to-left override",
       [&](SitePost& p) { en(p).title = chars(U"abc\u202Edef"); }, false},
      {"title with a line separator", [&](SitePost& p) { en(p).title = chars(U"a\u2028b"); }, true},
      {"title of a paragraph separator only", [&](SitePost& p) { en(p).title = chars(U"\u2029"); },
       false},
      {"title with a line feed inside", [&](SitePost& p) { en(p).title = "a\nb"; }, false},
      {"title with a C1 control", [&](SitePost& p) { en(p).title = chars(U"a\u0085b"); }, false},
      {"summary of 600 characters", [&](SitePost& p) { en(p).summary = std::string(600, 's'); },
       true},
      {"summary of 601 characters", [&](SitePost& p) { en(p).summary = std::string(601, 's'); },
       false},
      {"empty summary", [&](SitePost& p) { en(p).summary = ""; }, false},
      {"English link over http", [&](SitePost& p) { en(p).url = "http://kovra.example/1"; }, false},
      {"cover on another host", [](SitePost& p) { p.cover = R"("https://cdn.example/c.png")"; },
       false},
      {"cover not a link", [](SitePost& p) { p.cover = R"("kovra.example/c.png")"; }, false},
      {"date with an offset", [](SitePost& p) { p.date = "2024-05-01T10:00:00+02:00"; }, false},
      {"date of 30 February", [](SitePost& p) { p.date = "2024-02-30T10:00:00Z"; }, false},
  };
  for (const auto& c : cases) {
    // A fresh valid post for each case, so a refusal can come only from the one change.
    SitePost post;
    c.change(post);
    EXPECT_EQ(outcome(read_site({post})), c.read ? "read" : "BadData") << c.what;
  }
}

// In site posts U+2028 and U+2029 become spaces. The title reads " Two lines " after that, and
// trimming removes the outer spaces.
TEST(ReadNewsDocument, SiteTitlesTurnSeparatorsIntoSpaces) {
  SitePost post;
  post.texts[0].second.title = chars(U"\u2028Two\u2029lines\u2028");
  post.texts[0].second.summary = chars(U"one\u2028two");
  const auto feed = read_site({post});
  ASSERT_TRUE(feed);
  EXPECT_EQ(feed->posts[0].texts.at("en").title, "Two lines");
  EXPECT_EQ(feed->posts[0].texts.at("en").summary, "one two");
}

TEST(ReadNewsDocument, SteamPostRules) {
  using Change = std::function<void(SteamPost&)>;
  struct Case {
    std::string what;
    Change change;
    bool read;
  };
  // Ids are 1 to 20 digits and are kept as text, so a leading zero is fine. A line separator in
  // the title is refused here, while a site title may contain one. Links may use
  // steamcommunity.com or a host below it, but for steampowered.com only a host below it, not the
  // bare domain.
  const Case cases[] = {
      {"id 0123", [](SteamPost& p) { p.id = "0123"; }, true},
      {"id of 20 digits", [](SteamPost& p) { p.id = std::string(20, '9'); }, true},
      {"id of 21 digits", [](SteamPost& p) { p.id = std::string(21, '1'); }, false},
      {"id 12a", [](SteamPost& p) { p.id = "12a"; }, false},
      {"empty id", [](SteamPost& p) { p.id = ""; }, false},
      {"title with a line separator", [](SteamPost& p) { p.title = chars(U"a\u2028b"); }, false},
      {"title of 301 characters", [](SteamPost& p) { p.title = std::string(301, 't'); }, false},
      {"link on the community domain",
       [](SteamPost& p) { p.url = "https://steamcommunity.com/games/221100/announcements"; }, true},
      {"link below the community domain",
       [](SteamPost& p) { p.url = "https://www.steamcommunity.com/x"; }, true},
      {"link below the web domain", [](SteamPost& p) { p.url = "https://help.steampowered.com/x"; },
       true},
      {"link on the bare web domain", [](SteamPost& p) { p.url = "https://steampowered.com/x"; },
       false},
      {"link on a look-alike host", [](SteamPost& p) { p.url = "https://evilsteampowered.com/x"; },
       false},
      {"link elsewhere", [](SteamPost& p) { p.url = "https://kovra.example/x"; }, false},
      {"date without seconds", [](SteamPost& p) { p.date = "2024-05-01T10:00Z"; }, false},
  };
  for (const auto& c : cases) {
    SteamPost post;
    c.change(post);
    EXPECT_EQ(outcome(read_steam({post})), c.read ? "read" : "BadData") << c.what;
  }
}

// Posts are sorted by date, newest first, and then cut to 100. Cutting first would keep the start
// of the document, which here holds the oldest posts.
TEST(ReadNewsDocument, KeepsTheHundredNewestInAStableOrder) {
  std::vector<SitePost> posts;
  for (int i = 0; i < 150; ++i) {
    SitePost post;
    post.id = fmt::format("p{}", i);
    // One minute apart in document order, except that p3 shares p149's time.
    const int minute = i == 3 ? 149 : i;
    // Minute 149 becomes 02:29, so p3 and p149 both carry 02:29:00.
    post.date = fmt::format("2024-01-01T{:02}:{:02}:00Z", minute / 60, minute % 60);
    posts.push_back(post);
  }
  const auto feed = read_site(posts);
  ASSERT_TRUE(feed) << log_form(feed.error());
  ASSERT_EQ(feed->posts.size(), 100u);
  EXPECT_EQ(feed->posts[0].id, "p3");  // same date as p149, earlier in the document
  EXPECT_EQ(feed->posts[1].id, "p149");
  EXPECT_EQ(feed->posts[2].id, "p148");
  // After p3 in place 0, place k holds p(150 - k), so place 99 holds p51. The fifty posts dropped
  // are p0 to p50 without p3.
  EXPECT_EQ(feed->posts[99].id, "p51");
  for (std::size_t i = 1; i < feed->posts.size(); ++i)
    EXPECT_GE(feed->posts[i - 1].date, feed->posts[i].date);
}

// Problems found while opening the document reach the caller under their own names, and only
// faults in the data itself add BadData.
TEST(ReadNewsDocument, PassesOnTheOpeningsRefusals) {
  EXPECT_EQ(outcome(read_news_document(NewsSource::Site, site_feed({SitePost{}}), "")), "NoKey");
  // A site feed has the schema "news". Asked for as Steam it does not match, although its
  // signature is good, so one feed cannot stand in for the other.
  EXPECT_EQ(outcome(read_news_document(NewsSource::Steam, site_feed({SitePost{}}), feed_key())),
            "WrongSchema");
  EXPECT_EQ(outcome(read_site({SitePost{}}, 3)), "NewerVersion");
  EXPECT_EQ(outcome(read_site({SitePost{}}, 0)), "BadData");
  EXPECT_EQ(outcome(read_news_document(NewsSource::Site, "{}", feed_key())), "NotEnvelope");
  // The data must be an object with a news list, and the entries of that list must be objects.
  EXPECT_EQ(
      outcome(read_news_document(NewsSource::Site, feed_document("news", 2, "[]"), feed_key())),
      "BadData");
  EXPECT_EQ(outcome(read_news_document(NewsSource::Site,
                                       feed_document("news", 2, R"({"news":[1]})"), feed_key())),
            "BadData");
  // A feed without posts is valid and must not be mistaken for a failure.
  const auto empty =
      read_news_document(NewsSource::Site, feed_document("news", 2, R"({"news":[]})"), feed_key());
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->posts.empty());
}

TEST(CheckNewsLink, YieldsTheHost) {
  struct Case {
    std::string link;
    std::optional<std::string> host;
  };
  // A link must begin with lower-case https and have a lower-case host without port, user name or
  // trailing dot. Fragments, spaces, quotes, backslashes, control characters and bytes outside
  // ASCII are refused anywhere in it. The path may be missing, and a question mark also ends the
  // host.
  const Case cases[] = {
      {"https://kovra.example/news/1?lang=de&x=1", "kovra.example"},
      {"https://kovra.example?x", "kovra.example"},
      {"https://kovra.example", "kovra.example"},
      {"https://a-b.c0/", "a-b.c0"},
      {"http://kovra.example/", std::nullopt},
      {"HTTPS://kovra.example/", std::nullopt},
      {"https://Kovra.example/", std::nullopt},
      {"https://kovra.example:443/", std::nullopt},
      {"https://user@kovra.example/", std::nullopt},
      {"https://kovra.example/#top", std::nullopt},
      {"https://kovra.example/a b", std::nullopt},
      {"https://kovra.example/\"", std::nullopt},
      {"https://kovra.example/a\\b", std::nullopt},
      {"https://kovra.example/\x7F", std::nullopt},
      {"https://kovra.example/\t", std::nullopt},
      {"https://kovra.example/\xC3\xA9", std::nullopt},
      {"https:///path", std::nullopt},
      {"https://", std::nullopt},
      {"https://kovra..example/", std::nullopt},
      {"https://.kovra.example/", std::nullopt},
      {"https://kovra.example./", std::nullopt},
      {"https://[::1]/", std::nullopt},
      {"https://k_o.example/", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto host = check_news_link(c.link);
    // A refusal is turned into nullopt, so hosts and refusals go through the same comparison.
    EXPECT_EQ(host ? std::optional<std::string>(*host) : std::nullopt, c.host) << c.link;
  }
  // The prefix has 22 bytes, so 2026 letters fill the link to 2048, the longest accepted, and one
  // more is too long.
  const std::string prefix = "https://kovra.example/";
  EXPECT_TRUE(check_news_link(prefix + std::string(2048 - prefix.size(), 'a')));
  EXPECT_FALSE(check_news_link(prefix + std::string(2049 - prefix.size(), 'a')));
}

// A tag is two or three lower-case letters, optionally followed by one hyphen and a part of two to
// eight lower-case letters or digits. "en-abcdefgh" is at the limit, and a third part as in
// "sr-latn-rs" is refused.
TEST(IsLanguageTag, Table) {
  for (const char* tag : {"en", "de", "fil", "pt-br", "zh-hant", "es-419", "en-abcdefgh"})
    EXPECT_TRUE(is_language_tag(tag)) << tag;
  for (const char* tag : {"", "e", "engl", "EN", "En", "en-", "-en", "en-a", "en-abcdefghi",
                          "sr-latn-rs", "en_us", "en-US", "e1", "de-ch "})
    EXPECT_FALSE(is_language_tag(tag)) << tag;
}

// Of the steamstatic.com hosts, store.akamai.steamstatic.com counts as a link host and
// cdn.akamai.steamstatic.com does not. The image rule is a separate one and admits hosts below
// steamstatic.com in general.
TEST(IsSteamLinkHost, Table) {
  for (const char* host :
       {"steamcommunity.com", "store.steampowered.com", "store.akamai.steamstatic.com",
        "help.steampowered.com", "www.steamcommunity.com", "a.b.steampowered.com"})
    EXPECT_TRUE(is_steam_link_host(host)) << host;
  for (const char* host :
       {"steampowered.com", "evilsteampowered.com", "xsteamcommunity.com",
        "steamcommunity.com.evil", "cdn.akamai.steamstatic.com", "kovra.example", ""})
    EXPECT_FALSE(is_steam_link_host(host)) << host;
}

TEST(DropPostsOffDomain, KeepsTheSitesDomainAndSteamPosts) {
  const auto post = [](std::string id, NewsSource source, std::string url,
                       std::optional<std::string> cover = std::nullopt) {
    return FeedPost{id, source, 0, cover, {{"en", PostText{"T", "S", url, false}}}};
  };
  // The site's address below is news.kovra.example, which makes kovra.example the domain. Sibling
  // hosts and the bare domain stay, while evilkovra.example only ends in the same letters and
  // goes.
  std::vector<FeedPost> posts = {
      post("same-host", NewsSource::Site, "https://news.kovra.example/1"),
      post("sibling-host", NewsSource::Site, "https://www.kovra.example/1"),
      post("bare-domain", NewsSource::Site, "https://kovra.example/1"),
      post("unrelated", NewsSource::Site, "https://other.example/1"),
      post("look-alike", NewsSource::Site, "https://evilkovra.example/1"),
      post("cover-off", NewsSource::Site, "https://www.kovra.example/1", "https://cdn.example/c"),
      post("cover-on", NewsSource::Site, "https://www.kovra.example/1",
           "https://img.kovra.example/c"),
      post("steam", NewsSource::Steam, "https://store.steampowered.com/1"),
  };
  // A single link elsewhere drops the whole post, even though its English link is on the domain.
  posts[1].texts.emplace("de", PostText{"T", "S", "https://other.example/de", false});
  // Copied before posts is filtered further down, to show that the calls without a usable site
  // address remove nothing.
  std::vector<FeedPost> untouched = posts;

  // With no site address, or one that is not https, there is no domain to compare with, so the
  // posts are left as they are.
  EXPECT_EQ(drop_posts_off_domain(untouched, std::nullopt), 0u);
  EXPECT_EQ(untouched.size(), posts.size());
  EXPECT_EQ(drop_posts_off_domain(untouched, "ftp://news.kovra.example/"), 0u);
  EXPECT_EQ(untouched.size(), posts.size());

  // Dropped are sibling-host for its German link, unrelated, look-alike and cover-off for its
  // cover: four of eight. The Steam post stays, as the site's domain does not apply to it.
  EXPECT_EQ(drop_posts_off_domain(posts, "https://news.kovra.example/"), 4u);
  std::vector<std::string> ids;
  for (const auto& p : posts)
    ids.push_back(p.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"same-host", "bare-domain", "cover-on", "steam"}));

  // A two-label site host is the domain itself.
  std::vector<FeedPost> again = {post("a", NewsSource::Site, "https://www.kovra.example/1"),
                                 post("b", NewsSource::Site, "https://example/1")};
  EXPECT_EQ(drop_posts_off_domain(again, "https://kovra.example"), 1u);
  EXPECT_EQ(again[0].id, "a");
}

// The flag in the result tells that English stands in for the language asked for.
TEST(PostTextForLanguage, ChoosesTheLanguageOrEnglish) {
  FeedPost site{"n",
                NewsSource::Site,
                0,
                std::nullopt,
                {{"en", PostText{"Hello", "Text", "https://kovra.example/en", false}},
                 {"de", PostText{"Hallo", "Text", "https://kovra.example/de", true}},
                 {"ru", PostText{"Привет", "Текст", "https://kovra.example/ru", false}}}};
  EXPECT_EQ(post_text_for_language(site, Language::Ru), (ChosenText{site.texts.at("ru"), false}));
  // There is a German entry, but it is marked untranslated, so the English text is taken and
  // flagged, just as for Polish, which has no entry at all.
  EXPECT_EQ(post_text_for_language(site, Language::De), (ChosenText{site.texts.at("en"), true}));
  EXPECT_EQ(post_text_for_language(site, Language::Pl), (ChosenText{site.texts.at("en"), true}));
  EXPECT_EQ(post_text_for_language(site, Language::En), (ChosenText{site.texts.at("en"), false}));
  EXPECT_EQ(post_link_for_language(site, Language::Ru), "https://kovra.example/ru");
  // The link follows the chosen text, so title and page are in the same language.
  EXPECT_EQ(post_link_for_language(site, Language::De), "https://kovra.example/en");

  FeedPost steam{"1",
                 NewsSource::Steam,
                 0,
                 std::nullopt,
                 {{"en", PostText{"Update", "", "https://store.steampowered.com/1", false}}}};
  // Steam posts have English only. That is their normal form, not a missing translation, so the
  // flag stays false.
  EXPECT_EQ(post_text_for_language(steam, Language::Ru), (ChosenText{steam.texts.at("en"), false}));
  EXPECT_EQ(post_link_for_language(steam, Language::Cs), "https://store.steampowered.com/1");

  // A post that did not come from the reader has no English entry: empty, not a crash.
  const FeedPost bare{"x", NewsSource::Site, 0, std::nullopt, {}};
  EXPECT_EQ(post_text_for_language(bare, Language::De), ChosenText{});
  EXPECT_EQ(post_link_for_language(bare, Language::De), "");
}

// The limit is compared with the trimmed text: " ab " has four characters but passes a limit of 2.
TEST(CheckPostText, CountsCharactersOnceTrimmed) {
  EXPECT_TRUE(check_post_text(" ab ", 2));
  EXPECT_FALSE(check_post_text("abc", 2));
  // The no-break space and the em space are trimmed like plain spaces, which leaves one letter.
  EXPECT_TRUE(check_post_text(chars(U"\u00A0Ж\u2003"), 1));
  EXPECT_FALSE(check_post_text("\xFF", 5));  // not UTF-8
  // Control characters and the marks that switch text direction could garble the display of a
  // title. This check also refuses U+2028 and U+2029, which the site reader turns into spaces
  // instead.
  for (char32_t bad : {U'\u0000', U'\u001F', U'\u007F', U'\u009F', U'\u061C', U'\u200E', U'\u200F',
                       U'\u2028', U'\u2029', U'\u202A', U'\u202E', U'\u2066', U'\u2069'}) {
    // The character stands between two letters, so trimming cannot remove it before it is checked.
    EXPECT_FALSE(check_post_text(chars(std::u32string(U"a") + bad + U"b"), 10))
        << static_cast<std::uint32_t>(bad);
  }
  // U+2065 and U+206A are the direct neighbours of the refused U+2066 to U+2069 and catch a range
  // drawn too wide. The zero-width joiner U+200D is allowed although U+200E next to it is not.
  for (char32_t fine : {U'\u200D', U'\u2065', U'\u206A', U'\u00A0'})
    EXPECT_TRUE(check_post_text(chars(std::u32string(U"a") + fine + U"b"), 10));
}

}  // namespace
}  // namespace kovra::core
