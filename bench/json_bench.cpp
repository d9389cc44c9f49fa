// Reading and writing a document the size of the largest fetched feed (6 MiB of small records).
// Run by hand: build/bench/json_bench. Reports bytes per second for each road and for writing.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"

namespace {

namespace json = kovra::core::json;

// Strings, a number, an optional, an array and a flag, so that one record takes the reader through
// different kinds of fields.
struct Post {
  std::string id;
  std::string title;
  std::string body;
  std::uint64_t published = 0;
  std::optional<std::string> cover;
  std::vector<std::string> tags;
  bool pinned = false;
};

// The description is built on the first call and kept for the run, so the returned reference stays
// valid and later calls pay nothing for it.
const auto& describe(json::Tag<Post>) {
  static const auto d = json::record<Post>(
      "Post", json::required("id", &Post::id), json::required("title", &Post::title),
      json::required("body", &Post::body), json::required("published", &Post::published),
      json::optional("cover", &Post::cover),
      json::with_default("tags", &Post::tags, std::vector<std::string>{}),
      json::with_default("pinned", &Post::pinned, false));
  return d;
}

struct Feed {
  std::uint32_t version = 0;
  std::vector<Post> posts;
};

const auto& describe(json::Tag<Feed>) {
  static const auto d = json::record<Feed>("Feed", json::required("version", &Feed::version),
                                           json::required("posts", &Feed::posts));
  return d;
}

// Built on the first call; the benchmarks call it ahead of their timed loops, so making the text
// is not measured.
const std::string& document() {
  static const std::string text = [] {
    Feed feed{2, {}};
    std::size_t size = 0;
    // The size is an estimate of 260 bytes a post, not a measurement: 6 MiB is 6,291,456 bytes, so
    // the loop ends after 24,198 posts.
    for (std::uint64_t i = 0; size < 6u << 20; ++i) {
      // Quotes, a line break and multi-byte UTF-8 keep the strings from being plain ASCII to copy.
      // One post in three has a cover, one in ten is pinned.
      Post p{"post-" + std::to_string(i),
             "Server restart \"" + std::to_string(i % 97) +
                 "\" \xd0\xbd\xd0\xbe\xd0\xb2\xd0\xbe\xd1\x81\xd1\x82\xd0\xb8",
             "Line one\nLine two with some longer text about the wipe and the new map rotation.",
             1'700'000'000 + i,
             i % 3 == 0 ? std::optional<std::string>("https://cdn.example.invalid/covers/" +
                                                     std::to_string(i) + ".jpg")
                        : std::nullopt,
             {"news", "server"},
             i % 10 == 0};
      size += 260;
      feed.posts.push_back(std::move(p));
    }
    std::string out = json::to_compact(feed);
    // Undeclared keys are part of real feeds: give every record one to pass over.
    std::string with_extra;
    with_extra.reserve(out.size() * 11 / 10);
    for (std::size_t i = 0; i < out.size(); ++i) {
      with_extra += out[i];
      // The brace at i is already copied, so the extra key lands right behind it: {"id":"post-0"
      // becomes {"extra":{"a":[1,2,3]},"id":"post-0". This needs "id" to be the first key written,
      // with no spaces; quotes inside strings are escaped and cannot match.
      if (out.compare(i, 6, "{\"id\":") == 0)
        with_extra += "\"extra\":{\"a\":[1,2,3]},";
    }
    return with_extra;
  }();
  return text;
}

void BM_FirstRoad(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    auto feed = json::from_text<Feed>(text);
    benchmark::DoNotOptimize(feed);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_SecondRoad(benchmark::State& state) {
  const std::string& text = document();
  for (auto _ : state) {
    // Parsing into a general value, converting it and releasing that temporary all fall within the
    // timed iteration.
    auto feed = json::from_value<Feed>(*json::parse(text));
    benchmark::DoNotOptimize(feed);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// The feed is read once, outside the timing. The extra keys have no member to live in and are not
// written back, so the bytes are counted from the output and not taken from the document's size.
void BM_WriteCompact(benchmark::State& state) {
  const Feed feed = *json::from_text<Feed>(document());
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = json::to_compact(feed);
    bytes += out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

BENCHMARK(BM_FirstRoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecondRoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCompact)->Unit(benchmark::kMillisecond);

}  // namespace
