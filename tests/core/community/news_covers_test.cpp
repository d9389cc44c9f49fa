/*
 * Checks the rules for marking news posts as read and for choosing, naming and fetching their
 * cover images. A post's source and id form the key under which it is marked as read. A cover
 * address has to pass the fetch check before it becomes a wanted cover, named by post id and
 * address hash, and the covers of several feeds are then merged by date. Further tests tell image
 * types from their first bytes and decide by which route a link may be fetched.
 */
#include "core/community/news_covers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kovra::core {
namespace {

// Leaves the texts empty, since the tests here depend only on id, source, date and cover.
FeedPost post(std::string id, NewsSource source, std::uint64_t date,
              std::optional<std::string> cover = std::nullopt) {
  return FeedPost{std::move(id), source, date, std::move(cover), {}};
}

TEST(PostKeys, NameTheSourceAndId) {
  EXPECT_EQ(news_post_key(post("news-2024", NewsSource::Site, 0)), "site:news-2024");
  EXPECT_EQ(news_post_key(post("5127364823", NewsSource::Steam, 0)), "steam:5127364823");
  // The two Steam posts share an id and fall together into one key although their dates differ.
  // The site post with the same id keeps its own key, because the source is part of it.
  const std::vector<FeedPost> posts = {post("1", NewsSource::Steam, 0),
                                       post("1", NewsSource::Site, 0),
                                       post("1", NewsSource::Steam, 5)};
  EXPECT_EQ(post_key_set(posts), (std::set<std::string>{"site:1", "steam:1"}));
}

// The return value tells whether the state changed. The steps below build on each other through
// the same state and list, so their order matters.
TEST(SyncReadMarks, FirstLoadMarksAllReadLaterLoadsForgetTheGone) {
  ReadState state;
  state.read = {"site:kept"};
  state.seen_feeds = {NewsSource::Site};
  std::vector<FeedPost> steam = {post("1", NewsSource::Steam, 0), post("2", NewsSource::Steam, 0),
                                 post("3", NewsSource::Steam, 0)};

  // Steam is not yet among the seen feeds, so its three posts are marked as read at once and a new
  // user does not start with a pile of unread news.
  EXPECT_TRUE(sync_read_marks(state, NewsSource::Steam, steam));
  EXPECT_EQ(state.seen_feeds, (std::set<NewsSource>{NewsSource::Site, NewsSource::Steam}));
  EXPECT_EQ(state.read, (std::set<std::string>{"site:kept", "steam:1", "steam:2", "steam:3"}));

  // The same list again changes nothing.
  EXPECT_FALSE(sync_read_marks(state, NewsSource::Steam, steam));

  // Removes post "2". Its mark is then forgotten, which keeps the set from growing with posts that
  // have left the feed.
  steam.erase(steam.begin() + 1);
  EXPECT_TRUE(sync_read_marks(state, NewsSource::Steam, steam));
  EXPECT_EQ(state.read, (std::set<std::string>{"site:kept", "steam:1", "steam:3"}));

  // A post that arrives after the first load gets no mark. The state therefore stays as it was and
  // the call returns false, while the post itself counts as unread.
  steam.push_back(post("4", NewsSource::Steam, 0));
  EXPECT_FALSE(sync_read_marks(state, NewsSource::Steam, steam));
  EXPECT_TRUE(is_post_unread(state, steam.back()));
  EXPECT_FALSE(is_post_unread(state, steam.front()));

  // Another feed's marks stay, whatever this feed holds.
  EXPECT_FALSE(sync_read_marks(state, NewsSource::Steam, steam));
  EXPECT_TRUE(state.read.contains("site:kept"));
  // An empty list for a feed already seen clears that feed's marks and leaves those of Steam.
  EXPECT_TRUE(sync_read_marks(state, NewsSource::Site, {}));
  EXPECT_FALSE(state.read.contains("site:kept"));
  EXPECT_TRUE(state.read.contains("steam:1"));
}

// The feed is recorded as seen even without posts. Otherwise the next load would count as the
// first and mark its new posts as read. The state changes here through seen_feeds alone, so the
// first call returns true and the second false.
TEST(SyncReadMarks, EmptyFirstLoadStillCountsAsSeen) {
  ReadState state;
  EXPECT_TRUE(sync_read_marks(state, NewsSource::Site, {}));
  EXPECT_EQ(state.seen_feeds, std::set<NewsSource>{NewsSource::Site});
  EXPECT_TRUE(state.read.empty());
  EXPECT_FALSE(sync_read_marks(state, NewsSource::Site, {}));
}

// FNV-1a XORs each byte into the hash and then multiplies by the prime, so the empty text returns
// the starting value. The hash is part of the cache names, so another result would no longer match
// covers already stored. The last check would fail if a signed char were widened, as 0xFF would
// then set the upper bits too.
TEST(Fnv1a64, KnownVectors) {
  EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8ULL);
  // Bytes above 0x7F are taken unsigned.
  EXPECT_EQ(fnv1a64("\xFF"), (0xcbf29ce484222325ULL ^ 0xFFULL) * 0x100000001b3ULL);
}

