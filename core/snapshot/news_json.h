#pragma once

// Declarations of the records and enums of news.h (core/json/declare.h): include where they are
// read, written or printed in their log form.

#include "core/json/declare.h"
#include "core/records/news_json.h"
#include "core/snapshot/community_json.h"
#include "core/snapshot/news.h"

namespace kovra::core {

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

inline const auto& describe(json::Tag<NewsState>) {
  static const auto d = json::record<NewsState>(
      "NewsState", json::required("posts", &NewsState::posts),
      json::required("site", &NewsState::site), json::required("steam", &NewsState::steam),
      json::required("loading", &NewsState::loading));
  return d;
}

}  // namespace kovra::core
