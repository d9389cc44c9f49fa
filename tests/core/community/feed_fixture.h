/*
 * Turns editable post structs into the bytes of a complete feed. Posts write themselves as JSON,
 * are joined into a news list, and the list is set into a header that is then signed. The defaults
 * form a valid version 2 feed, so a test changes just the part it is about.
 */
#pragma once

// Signed news feeds for tests: posts written as JSON text, wrapped in a header and an envelope
// signed by a key made for the test program.

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/json/writer.h"
#include "tests/core/crypto/test_signer.h"

namespace kovra::core::testing {

// Made on the first call and kept until the program ends. The function is inline, so test files
// that include this header share the one signer, and feed_key() matches their feeds.
inline const TestSigner& feed_signer() {
  static const TestSigner signer;
  return signer;
}

inline const std::string& feed_key() {
  static const std::string key = feed_signer().key_text();
  return key;
}

// Returns the text escaped and with its quotes, which is why the format strings below put none
// around it.
inline std::string json_text(std::string_view text) {
  std::string out;
  json::append_json_string(out, text);
  return out;
}

// The field order matters: tests fill this struct by position as link, title, summary,
// untranslated.
struct SiteText {
  std::string url = "https://kovra.example/news/1";
  std::string title = "Title";
  std::string summary = "Summary";
  bool untranslated = false;

  [[nodiscard]] std::string json() const {
    return fmt::format(R"({{"title":{},"summary":{},"url":{},"untranslated":{}}})",
                       json_text(title), json_text(summary), json_text(url), untranslated);
  }
};

// The cover stays raw JSON so that a test can write null or leave the key out. The texts are a
// list, not a map, and tests rely on the first entry being English.
struct SitePost {
  std::string id = "news-1";
  std::string date = "2024-05-01T10:00:00Z";
  std::string cover = R"("https://kovra.example/covers/1.png")";  // JSON text; empty: no key
  std::vector<std::pair<std::string, SiteText>> texts = {{"en", SiteText{}}};

  [[nodiscard]] std::string json() const {
    std::string t;
    // A comma goes before each entry but the first.
    for (const auto& [tag, text] : texts)
      t += (t.empty() ? "" : ",") + json_text(tag) + ":" + text.json();
    return fmt::format(R"({{"id":{},"date":{},{}"texts":{{{}}}}})", json_text(id), json_text(date),
                       cover.empty() ? "" : R"("cover":)" + cover + ",", t);
  }
};

// The image is the last key and so brings its own leading comma, where a site post's cover brings
// a trailing one.
struct SteamPost {
  std::string id = "5127364823";
  std::string title = "Update 1.25";
  std::string date = "2024-05-01T10:00:00Z";
  std::string url = "https://store.steampowered.com/news/app/221100/view/5127364823";
  std::string image = R"("https://clan.akamai.steamstatic.com/images/1.png")";  // JSON; empty: none

  [[nodiscard]] std::string json() const {
    return fmt::format(R"({{"id":{},"title":{},"date":{},"url":{}{}}})", json_text(id),
                       json_text(title), json_text(date), json_text(url),
                       image.empty() ? "" : R"(,"image":)" + image);
  }
};

// The feed document around `data` (a JSON text).
// The publication time of every test feed unless one is given.
inline constexpr std::string_view kFeedPublishedText = "2024-05-01T12:00:00Z";

// The data is raw JSON and may be of the wrong shape on purpose. If the default publication text
// changes, kFeedPublished must change with it.
inline std::string feed_document(std::string_view schema, int version, std::string_view data,
                                 std::string_view published = kFeedPublishedText) {
  return make_envelope(
      feed_signer(),
      fmt::format(
          R"({{"schema":"{}","version":{},"observedAt":"2024-05-01T11:00:00Z","publishedAt":"{}","data":{}}})",
          schema, version, published, data));
}

// Works for either post type through json(); no posts give {"news":[]}.
template <class Post>
std::string posts_data(const std::vector<Post>& posts) {
  std::string list;
  for (const Post& post : posts)
    list += (list.empty() ? "" : ",") + post.json();
  return R"({"news":[)" + list + "]}";
}

// For version 1, clear the cover of each post or set it to null, as the default cover belongs to
// version 2.
inline std::string site_feed(const std::vector<SitePost>& posts, int version = 2,
                             std::string_view published = kFeedPublishedText) {
  return feed_document("news", version, posts_data(posts), published);
}

inline std::string steam_feed(const std::vector<SteamPost>& posts, int version = 2,
                              std::string_view published = kFeedPublishedText) {
  return feed_document("steam-news", version, posts_data(posts), published);
}

// 2024-05-01T12:00:00Z, the publication time of every test feed.
inline constexpr std::uint64_t kFeedPublished = 1714564800;
// 2024-05-01T10:00:00Z, the default post date.
inline constexpr std::uint64_t kPostDate = 1714557600;

}  // namespace kovra::core::testing
