#pragma once

// The news part of the snapshot: both feeds' kept posts as the screen shows them, and the state
// of each feed.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/records/news.h"
#include "core/snapshot/community.h"

namespace kovra::core {

// One post as the screen shows it. The six texts stand in this fixed order, which is not the
// order of the Language enum.
struct NewsPost {
  std::string id;  // the post key: "site:" or "steam:" and the post's identifier
  NewsSource source = NewsSource::Site;
  std::uint64_t date = 0;  // Unix seconds of publication
  LocalText en;
  LocalText ru;
  LocalText uk;
  LocalText pl;
  LocalText cs;
  LocalText de;
  std::optional<std::string> cover;  // the cover cache name, when the picture is cached
  bool unread = false;

  bool operator==(const NewsPost&) const = default;
};

inline const auto& describe(json::Tag<NewsPost>) {
  static const auto d = json::record<NewsPost>(
      "NewsPost", json::required("id", &NewsPost::id), json::required("source", &NewsPost::source),
      json::required("date", &NewsPost::date), json::required("en", &NewsPost::en),
      json::required("ru", &NewsPost::ru), json::required("uk", &NewsPost::uk),
      json::required("pl", &NewsPost::pl), json::required("cs", &NewsPost::cs),
      json::required("de", &NewsPost::de), json::optional("cover", &NewsPost::cover),
      json::required("unread", &NewsPost::unread));
  return d;
}

struct NewsState {
  std::vector<NewsPost> posts;  // newest first; a site post before a Steam post of the same date
  FeedState site;
  FeedState steam;
  bool loading = false;

  bool operator==(const NewsState&) const = default;
};

inline const auto& describe(json::Tag<NewsState>) {
  static const auto d = json::record<NewsState>(
      "NewsState", json::required("posts", &NewsState::posts),
      json::required("site", &NewsState::site), json::required("steam", &NewsState::steam),
      json::required("loading", &NewsState::loading));
  return d;
}

}  // namespace kovra::core
