/*
 * Checks how site and Steam posts are merged into one order and then turned into the items a news
 * list shows. sorted_post_refs takes the two feeds and yields pointers to posts; build_news_items
 * takes such pointers with the set of cached cover names and the read marks, and fills a vector
 * the caller owns. The later tests write the pointer list by hand, so an ordering mistake and a
 * conversion mistake fail separately. The posts have to outlive the pointers.
 */
#include "core/community/news_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/community/news_covers.h"

namespace kovra::core {
namespace {

// Fills English alone, so another language has a text just where a test adds one. The id in the
// title shows whose text ended up in an item.
FeedPost titled_post(std::string id, NewsSource source, std::uint64_t date) {
  FeedPost p;
  p.id = std::move(id);
  p.source = source;
  p.date = date;
  p.texts["en"] = PostText{"Title " + p.id, "Summary", "https://kovra.example/n", false};
  return p;
}

// Keys such as "steam:2" keep equal ids of two sources apart and make a failed comparison
// readable.
std::vector<std::string> post_keys(std::span<const FeedPost* const> sorted) {
  std::vector<std::string> out;
  for (const auto* p : sorted) {
    out.push_back(news_post_key(*p));
  }
  return out;
}

TEST(SortedPostRefs, NewestFirstSiteBeforeSteamAtOneDateOtherwiseKeptOrder) {
  const std::vector<FeedPost> site = {
      titled_post("a", NewsSource::Site, 5), titled_post("b", NewsSource::Site, 9),
      titled_post("c", NewsSource::Site, 5), titled_post("z", NewsSource::Site, 0)};
  // UINT64_MAX here and 0 above are the ends of the date range, which a comparison by subtraction
  // would misplace.
  const std::vector<FeedPost> steam = {titled_post("1", NewsSource::Steam, 5),
                                       titled_post("2", NewsSource::Steam, UINT64_MAX),
                                       titled_post("3", NewsSource::Steam, 5)};
  const auto sorted = sorted_post_refs(site, steam);
  // Four posts share date 5: site a and c come first, then Steam 1 and 3, each pair in its input
  // order.
  EXPECT_EQ(post_keys(sorted), (std::vector<std::string>{"steam:2", "site:b", "site:a", "site:c",
                                                         "steam:1", "steam:3", "site:z"}));
  EXPECT_TRUE(sorted_post_refs({}, {}).empty());
  EXPECT_EQ(post_keys(sorted_post_refs({}, steam)),
            (std::vector<std::string>{"steam:2", "steam:1", "steam:3"}));
}

TEST(BuildNewsItems, TextsFallBackToEnglishOnlyForSitePostsInOtherLanguages) {
  auto site = titled_post("a", NewsSource::Site, 1);
  site.texts["ru"] = PostText{"Заголовок", "Кратко", "https://kovra.example/ru", false};
  // A text is present but flagged true, so finding an entry must not be enough to use it.
  site.texts["uk"] = PostText{"Not yet", "Not yet", "https://kovra.example/uk", true};
  const auto steam = titled_post("7", NewsSource::Steam, 1);
  const std::vector<const FeedPost*> sorted = {&site, &steam};
  std::vector<NewsPost> items;
  build_news_items(items, sorted, {}, {});
  ASSERT_EQ(items.size(), 2u);
  const auto& s = items[0];
  EXPECT_EQ(s.id, "site:a");
  EXPECT_EQ(s.en, (LocalText{"Title a", "Summary", false}));
  EXPECT_EQ(s.ru, (LocalText{"Заголовок", "Кратко", false}));
  EXPECT_EQ(s.uk, (LocalText{"Title a", "Summary", true}));  // untranslated: English, marked
  EXPECT_EQ(s.pl, (LocalText{"Title a", "Summary", true}));
  EXPECT_EQ(s.de, (LocalText{"Title a", "Summary", true}));
  const auto& t = items[1];
  EXPECT_EQ(t.id, "steam:7");
  for (const auto* text : {&t.en, &t.ru, &t.uk, &t.pl, &t.cs, &t.de}) {
    EXPECT_EQ(*text, (LocalText{"Title 7", "Summary", false}));
  }
}

TEST(BuildNewsItems, CoverOnlyWhenCachedAndUnreadFromTheMarks) {
  auto with_cover = titled_post("a", NewsSource::Site, 2);
  with_cover.cover = "https://kovra.example/a.png";
  auto not_cached = titled_post("b", NewsSource::Site, 1);
  not_cached.cover = "https://kovra.example/b.png";
  const auto no_cover = titled_post("c", NewsSource::Site, 0);
  const std::vector<const FeedPost*> sorted = {&with_cover, &not_cached, &no_cover};
  // The name for c is cached though that post has no cover, and b has a cover that is not cached;
  // neither may show one.
  const std::set<std::string> cached = {cover_cache_name("a", "https://kovra.example/a.png"),
                                        cover_cache_name("c", "https://kovra.example/c.png")};
  ReadState marks;
  // Marks are whole keys, so "steam:a" must leave the site's post "a" unread.
  marks.read = {"site:b", "steam:a"};
  std::vector<NewsPost> items(7);  // storage of an older list is reused, nothing of it stays
  build_news_items(items, sorted, cached, marks);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].cover, cover_cache_name("a", "https://kovra.example/a.png"));
  EXPECT_EQ(items[1].cover, std::nullopt);
  EXPECT_EQ(items[2].cover, std::nullopt);
  EXPECT_TRUE(items[0].unread);
  EXPECT_FALSE(items[1].unread);
  EXPECT_TRUE(items[2].unread);
  EXPECT_EQ(items[2].date, 0u);
}

}  // namespace
}  // namespace kovra::core
