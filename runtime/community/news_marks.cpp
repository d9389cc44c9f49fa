#include "runtime/community/news_marks.h"

#include <optional>

#include "core/community/news_covers.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/coordinator_ops.h"
#include "runtime/coordinator/coordinator_state.h"
#include "runtime/coordinator/snapshot_publishing.h"
#include "runtime/ops/data_dir_ops.h"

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

asio::awaitable<void> mark_posts_read(std::shared_ptr<Coordinator> coordinator,
                                      std::vector<std::string> keys) {
  const bool added = coordinator->with_state([&](CoordinatorState& state) {
    bool any = false;
    for (auto& key : keys) {
      if (find_news_post(state.community.news, key) != nullptr) {
        any = state.community.news.read_marks.read.insert(std::move(key)).second || any;
      }
    }
    return any;
  });
  if (!added) {
    co_return;
  }
  // The posts show as read before the save begins.
  publish_snapshot(*coordinator);
  co_await save_read_marks(std::move(coordinator));
}

asio::awaitable<void> save_read_marks(std::shared_ptr<Coordinator> coordinator) {
  auto save = retry_write_news_read_state(coordinator);
  const OpResult<Done> saved = co_await std::move(save);
  if (saved && !*saved) {
    coordinator->log_line("news: read marks not saved: " + saved->error());
  }
}

}  // namespace kovra::runtime
