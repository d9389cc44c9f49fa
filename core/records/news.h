#pragma once

// The content of the two news feeds (the `data` of a verified "news" or "steam-news" envelope),
// the news source enum, and the ordered inserts of the news reader and the read marks. A feed is
// taken whole or not at all: one post that does not read fails the whole feed.

#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/json/json.h"

namespace kovra::core {

// Which feed a post comes from; declared order is the order of sets of sources.
enum class NewsSource { Site, Steam };

inline const auto& describe(json::Tag<NewsSource>) {
  static const auto d = json::enumeration<NewsSource>(
      "string or map", {{NewsSource::Site, "SITE"}, {NewsSource::Steam, "STEAM"}});
  return d;
}

// A site post's text in one language.
struct RawText {
  std::string title;
  std::string summary;
  std::string url;
  bool untranslated = false;  // the site shows English in its place
  bool operator==(const RawText&) const = default;
};

inline const auto& describe(json::Tag<RawText>) {
  static const auto d = json::record<RawText>(
      "RawText", json::required("title", &RawText::title),
      json::required("summary", &RawText::summary), json::required("url", &RawText::url),
      json::required("untranslated", &RawText::untranslated));
  return d;
}

// Texts by language tag, in byte order of the tags.
using SiteTexts = std::map<std::string, RawText>;

struct RawSitePost {
  std::string id;
  std::string date;
  std::optional<std::string> cover;
  SiteTexts texts;
  bool operator==(const RawSitePost&) const = default;
};

inline const auto& describe(json::Tag<RawSitePost>) {
  static const auto d =
      json::record<RawSitePost>("RawSitePost", json::required("id", &RawSitePost::id),
                                json::required("date", &RawSitePost::date),
                                json::with_default("cover", &RawSitePost::cover, std::nullopt),
                                json::required("texts", &RawSitePost::texts));
  return d;
}

// The data of the "news" document.
struct RawSite {
  std::vector<RawSitePost> news;
  bool operator==(const RawSite&) const = default;
};

inline const auto& describe(json::Tag<RawSite>) {
  static const auto d = json::record<RawSite>("RawSite", json::required("news", &RawSite::news));
  return d;
}

struct RawSteamPost {
  std::string id;
  std::string title;
  std::string date;
  std::string url;
  // Three states that the news reader tells apart by document version: key missing (outer none),
  // key holding null (inner none), a text.
  std::optional<std::optional<std::string>> image;
  bool operator==(const RawSteamPost&) const = default;
};

inline const auto& describe(json::Tag<RawSteamPost>) {
  static const auto d = json::record<RawSteamPost>(
      "RawSteamPost", json::required("id", &RawSteamPost::id),
      json::required("title", &RawSteamPost::title), json::required("date", &RawSteamPost::date),
      json::required("url", &RawSteamPost::url),
      json::with_default("image", &RawSteamPost::image, std::nullopt));
  return d;
}

// The data of the "steam-news" document.
struct RawSteam {
  std::vector<RawSteamPost> news;
  bool operator==(const RawSteam&) const = default;
};

inline const auto& describe(json::Tag<RawSteam>) {
  static const auto d = json::record<RawSteam>("RawSteam", json::required("news", &RawSteam::news));
  return d;
}

[[nodiscard]] std::expected<RawSite, json::Error> raw_site_from_value(json::Value v);
[[nodiscard]] std::expected<RawSitePost, json::Error> raw_site_post_from_value(json::Value v);
// Only a JSON object is a texts map.
[[nodiscard]] std::expected<SiteTexts, json::Error> site_texts_from_value(json::Value v);
[[nodiscard]] std::expected<RawText, json::Error> raw_text_from_value(json::Value v);
[[nodiscard]] std::expected<RawSteam, json::Error> raw_steam_from_value(json::Value v);
[[nodiscard]] std::expected<RawSteamPost, json::Error> raw_steam_post_from_value(json::Value v);

// Ordered inserts. The sets answer whether the value was there already (the set then keeps its
// own copy); the maps answer the value the key held before, a later value replacing it while the
// key first stored stays.
[[nodiscard]] bool btree_set_insert_text(std::set<std::string>& set, std::string text);
[[nodiscard]] bool btree_set_insert_source(std::set<NewsSource>& set, NewsSource source);
std::optional<RawText> btree_map_insert_text(SiteTexts& map, std::string key, RawText value);
std::optional<json::Value> json_map_insert(json::Object& map, std::string key, json::Value value);

}  // namespace kovra::core
