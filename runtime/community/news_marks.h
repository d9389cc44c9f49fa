#pragma once

// Read marks of the news posts: finding a kept post by its key and marking posts as read.

#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

#include "core/community/news_feed.h"
#include "runtime/community/news_port.h"
#include "runtime/coordinator/state/community_state.h"

namespace kovra::runtime {

// The first kept post whose key is `key`, byte for byte: the site feed's posts in their order,
// then Steam's; none when no post matches. Points into the store.
[[nodiscard]] const core::FeedPost* find_news_post(const NewsStore& store, std::string_view key);

// Saves the whole read marks as they are when the save's turn comes; a write error is logged as
// "news: read marks not saved: <text>", a late or abnormal save silently. The marks stay in memory.
asio::awaitable<void> save_read_marks(NewsPort port);

// Marks the posts of the known keys as read (unknown keys are dropped silently). Only when a key
// was new: publishes, then saves the whole read marks; a write error is logged as
// "news: read marks not saved: <text>". Never fails towards the caller.
asio::awaitable<void> mark_posts_read(NewsPort port, std::vector<std::string> keys);

}  // namespace kovra::runtime
