/*
 * Finds kept posts by key and turns the keys of read posts into marks. Marking changes the store
 * inside one with_areas call, then publishes, then hands over to the save, which awaits and so
 * must come after the store is let go.
 */
#include "runtime/community/news_marks.h"

#include <optional>

#include "core/community/news_covers.h"
#include "runtime/coordinator/state/community_state.h"

namespace kovra::runtime {

namespace {

const core::FeedPost* find_in(const KeptFeed& kept, std::string_view key) {
  if (!kept.feed) {
    return nullptr;
  }
  for (const auto& post : kept.feed->posts) {
    if (core::news_post_key(post) == key) {
      return &post;
    }
  }
  return nullptr;
}

}  // namespace

const core::FeedPost* find_news_post(const NewsStore& store, std::string_view key) {
  if (const auto* post = find_in(store.site, key)) {
    return post;
  }
  return find_in(store.steam, key);
}

asio::awaitable<void> mark_posts_read(NewsPort port, std::vector<std::string> keys) {
  const bool added = port.with_areas([&](NewsAreas& a) {
    bool any = false;
    for (auto& key : keys) {
      if (find_news_post(a.news, key) != nullptr) {
        // The insert stands left of `||`, so it runs for each known key even after one was new. A
        // key given twice counts as new once.
        any = a.news.read_marks.read.insert(std::move(key)).second || any;
      }
    }
    return any;
  });
  if (!added) {
    co_return;
  }
  // The posts show as read before the save begins.
  port.publish();
  co_await save_read_marks(std::move(port));
}

asio::awaitable<void> save_read_marks(NewsPort port) {
  auto save = port.write_read_marks();
  const OpResult<Done> saved = co_await std::move(save);
  if (saved && !*saved) {
    port.log_line("news: read marks not saved: " + saved->error());
  }
}

}  // namespace kovra::runtime
