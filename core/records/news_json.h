/*
 * Maps the JSON keys of both news feeds to struct members and gives the news sources their wire
 * names. A feed record holds a list of posts, and a site post in turn holds its texts by language,
 * so reading a feed runs down through these descriptions.
 */
#pragma once

// Declarations of the records and enums of news.h (core/json/declare.h): include where they are
// read, written or printed in their log form.

#include "core/json/declare.h"
#include "core/records/news.h"

namespace kovra::core {

// The wire names are upper case and separate from the enumerator names, so renaming an enumerator
// leaves the JSON form unchanged.
inline const auto& describe(json::Tag<NewsSource>) {
  static const auto d = json::enumeration<NewsSource>(
      "string or map", {{NewsSource::Site, "SITE"}, {NewsSource::Steam, "STEAM"}});
  return d;
}

// `untranslated` is required although the struct defaults it to false: a text without the key
// fails, and with it the whole feed.
inline const auto& describe(json::Tag<RawText>) {
  static const auto d = json::record<RawText>(
      "RawText", json::required("title", &RawText::title),
      json::required("summary", &RawText::summary), json::required("url", &RawText::url),
      json::required("untranslated", &RawText::untranslated));
  return d;
}

inline const auto& describe(json::Tag<RawSitePost>) {
  static const auto d =
      json::record<RawSitePost>("RawSitePost", json::required("id", &RawSitePost::id),
                                json::required("date", &RawSitePost::date),
                                json::with_default("cover", &RawSitePost::cover, std::nullopt),
                                json::required("texts", &RawSitePost::texts));
  return d;
}

inline const auto& describe(json::Tag<RawSite>) {
  static const auto d = json::record<RawSite>("RawSite", json::required("news", &RawSite::news));
  return d;
}

// The none given as default is the outer one, for a missing key. A key holding null gives an outer
// value with an inner none, which keeps the two cases apart.
inline const auto& describe(json::Tag<RawSteamPost>) {
  static const auto d = json::record<RawSteamPost>(
      "RawSteamPost", json::required("id", &RawSteamPost::id),
      json::required("title", &RawSteamPost::title), json::required("date", &RawSteamPost::date),
      json::required("url", &RawSteamPost::url),
      json::with_default("image", &RawSteamPost::image, std::nullopt));
  return d;
}

inline const auto& describe(json::Tag<RawSteam>) {
  static const auto d = json::record<RawSteam>("RawSteam", json::required("news", &RawSteam::news));
  return d;
}

}  // namespace kovra::core
