#pragma once

// The news part of the snapshot: both feeds' kept posts as the screen shows them, and the state
// of each feed.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

struct NewsState {
  std::vector<NewsPost> posts;  // newest first; a site post before a Steam post of the same date
  FeedState site;
  FeedState steam;
  bool loading = false;

  bool operator==(const NewsState&) const = default;
};

}  // namespace kovra::core