TEST(CoverCacheName, IsTheIdAndSixteenHexDigits) {
  EXPECT_EQ(cover_cache_name("x", ""), "x-cbf29ce484222325");
  EXPECT_EQ(cover_cache_name("news-1", "foobar"), "news-1-85944171f73967e8");
  // Find an address whose hash is below 2^60: its name keeps the leading zeros.
  std::string address;
  // About one hash in sixteen lies below 2^60, so the search ends after a few tries.
  for (int i = 0;; ++i) {
    address = "https://kovra.example/" + std::to_string(i);
    if (fnv1a64(address) < (1ULL << 60))
      break;
  }
  const std::string name = cover_cache_name("p", address);
  // One byte of id, one hyphen and sixteen digits. Without zero padding the name would be shorter
  // and is_cover_cache_name would refuse it.
  EXPECT_EQ(name.size(), 2u + 16u);
  EXPECT_EQ(name.substr(0, 3), "p-0");
  EXPECT_TRUE(is_cover_cache_name(name));
}

TEST(IsCoverCacheName, Table) {
  const std::string hex = "0123456789abcdef";
  // 50 + 1 + 49 makes an id of exactly 100 bytes, the longest accepted. With the hyphen and 16
  // digits its name has 117 bytes.
  const std::string id100 = std::string(50, 'a') + "-" + std::string(49, 'b');
  EXPECT_TRUE(is_cover_cache_name(cover_cache_name(id100, "https://kovra.example/c.png")));
  EXPECT_EQ(cover_cache_name(id100, "").size(), 117u);
  EXPECT_TRUE(is_cover_cache_name("5127364823-" + hex));
  EXPECT_TRUE(is_cover_cache_name("news-2024-" + hex));
  // Each name breaks the form id, hyphen, sixteen lower-case hex digits. There are 15 and 17
  // digits, upper-case digits, an empty id, one of 101 bytes, a doubled hyphen, and characters
  // that could act as path separators or dots. The last name has 101 + 16 = 117 bytes, so it
  // passes on length and fails only for want of a hyphen.
  for (const std::string& name : {
           std::string("x-0123456789ABCDEF"),
           "x-" + hex.substr(1),
           "x-" + hex + "0",
           "-" + hex,
           std::string(101, 'a') + "-" + hex,
           "a_b-" + hex,
           "a--b-" + hex,
           "a/b-" + hex,
           "a\\b-" + hex,
           "a.b-" + hex,
           "..-" + hex,
           std::string(".."),
           hex,
           std::string(""),
           std::string(101, 'a') + hex,
       }) {
    EXPECT_FALSE(is_cover_cache_name(name)) << name;
  }
  // 118 bytes: a 101-byte key; there is no other way past 117 with 16 digits.
  EXPECT_FALSE(is_cover_cache_name(std::string(49, 'a') + "-" + std::string(51, 'b') + "-" + hex));
}

TEST(IsFetchableCoverUrl, RefusesThisComputerAndPrivateNetworks) {
  for (const char* url : {
           "https://kovra.example/c.png",
           "https://clan.akamai.steamstatic.com/c.png",
           "https://93.184.216.34/c.png",
           "https://8.8.8.8/c.png",
           "https://172.32.0.1/c",
           "https://192.169.0.1/c",
           "https://1.2.3.4.example/c",
           "https://localhost.example/c",
       }) {
    EXPECT_TRUE(is_fetchable_cover_url(url)) << url;
  }
  for (const char* url : {
           "http://kovra.example/c.png",
           "https://127.0.0.1/c",
           "https://127.1/c",
           "https://2130706433/c",
           "https://0x7f000001/c",
           "https://0x7f.1/c",
           "https://0177.0.0.1/c",
           "https://0.0.0.0/c",
           "https://0/c",
           "https://10.1.2.3/c",
           "https://172.16.0.1/c",
           "https://172.31.255.255/c",
           "https://192.168.1.1/c",
           "https://169.254.169.254/c",
           "https://localhost/c",
           "https://api.localhost/c",
           "https://999.1.1.1/c",
           "https://1.2.3.4.5/c",
           "https://08.1.1.1/c",
           "https://a.1/c",
           "https://[::1]/c",
       }) {
    EXPECT_FALSE(is_fetchable_cover_url(url)) << url;
  }
}

