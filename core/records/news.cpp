/*
 * Reads the two news feeds and their parts from parsed JSON values, and provides inserts that
 * report what was there before. The sets answer with a bool and the maps with the replaced value,
 * both maps going through one shared template.
 */
#include "core/records/news.h"
#include "core/json/json.h"
#include "core/records/news_json.h"

namespace kovra::core {

std::expected<RawSite, json::Error> raw_site_from_value(json::Value v) {
  return json::from_value<RawSite>(std::move(v));
}

std::expected<RawSitePost, json::Error> raw_site_post_from_value(json::Value v) {
  return json::from_value<RawSitePost>(std::move(v));
}

std::expected<SiteTexts, json::Error> site_texts_from_value(json::Value v) {
  return json::from_value<SiteTexts>(std::move(v));
}

std::expected<RawText, json::Error> raw_text_from_value(json::Value v) {
  return json::from_value<RawText>(std::move(v));
}

std::expected<RawSteam, json::Error> raw_steam_from_value(json::Value v) {
  return json::from_value<RawSteam>(std::move(v));
}

std::expected<RawSteamPost, json::Error> raw_steam_post_from_value(json::Value v) {
  return json::from_value<RawSteamPost>(std::move(v));
}

namespace {

// Returns the replaced value, or none for a new key. With {"en": A} stored, inserting "en" with B
// returns A and leaves {"en": B}; inserting "de" returns none.
template <class Map, class V>
std::optional<V> insert_keeping_key(Map& map, std::string key, V value) {
  auto [it, inserted] = map.try_emplace(std::move(key), std::move(value));
  if (inserted)
    return std::nullopt;
  // try_emplace left `value` untouched when the key was there.
  std::optional<V> old(std::move(it->second));
  // The old value has to be moved out before this assignment, which would otherwise overwrite it.
  it->second = std::move(value);
  return old;
}

}  // namespace

// The result is the reverse of what std::set::insert reports: the first insert of "a" returns
// false, the second returns true.
bool btree_set_insert_text(std::set<std::string>& set, std::string text) {
  return !set.insert(std::move(text)).second;
}

bool btree_set_insert_source(std::set<NewsSource>& set, NewsSource source) {
  return !set.insert(source).second;
}

std::optional<RawText> btree_map_insert_text(SiteTexts& map, std::string key, RawText value) {
  return insert_keeping_key(map, std::move(key), std::move(value));
}

std::optional<json::Value> json_map_insert(json::Object& map, std::string key, json::Value value) {
  return insert_keeping_key(map, std::move(key), std::move(value));
}

}  // namespace kovra::core
