/*
 * Brings the covers of one news generation into the local cache and keeps the state's set of
 * cached names in step. run_cover_step sorts the wanted covers into present and missing ones, then
 * downloads the missing in batches through fetch_one and fetch_cover. Each write to the state
 * compares the generation in the same locked section, so a step for older news can't overwrite
 * newer news.
 */
#include "runtime/community/news_cover_fetch.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "runtime/async/spawn.h"
#include "runtime/async/waits.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/ops/data_dir_ops.h"

namespace kovra::runtime {

namespace {

// One cover task of a batch: its name, nothing for a task that failed (a fault is logged). It
// returns what it found rather than writing into its caller, which it might outlive.
asio::awaitable<std::optional<std::string>> fetch_one(core::WantedCover want, NewsPort port) {
  // Taken before the try block because the name and the port are moved into the fetch, while the
  // handler still needs both.
  const auto log = port.fault_log();
  const std::string task = fmt::format("news: cover {}", want.name);
  try {
    auto fetching = fetch_cover(std::move(want.url), std::move(want.name), std::move(port));
    std::optional<std::string> name = co_await std::move(fetching);
    co_return name;
  } catch (const std::exception&) {
    async::log_fault(log, task, std::current_exception());
  }
  co_return std::nullopt;
}

// The answer may be outdated once the section ends; it saves needless downloads, and the writes
// compare again for themselves.
bool same_generation(const NewsPort& port, std::uint64_t generation) {
  return port.with_areas([&](const NewsAreas& a) { return a.news.generation == generation; });
}

}  // namespace

// Returns the name only once the image is written. Refusal, a failed or empty fetch, a wrong type
// and a failed write each log a line and return none.
asio::awaitable<std::optional<std::string>> fetch_cover(std::string link, std::string name,
                                                        NewsPort port) {
  const auto route = core::cover_fetch_route(link, port.config().cover_origins_admitted);
  if (route == core::CoverFetchRoute::Refused) {
    port.log_line(fmt::format("news: cover {} not downloaded: address refused", name));
    co_return std::nullopt;
  }
  auto fetching =
      port.fetch_document(link, kCoverFetchLimit, route == core::CoverFetchRoute::PublicOnly);
  auto fetched = co_await std::move(fetching);
  if (!fetched) {
    port.log_line(fmt::format("news: cover {} not downloaded: {}", name, fetched.error()));
    co_return std::nullopt;
  }
  if (!*fetched) {
    port.log_line(fmt::format("news: cover {} not found", name));
    co_return std::nullopt;
  }
  // Judged by the downloaded bytes, before anything is written, and not by the link or the name.
  if (!core::image_mime_type(**fetched)) {
    port.log_line(fmt::format("news: cover {} is not an image", name));
    co_return std::nullopt;
  }
  auto writing = retry_write_news_cover(port.env(), port.platform(), name, std::move(**fetched));
  const OpResult<Done> written = co_await std::move(writing);
  if (written && *written) {
    co_return name;
  }
  // The write's own text may hold the data folder's path; the name says enough.
  port.log_line(fmt::format("news: cover {} not kept", name));
  co_return std::nullopt;
}

// Whether the generation was still current at the end; false tells the caller that the result was
// not kept.
asio::awaitable<bool> run_cover_step(NewsPort port, std::vector<core::WantedCover> wants,
                                     std::set<std::string> cached, std::uint64_t generation) {
  std::vector<std::string> to_look;
  for (const auto& want : wants) {
    if (!cached.contains(want.name)) {
      to_look.push_back(want.name);
    }
  }
  std::set<std::string> found;
  if (!to_look.empty()) {
    auto looking = retry_filter_cached_covers_2(port.env(), port.platform(), std::move(to_look));
    auto looked = co_await std::move(looking);
    // A failed lookup leaves the set empty, so those covers count as missing and are downloaded.
    if (looked) {
      found = std::move(*looked);
    }
  }
  std::set<std::string> present;
  std::vector<core::WantedCover> missing;
  // With a cached, b found on disk and a, b, c wanted, present becomes a, b and missing becomes c.
  // Cached names no longer wanted drop out.
  for (auto& want : wants) {
    if (cached.contains(want.name) || found.contains(want.name)) {
      present.insert(want.name);
    } else {
      missing.push_back(std::move(want));
    }
  }
  // Covers already on disk are shown before the slower downloads begin.
  if (!found.empty()) {
    port.with_areas([&](NewsAreas& a) {
      if (a.news.generation == generation) {
        a.news.cached_covers = present;
      }
    });
    port.publish();
  }

  bool any_added = false;
  // The last batch may be smaller: with a batch size of 4, ten covers would go as 4, 4 and 2.
  for (std::size_t first = 0; first < missing.size(); first += kCoverBatch) {
    if (!same_generation(port, generation)) {
      co_return false;
    }
    const std::size_t count = std::min(kCoverBatch, missing.size() - first);
    std::vector<asio::awaitable<std::optional<std::string>>> batch;
    batch.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      batch.push_back(fetch_one(std::move(missing[first + i]), port));
    }
    auto fetching = async::join_each(std::move(batch));
    std::vector<std::optional<std::string>> results = co_await std::move(fetching);
    bool added = false;
    for (auto& name : results) {
      if (name) {
        // The insertion stands left of the "or" so that it runs for each name, even when an
        // earlier one was already new.
        added = present.insert(std::move(*name)).second || added;
      }
    }
    if (added) {
      any_added = true;
      const bool held = port.with_areas([&](NewsAreas& a) {
        if (a.news.generation != generation) {
          return false;
        }
        a.news.cached_covers = present;
        return true;
      });
      if (!held) {
        co_return false;
      }
      port.publish();
    }
  }

  struct Ending {
    bool held = false;
    bool changed = false;
  };
  const auto ending = port.with_areas([&](NewsAreas& a) {
    if (a.news.generation != generation) {
      return Ending{};
    }
    // Compared before the set is moved away. A difference can remain without downloads, when names
    // that are no longer wanted drop out.
    const bool changed = a.news.cached_covers != present;
    a.news.cached_covers = std::move(present);
    return Ending{true, changed};
  });
  if (ending.changed && !any_added) {
    port.publish();
  }
  co_return ending.held;
}

}  // namespace kovra::runtime