// No cover and a cover that may not be fetched both give nullopt. The name uses the bare post id,
// without the source prefix of the read keys.
TEST(PostCover, NamesTheCoverByThePostId) {
  EXPECT_EQ(post_cover(post("n", NewsSource::Site, 0)), std::nullopt);
  EXPECT_EQ(
      post_cover(post("n", NewsSource::Site, 0, "https://kovra.example/c")),
      (WantedCover{"https://kovra.example/c", cover_cache_name("n", "https://kovra.example/c")}));
  EXPECT_EQ(post_cover(post("n", NewsSource::Site, 0, "https://192.168.0.1/c")), std::nullopt);
}

TEST(WantedCovers, TakesTheNewestOfEachFeedThenMerges) {
  std::vector<FeedPost> site;
  for (int i = 0; i < 50; ++i) {
    site.push_back(post("s" + std::to_string(i), NewsSource::Site, static_cast<std::uint64_t>(i),
                        "https://kovra.example/" + std::to_string(i)));
  }
  // These two carry the newest date but yield no cover. They must be left out before the cut to
  // 30; if they took places, only 28 site covers would remain.
  site.push_back(post("no-cover", NewsSource::Site, 1000));
  site.push_back(post("private", NewsSource::Site, 1000, "https://10.0.0.1/c"));
  std::vector<FeedPost> steam;
  // Dates are twice the number, 0 to 78, so they interleave with the site dates 0 to 49. The 30
  // newest are numbers 39 down to 10, with dates 78 down to 20.
  for (int i = 0; i < 40; ++i) {
    steam.push_back(post(std::to_string(i), NewsSource::Steam, static_cast<std::uint64_t>(i * 2),
                         "https://clan.akamai.steamstatic.com/" + std::to_string(i)));
  }

  // Of the site dates 49 down to 0 the first 30 are kept, which ends at 20.
  const std::span<const FeedPost> only_site[] = {site};
  const auto from_site = wanted_covers(only_site, kWantedCoversPerFeed);
  ASSERT_EQ(from_site.size(), 30u);
  EXPECT_EQ(from_site.front().name, cover_cache_name("s49", "https://kovra.example/49"));
  EXPECT_EQ(from_site.back().url, "https://kovra.example/20");

  // The limit holds for each feed, not for the merged list: 30 + 30 = 60.
  const std::span<const FeedPost> both[] = {site, steam};
  const auto all = wanted_covers(both, kWantedCoversPerFeed);
  ASSERT_EQ(all.size(), 60u);
  // Steam dates run to 78, site dates to 49; at the shared date 48 the site post comes first.
  EXPECT_EQ(all.front().url, "https://clan.akamai.steamstatic.com/39");
  // Position in the merged list, or its size if the address is missing.
  const auto at = [&](std::string_view url) {
    return std::ranges::find(all, url, &WantedCover::url) - all.begin();
  };
  EXPECT_EQ(at("https://kovra.example/48") + 1, at("https://clan.akamai.steamstatic.com/24"));
  // The oldest kept of both feeds share the date 20.
  EXPECT_EQ(all[58].url, "https://kovra.example/20");
  EXPECT_EQ(all[59].url, "https://clan.akamai.steamstatic.com/10");
  EXPECT_TRUE(wanted_covers({}, 30).empty());
}

