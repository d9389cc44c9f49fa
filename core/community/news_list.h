#pragma once

// The news list the screen shows: both feeds' kept posts in one order, each with its six texts,
// its cached cover and its unread mark.

#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/community/news_feed.h"
#include "core/records/state_files.h"
#include "core/snapshot/news.h"

namespace kovra::core {

// The site feed's posts, then Steam's, sorted newest first (dates as unsigned numbers); at one
// date a site post comes before a Steam post, and otherwise the posts keep that order.
[[nodiscard]] std::vector<const FeedPost*> sorted_post_refs(std::span<const FeedPost> site,
                                                            std::span<const FeedPost> steam);

// One shown post per post, in the given order, written over `items` (whose storage is reused).
// `cover` is named only when `cached_covers` holds the post's cover file name.
void build_news_items(std::vector<NewsPost>& items, std::span<const FeedPost* const> sorted,
                      const std::set<std::string>& cached_covers, const ReadState& marks);

}  // namespace kovra::core
