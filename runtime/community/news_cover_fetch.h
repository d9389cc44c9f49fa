#pragma once

// News covers: one cover fetched and kept in "state/news/covers", and the cover step of a news
// round, which fetches the missing covers four at a time.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "core/community/news_covers.h"
#include "runtime/community/news_port.h"

namespace kovra::runtime {

// The largest cover fetched, in bytes.
inline constexpr std::uint64_t kCoverFetchLimit = 3145728;
// Covers fetched at the same time.
inline constexpr std::size_t kCoverBatch = 4;

// Fetches `link` and keeps it under `name` when it is a JPEG, PNG, GIF or WebP picture: the name
// when the cover is now on disk, else none. Its log lines name the file, never the link.
asio::awaitable<std::optional<std::string>> fetch_cover(std::string link, std::string name,
                                                        NewsPort port);

// The cover step of a round: looks up which wanted covers are on disk, fetches the missing ones
// in batches and records the covers present while the news generation stays `generation`.
// True when it ran to its end under that generation (only then may the round prune).
asio::awaitable<bool> run_cover_step(NewsPort port, std::vector<core::WantedCover> wants,
                                     std::set<std::string> cached, std::uint64_t generation);

}  // namespace kovra::runtime