TEST(ImageMimeType, SniffsTheFirstBytes) {
  using namespace std::string_literals;
  // The s suffix keeps the whole literal. Without it the string would end at the first zero byte.
  const std::string png = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s;
  const std::string jpeg = "\xFF\xD8\xFF\xE0\0\x10JFIF\0"s;
  struct Case {
    std::string bytes;
    std::optional<std::string_view> type;
  };
  // A WebP needs RIFF at the start and WEBP at byte 8; the four size bytes between may hold
  // anything. A PNG needs all eight signature bytes, so seven are not enough, while three bytes
  // suffice for a JPEG. SVG is plain text and gets no type.
  const Case cases[] = {
      {png, "image/png"},
      {jpeg, "image/jpeg"},
      {"\xFF\xD8\xFF", "image/jpeg"},
      {"GIF89a\x01\0\x01\0"s, "image/gif"},
      {"GIF87a", "image/gif"},
      {"RIFF\x24\0\0\0WEBPVP8 "s, "image/webp"},
      {"RIFF\0\0\0\0WEBP"s, "image/webp"},
      {png.substr(0, 7), std::nullopt},
      {"\xFF\xD8", std::nullopt},
      {"GIF88a", std::nullopt},
      {"GIF89", std::nullopt},
      {"RIFF\0\0\0\0WAVE"s, std::nullopt},
      {"RIFF\0\0\0\0WEB"s, std::nullopt},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(image_mime_type(c.bytes), c.type) << c.bytes.size();
}

TEST(ImageDataUrl, PngAndJpegUpToTheLimit) {
  using namespace std::string_literals;
  EXPECT_EQ(image_data_url("\x89PNG\r\n\x1A\n"), "data:image/png;base64,iVBORw0KGgo=");
  std::string jpeg = "\xFF\xD8\xFF"s;
  // Filler after the signature brings the image to exactly the limit, which is still accepted; one
  // more byte is refused. GIF and WebP are known types but give no data URL.
  jpeg.resize(kMaxDataImageBytes, 'x');
  const auto url = image_data_url(jpeg);
  ASSERT_TRUE(url);
  EXPECT_TRUE(url->starts_with("data:image/jpeg;base64,/9j/"));
  jpeg.push_back('x');
  EXPECT_EQ(image_data_url(jpeg), std::nullopt);
  EXPECT_EQ(image_data_url("GIF89a\x01\0\x01\0"s), std::nullopt);
  EXPECT_EQ(image_data_url("RIFF\0\0\0\0WEBP"s), std::nullopt);
  EXPECT_EQ(image_data_url("\x89PNG\r\n\x1A"), std::nullopt);
}

}  // namespace
}  // namespace kovra::core

namespace kovra::core {
namespace {

// An admitted origin must be followed by a slash. Port 84430 begins with the text of 8443 and a
// bare origin has no path, so both are refused. A listed host is reported as Admitted, not
// PublicOnly.
TEST(CoverFetchRoute, PublicHttpsLinksAndOnlyTheAdmittedLocalOrigins) {
  const std::vector<std::string> admitted = {"https://127.0.0.1:8443", "https://covers.kovra.test"};
  struct Case {
    std::string_view link;
    CoverFetchRoute route;
  };
  const Case cases[] = {
      {"https://kovra.example/covers/1.png", CoverFetchRoute::PublicOnly},
      {"https://127.0.0.1:8443/c.png", CoverFetchRoute::Admitted},
      {"https://covers.kovra.test/c.png", CoverFetchRoute::Admitted},
      {"https://127.0.0.1:8444/c.png", CoverFetchRoute::Refused},
      {"https://127.0.0.1:84430/c.png", CoverFetchRoute::Refused},
      {"https://127.0.0.1:8443", CoverFetchRoute::Refused},
      {"https://127.0.0.1/c.png", CoverFetchRoute::Refused},
      {"https://10.0.0.1/c.png", CoverFetchRoute::Refused},
      {"https://localhost/c.png", CoverFetchRoute::Refused},
      {"http://kovra.example/c.png", CoverFetchRoute::Refused},
      {"file:///etc/passwd", CoverFetchRoute::Refused},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cover_fetch_route(c.link, admitted), c.route) << c.link;
  }
  // The same link as above, refused once the list is empty: a local address gets through by
  // admission alone.
  EXPECT_EQ(cover_fetch_route("https://127.0.0.1:8443/c.png", {}), CoverFetchRoute::Refused);
  // An origin that is not https admits nothing.
  const std::vector<std::string> plain = {"http://127.0.0.1:8443"};
  EXPECT_EQ(cover_fetch_route("http://127.0.0.1:8443/c.png", plain), CoverFetchRoute::Refused);
}

}  // namespace
}  // namespace kovra::core
