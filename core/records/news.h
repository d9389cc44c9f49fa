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

#include "core/json/error.h"
#include "core/json/value.h"

namespace kovra::core {

// Which feed a post comes from; declared order is the order of sets of sources.
enum class NewsSource { Site, Steam };

// A site post's text in one language.
struct RawText {
  std::string title;
  std::string summary;
  std::string url;
  bool untranslated = false;  // the site shows English in its place
  bool operator==(const RawText&) const = default;
};

// Texts by language tag, in byte order of the tags.
using SiteTexts = std::map<std::string, RawText>;

struct RawSitePost {
  std::string id;
  std::string date;
  std::optional<std::string> cover;
  SiteTexts texts;
  bool operator==(const RawSitePost&) const = default;
};

// The data of the "news" document.
struct RawSite {
  std::vector<RawSitePost> news;
  bool operator==(const RawSite&) const = default;
};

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

// The data of the "steam-news" document.
struct RawSteam {
  std::vector<RawSteamPost> news;
  bool operator==(const RawSteam&) const = default;
};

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
