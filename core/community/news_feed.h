#pragma once

// The two signed news feeds (the site's posts in several languages, Steam's posts in English) read
// into accepted posts, and the rules that work on posts afterwards: links, the site's domain and
// the choice of a post's text for the interface language. A feed is taken whole or not at all.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/news.h"
#include "core/records/settings.h"
#include "core/snapshot/community.h"

namespace kovra::core {

// One language's text of a post.
struct PostText {
  std::string title;    // trimmed
  std::string summary;  // trimmed; always empty for Steam posts
  std::string url;      // exactly as the document gave it
  bool untranslated = false;
  bool operator==(const PostText&) const = default;
};

struct FeedPost {
  std::string id;  // unique within its feed
  NewsSource source = NewsSource::Site;
  std::uint64_t date = 0;            // Unix seconds
  std::optional<std::string> cover;  // an "https://" address
  // By language tag, in byte order of the tags; always holds "en", and a Steam post only that.
  std::map<std::string, PostText> texts;
  bool operator==(const FeedPost&) const = default;
};

struct NewsFeed {
  std::vector<FeedPost> posts;     // newest first, at most 100
  std::uint64_t published_at = 0;  // the header's publication time
  // Steam images dropped for not being a usable address on Steam's static-content hosts.
  std::size_t refused_images = 0;
  bool operator==(const NewsFeed&) const = default;
};

// The most posts a feed keeps.
inline constexpr std::size_t kMaxFeedPosts = 100;

// Opens the feed's signed document ("news" or "steam-news", versions 1 and 2) and reads every
// post; the first post that breaks a rule, or a repeated id, refuses the whole feed as BAD_DATA.
[[nodiscard]] std::expected<NewsFeed, FeedProblem> read_news_document(NewsSource source,
                                                                      std::string_view bytes,
                                                                      std::string_view key_text);

// The host of an acceptable link (a part of `text`): ASCII "https://" addresses of at most 2048
// bytes with no control, space, '"', '#' or '\', whose host is dot-separated labels of a-z, 0-9
// and '-' (so no port, user information or capital letter).
[[nodiscard]] std::optional<std::string_view> check_news_link(std::string_view text);

// Non-empty once trimmed, at most `max_chars` characters, and no control or bidirectional
// formatting character.
[[nodiscard]] bool check_post_text(std::string_view text, std::size_t max_chars);

// "en", "pt-br", "zh-hant"; not "EN", "en-", "sr-latn-rs" or "en_us".
[[nodiscard]] bool is_language_tag(std::string_view text);

// A host that Steam's own post links may point at.
[[nodiscard]] bool is_steam_link_host(std::string_view host);

// 1 to 100 bytes of a-z and 0-9 pieces joined by single '-': a site post id, and the key part of a
// cover's cache name.
[[nodiscard]] bool is_site_post_id(std::string_view text);

// Removes the site posts with a link or cover outside the site's domain (the last two labels of
// its host); Steam posts stay. Nothing is removed without a usable site address. Yields the
// number removed.
std::size_t drop_posts_off_domain(std::vector<FeedPost>& posts,
                                  std::optional<std::string_view> site_url);

// The post's text in `language`: that language's entry when it is there and translated, else the
// English one. `fallback` marks a site post shown in English in place of another language.
struct ChosenText {
  PostText text;
  bool fallback = false;
  bool operator==(const ChosenText&) const = default;
};

[[nodiscard]] ChosenText post_text_for_language(const FeedPost& post, Language language);

// The same choice without copying the text: `text` points into the post (none only for a post
// without an English text).
struct ChosenTextRef {
  const PostText* text = nullptr;
  bool fallback = false;
};
[[nodiscard]] ChosenTextRef post_text_ref_for_language(const FeedPost& post, Language language);
[[nodiscard]] std::string post_link_for_language(const FeedPost& post, Language language);

}  // namespace kovra::core
