#pragma once

// What the two news feed targets share: the bytes are opened as a feed document, and, when they
// are JSON, signed as the `data` of a feed header of both versions, so that the post rules run
// behind a good signature. Whatever a feed yields must keep the rules every later step relies on.

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include "core/community/news_covers.h"
#include "core/community/news_feed.h"
#include "core/json/json.h"
#include "fuzz/fuzz_support.h"

namespace kovra::fuzz {

inline void check_feed(core::NewsSource source, const core::NewsFeed& feed) {
  check(feed.posts.size() <= core::kMaxFeedPosts);
  check(source == core::NewsSource::Steam || feed.refused_images == 0);
  std::set<std::string> ids;
  for (std::size_t i = 0; i < feed.posts.size(); ++i) {
    const core::FeedPost& post = feed.posts[i];
    check(post.source == source && ids.insert(post.id).second);
    check(i == 0 || feed.posts[i - 1].date >= post.date);
    const auto en = post.texts.find("en");
    check(en != post.texts.end() && !en->second.untranslated);
    const auto host = core::check_news_link(en->second.url);
    check(host.has_value());
    for (const auto& [tag, text] : post.texts) {
      check(core::is_language_tag(tag) && core::check_post_text(text.title, 300));
      check(core::check_news_link(text.url) == host);
      check(source == core::NewsSource::Steam ? text.summary.empty()
                                              : core::check_post_text(text.summary, 600));
    }
    if (source == core::NewsSource::Site) {
      check(core::is_site_post_id(post.id));
      check(!post.cover || core::check_news_link(*post.cover) == host);
      // Every link is on the post's own host, so the site at that host keeps the post.
      std::vector<core::FeedPost> one = {post};
      check(core::drop_posts_off_domain(one, "https://" + std::string(*host) + "/") == 0);
    } else {
      check(post.texts.size() == 1 && core::is_steam_link_host(*host));
      check(!post.cover || core::check_news_link(*post.cover)->ends_with(".steamstatic.com"));
    }
    if (post.cover)
      check(core::is_cover_cache_name(core::cover_cache_name(post.id, *post.cover)));
    for (const auto language : {core::Language::Ru, core::Language::En, core::Language::Uk,
                                core::Language::Pl, core::Language::Cs, core::Language::De}) {
      const auto chosen = core::post_text_for_language(post, language);
      check(!chosen.text.title.empty());
      check(core::post_link_for_language(post, language) == chosen.text.url);
    }
  }
  core::ReadState marks;
  check(core::sync_read_marks(marks, source, feed.posts));
  check(!core::sync_read_marks(marks, source, feed.posts));
  check(marks.read.size() == feed.posts.size());
  const std::span<const core::FeedPost> feeds[] = {feed.posts};
  for (const auto& cover : core::wanted_covers(feeds, core::kWantedCoversPerFeed))
    check(core::is_cover_cache_name(cover.name) && core::is_fetchable_cover_url(cover.url));
}

inline void fuzz_news_feed(core::NewsSource source, std::string_view bytes) {
  const std::string& key = fuzz_key_text();
  const std::string_view schema = source == core::NewsSource::Site ? "news" : "steam-news";

  const auto raw = core::read_news_document(source, bytes, key);
  check(raw || raw.error() != core::FeedProblem::NoKey);
  if (raw)
    check_feed(source, *raw);

  if (!core::json::parse(bytes))
    return;
  for (const int version : {1, 2}) {
    const std::string header =
        "{\"schema\":\"" + std::string(schema) + "\",\"version\":" + std::to_string(version) +
        ",\"observedAt\":\"2024-05-01T11:00:00Z\",\"publishedAt\":\"2024-05-01T12:00:00Z\","
        "\"data\":" +
        std::string(bytes) + "}";
    const auto feed = core::read_news_document(source, fuzz_envelope(header), key);
    check(feed || feed.error() == core::FeedProblem::BadData);
    if (feed) {
      check(feed->published_at == 1714564800);
      check_feed(source, *feed);
    }
  }
}

}  // namespace kovra::fuzz
