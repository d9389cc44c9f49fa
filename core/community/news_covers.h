#pragma once

// Post keys and the player's read marks, the cache names of news covers and which covers are
// wanted, image types from a file's first bytes, and data addresses for small avatars.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/community/news_feed.h"
#include "core/records/state_files.h"

namespace kovra::core {

// "site" or "steam": the first part of a post key.
[[nodiscard]] std::string_view news_source_text(NewsSource source);

// "site:<id>" or "steam:<id>": a post's identity in the read marks and on the screen.
[[nodiscard]] std::string news_post_key(const FeedPost& post);
[[nodiscard]] std::set<std::string> post_key_set(std::span<const FeedPost> posts);

[[nodiscard]] bool is_post_unread(const ReadState& state, const FeedPost& post);

// Brings the read marks up to one load of a feed: the first load of a feed marks all its posts
// read; later loads forget the marks of the feed's posts that are gone and leave new posts unread.
// Yields whether anything changed, so the caller knows to save.
bool sync_read_marks(ReadState& state, NewsSource source, std::span<const FeedPost> posts);

// FNV-1a, 64 bits.
[[nodiscard]] std::uint64_t fnv1a64(std::string_view bytes);

// `key`, "-" and the FNV-1a 64 of `address` as 16 lower-case hex digits. The key is the post's id.
[[nodiscard]] std::string cover_cache_name(std::string_view key, std::string_view address);

// A name `cover_cache_name` can make from an accepted post: never a path, ".", or "..".
[[nodiscard]] bool is_cover_cache_name(std::string_view text);

// Whether the launcher may fetch `address` as a cover: an acceptable news link whose host is not a
// name or address literal of this computer or of a private, link-local or unspecified network.
[[nodiscard]] bool is_fetchable_cover_url(std::string_view address);

// How a cover link may be fetched: refused; from a public address only (the connection's address
// is checked too, so a name that resolves to this computer or a private network is refused); or
// from any address, for a link below one of `admitted_origins` ("https://host[:port]", a
// configuration value that tests use for their local server).
enum class CoverFetchRoute { Refused, PublicOnly, Admitted };
[[nodiscard]] CoverFetchRoute cover_fetch_route(std::string_view address,
                                                std::span<const std::string> admitted_origins);

struct WantedCover {
  std::string url;
  std::string name;  // its cover cache name
  bool operator==(const WantedCover&) const = default;
};

// The post's cover to fetch; none without a cover or when the cover may not be fetched.
[[nodiscard]] std::optional<WantedCover> post_cover(const FeedPost& post);

// The newest `limit` covers of each loaded feed (site feed first), all newest first; at equal
// dates a site post comes before a Steam post.
[[nodiscard]] std::vector<WantedCover> wanted_covers(
    std::span<const std::span<const FeedPost>> feeds, std::size_t limit);

// The covers the news loop asks for per feed.
inline constexpr std::size_t kWantedCoversPerFeed = 30;

// "image/jpeg", "image/png", "image/gif" or "image/webp" from the file's first bytes.
[[nodiscard]] std::optional<std::string_view> image_mime_type(std::string_view bytes);

// The largest avatar turned into a data address.
inline constexpr std::size_t kMaxDataImageBytes = 131072;

// "data:image/png;base64,…" or "data:image/jpeg;base64,…" for a PNG or JPEG of at most 128 KiB.
[[nodiscard]] std::optional<std::string> image_data_url(std::string_view bytes);

}  // namespace kovra::core
