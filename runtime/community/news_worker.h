#pragma once

// The news loop's work: the kept copies of both feeds at the top of every turn, then, unless the
// player plays with the window in the background, a round that fetches both feeds from the data
// host, keeps what was accepted and brings the covers of the newest posts onto the disk.

#include <cstdint>
#include <expected>
#include <string>

#include <asio/awaitable.hpp>

#include "core/records/news.h"
#include "runtime/community/news_port.h"
#include "runtime/ops/network_reads.h"

namespace kovra::runtime {

// One turn of the loop: the kept copies, the held-back check, the round.
asio::awaitable<void> news_turn(NewsPort port);

// Shows the kept files of the feeds that have no posts yet (silently: a missing, unreadable or
// refused file leaves the feed as it is), then the covers of them already on disk.
asio::awaitable<void> take_kept_news_copies(NewsPort port);

// True, and the flag that focus looks at set, while the game runs and the window is not focused.
[[nodiscard]] bool hold_back_news_round(const NewsPort& port);

// One round: both feeds fetched side by side, loaded site first, then the cover step and the
// prune of covers no post wants.
asio::awaitable<void> news_feeds_round(NewsPort port);

// Stores one feed's fetch result while the news generation is still `generation`, keeps the
// document's bytes on disk when it was taken, and logs what went wrong under the feed's file name.
asio::awaitable<void> load_news_feed(NewsPort port, core::NewsSource source,
                                     std::expected<OptionalDocument, std::string> fetched,
                                     std::string showcase_key, std::uint64_t generation);

}  // namespace kovra::runtime
