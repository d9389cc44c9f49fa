// Feeds arbitrary bytes to the readers of the two news feeds: the bytes are taken as the header a
// feed's envelope carries, and its `data` as the site feed and as the Steam feed, texts maps
// included. A feed is taken whole or not at all: a feed that reads holds exactly the posts that
// read one by one, a site post's texts are the texts map read on its own, and everything that
// reads writes back to a value that reads the same. The bytes are also read as a bare feed.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/json/json.h"
#include "core/records/documents.h"
#include "core/records/documents_json.h"
#include "core/records/news.h"
#include "core/records/news_json.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace core = kovra::core;
namespace json = core::json;
using kovra::fuzz::check;
using kovra::fuzz::check_round_trip;

// The elements of `news` when the value is an object holding a list there.
const json::Array* posts_of(const json::Value& feed) {
  const json::Value* news = feed.find("news");
  return news == nullptr ? nullptr : news->get_if<json::Array>();
}

void read_site(const json::Value& feed) {
  const auto site = core::raw_site_from_value(feed);
  check_round_trip(feed, [](const json::Value& v) { return core::raw_site_from_value(v); });
  const json::Array* posts = posts_of(feed);
  if (site) {
    check(posts != nullptr && posts->size() == site->news.size());
  }
  if (posts == nullptr)
    return;
  bool all_read = true;
  for (std::size_t i = 0; i < posts->size(); ++i) {
    const auto post = core::raw_site_post_from_value((*posts)[i]);
    all_read = all_read && post.has_value();
    if (site)
      check(post.has_value() && *post == site->news[i]);
    if (!post)
      continue;
    check_round_trip((*posts)[i],
                     [](const json::Value& v) { return core::raw_site_post_from_value(v); });
    const json::Value* texts = (*posts)[i].find("texts");
    check(texts != nullptr);
    const auto map = core::site_texts_from_value(*texts);
    check(map.has_value() && *map == post->texts);
    for (const auto& [tag, text] : post->texts) {
      const json::Value* one = texts->find(tag);
      check(one != nullptr);
      const auto again = core::raw_text_from_value(*one);
      check(again.has_value() && *again == text);
    }
  }
  // An object whose `news` list reads post by post is a feed; one post that does not read fails
  // the whole feed.
  check(site.has_value() == all_read);
}

// Written back, a Steam post's missing `image` becomes null: the one difference a round trip may
// show, as the launcher never writes a feed it fetched.
core::RawSteamPost written_back(core::RawSteamPost post) {
  if (!post.image)
    post.image.emplace(std::nullopt);
  return post;
}

void check_steam_round_trip(const core::RawSteamPost& post) {
  const auto again = core::raw_steam_post_from_value(json::to_value(post));
  check(again.has_value() && *again == written_back(post));
}

void read_steam(const json::Value& feed) {
  const auto steam = core::raw_steam_from_value(feed);
  if (steam) {
    const auto again = core::raw_steam_from_value(json::to_value(*steam));
    check(again.has_value() && again->news.size() == steam->news.size());
    for (std::size_t i = 0; i < steam->news.size(); ++i)
      check(again->news[i] == written_back(steam->news[i]));
  }
  const json::Array* posts = posts_of(feed);
  if (steam) {
    check(posts != nullptr && posts->size() == steam->news.size());
  }
  if (posts == nullptr)
    return;
  for (std::size_t i = 0; i < posts->size(); ++i) {
    const auto post = core::raw_steam_post_from_value((*posts)[i]);
    if (steam)
      check(post.has_value() && *post == steam->news[i]);
    if (post)
      check_steam_round_trip(*post);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto header = core::header_from_bytes(text)) {
    read_site(header->data);
    read_steam(header->data);
  }
  if (const auto bare = json::parse(text)) {
    read_site(*bare);
    read_steam(*bare);
  }
  return 0;
}
