/*
 * Runs a news turn: kept files fill the feeds that are still empty, then the round is either held
 * back or fetches both feeds, stores them and sees to their covers. The store is reached only in
 * short with_areas calls that end before the next await, so the feeds can be reset in between.
 * What a file read or a fetch brought is therefore stored only while the generation is still the
 * one noted at the start. take_kept_news_copies and news_feeds_round each take the news lock
 * themselves, so news_turn must not hold it when it calls them.
 */
#include "runtime/community/news_worker.h"

#include <array>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/community/news_covers.h"
#include "core/community/news_feed.h"
#include "core/json/log_form.h"
#include "core/snapshot/community_json.h"
#include "runtime/community/news_cover_fetch.h"
#include "runtime/community/news_marks.h"
#include "runtime/coordinator/documents/programs_and_documents.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/ops/data_dir_ops.h"
#include "runtime/ops/round_joins.h"

namespace kovra::runtime {

namespace {

constexpr std::array kSources = {core::NewsSource::Site, core::NewsSource::Steam};

KeptFeed& slot(NewsStore& store, core::NewsSource source) {
  return source == core::NewsSource::Site ? store.site : store.steam;
}

// The feed's file name, which also names it in log lines.
std::string_view feed_file_name(core::NewsSource source) {
  return source == core::NewsSource::Site ? "news.json" : "steam-news.json";
}

std::span<const core::FeedPost> posts_of(const KeptFeed& kept) {
  return kept.feed ? std::span<const core::FeedPost>(kept.feed->posts)
                   : std::span<const core::FeedPost>();
}

// The covers both feeds want, newest first.
std::vector<core::WantedCover> news_cover_wants(const NewsStore& store) {
  // The spans point into the store's posts, so callers stay inside with_areas while this runs.
  const std::array feeds = {posts_of(store.site), posts_of(store.steam)};
  return core::wanted_covers(feeds, core::kWantedCoversPerFeed);
}

std::vector<std::string> names_of(const std::vector<core::WantedCover>& wants) {
  std::vector<std::string> names;
  names.reserve(wants.size());
  for (const auto& want : wants) {
    names.push_back(want.name);
  }
  return names;
}

// What one fetch gave, before it meets the store: a problem, or posts with the fetched bytes to
// keep (none when the host had no such document).
struct FeedOutcome {
  std::optional<core::FeedProblem> problem;
  core::NewsFeed feed;
  std::optional<std::string> bytes;
};

// Logs and parses without touching the store, so none of that work happens inside with_areas. A
// failed fetch becomes Unreachable, a missing document an outcome with neither problem nor bytes,
// and a refused document carries the reader's own problem.
FeedOutcome outcome_of(const NewsPort& port, core::NewsSource source,
                       std::expected<OptionalDocument, std::string> fetched,
                       const std::string& key) {
  const auto name = feed_file_name(source);
  if (!fetched) {
    port.log_line(fmt::format("news: {} not read: {}", name, fetched.error()));
    return {core::FeedProblem::Unreachable, {}, std::nullopt};
  }
  if (!*fetched) {
    return {};
  }
  auto read = core::read_news_document(source, **fetched, key);
  if (!read) {
    port.log_line(fmt::format("news: {} rejected: {}", name, core::log_form(read.error())));
    return {read.error(), {}, std::nullopt};
  }
  if (const auto dropped = core::drop_posts_off_domain(read->posts, port.config().site_url);
      dropped > 0) {
    port.log_line(fmt::format("news: {} post(s) not on the site's domain, left out", dropped));
  }
  if (read->refused_images > 0) {
    port.log_line(
        fmt::format("news: {}: {} covers not on Steam's image host", name, read->refused_images));
  }
  // The bytes are the document as fetched, still holding the posts dropped above. That is why
  // take_kept_news_copies drops them again after reading the file.
  return {std::nullopt, std::move(*read), std::move(**fetched)};
}

// The feed after one outcome (the caller holds the state lock and checked the generation).
// Whether the outcome was taken; `marks_changed` tells whether the read marks moved with it.
bool apply_outcome(NewsStore& store, core::NewsSource source, FeedOutcome& outcome,
                   bool& marks_changed) {
  auto& kept = slot(store, source);
  // A problem never removes posts: a kept feed stays and is marked outdated, while a feed without
  // a copy has nothing to call outdated.
  if (outcome.problem) {
    kept.status.outdated = kept.feed.has_value();
    kept.status.problem = outcome.problem;
    return false;
  }
  kept.status.problem.reset();
  // An equal date is enough to replace the kept copy: with 100 kept, a document of 100 is taken
  // and one of 99 is not. A missing document is taken, as an empty feed, only when no kept posts
  // would be lost by it.
  const bool take = outcome.bytes
                        ? !kept.feed || kept.feed->published_at <= outcome.feed.published_at
                        : !kept.feed || kept.feed->posts.empty();
  if (!take) {
    // A 404 leaves the last copy shown as outdated; an older document than the kept copy does not.
    kept.status.outdated = !outcome.bytes;
    return false;
  }
  kept.status.outdated = false;
  // The sync reads the new posts, so it has to come before the next line moves them into the
  // store.
  marks_changed = core::sync_read_marks(store.read_marks, source, outcome.feed.posts);
  kept.feed = std::move(outcome.feed);
  return true;
}

// Noted in one with_areas call, so that the key and the generation belong to the same moment.
struct RoundStart {
  std::optional<std::string> key;
  std::uint64_t generation = 0;
};

}  // namespace

asio::awaitable<void> load_news_feed(NewsPort port, core::NewsSource source,
                                     std::expected<OptionalDocument, std::string> fetched,
                                     std::string showcase_key, std::uint64_t generation) {
  auto outcome = outcome_of(port, source, std::move(fetched), showcase_key);
  bool marks_changed = false;
  const bool taken = port.with_areas([&](NewsAreas& a) {
    // The generation is compared first: for a stale result apply_outcome does not run, and neither
    // the feed, its status nor the read marks change.
    return a.news.generation == generation && apply_outcome(a.news, source, outcome, marks_changed);
  });
  if (taken) {
    // apply_outcome moved only the posts out, so the bytes are still whole here. They are none
    // when a missing document was taken as an empty feed.
    auto writing = retry_write_news_cache(port.env(), port.platform(), source, outcome.bytes);
    const OpResult<Done> written = co_await std::move(writing);
    if (written && !*written) {
      port.log_line(fmt::format("news: {} not kept: {}", feed_file_name(source), written->error()));
    }
  }
  // Saved apart from the feed's file, so a failed cache write does not hold back the marks.
  if (marks_changed) {
    co_await save_read_marks(port);
  }
}

asio::awaitable<void> take_kept_news_copies(NewsPort port) {
  auto locking = port.lock_news();
  auto guard = co_await std::move(locking);
  // The guard lives until the function returns, so no round can store a feed between the check for
  // an absent one and the write below.
  if (!guard) {
    co_return;
  }
  const auto noted = port.with_areas([](const NewsAreas& a) {
    return RoundStart{a.server_list.catalog_showcase_key, a.news.generation};
  });
  if (!noted.key) {
    co_return;
  }
  bool taken = false;
  bool marks_changed = false;
  for (const auto source : kSources) {
    const bool absent =
        port.with_areas([&](const NewsAreas& a) { return !slot(a.news, source).feed.has_value(); });
    if (!absent) {
      continue;
    }
    auto reading = retry_read_news_cache(port.env(), port.platform(), source);
    const auto read = co_await std::move(reading);
    if (!read || !*read) {
      continue;
    }
    auto feed = core::read_news_document(source, **read, *noted.key);
    if (!feed) {
      continue;
    }
    (void)core::drop_posts_off_domain(feed->posts, port.config().site_url);
    port.with_areas([&](NewsAreas& a) {
      // The file was read across an await; after a reset in that time the copy belongs to feeds
      // that are gone.
      if (a.news.generation != noted.generation) {
        return;
      }
      auto& kept = slot(a.news, source);
      // The sync stands left of `||` so that it still runs for the second feed when the first has
      // already changed the marks.
      marks_changed =
          core::sync_read_marks(a.news.read_marks, source, feed->posts) || marks_changed;
      kept.feed = std::move(*feed);
      // A copy from disk counts as outdated until a fetch brings a readable document; in
      // apply_outcome even one older than this copy clears the flag.
      kept.status.outdated = true;
      taken = true;
    });
  }
  if (taken) {
    const auto names = port.with_areas([&](const NewsAreas& a) {
      // After a reset the list is empty, which skips the disk lookup but not the publish below.
      return a.news.generation == noted.generation ? names_of(news_cover_wants(a.news))
                                                   : std::vector<std::string>{};
    });
    if (!names.empty()) {
      auto looking = retry_filter_cached_covers(port.env(), port.platform(), names);
      const auto found = co_await std::move(looking);
      if (found) {
        port.with_areas([&](NewsAreas& a) {
          if (a.news.generation == noted.generation) {
            a.news.cached_covers.insert(found->begin(), found->end());
          }
        });
      }
    }
    // Published once, after the lookup, so that the posts and the covers already on disk show
    // together.
    port.publish();
  }
  if (marks_changed) {
    co_await save_read_marks(port);
  }
}

bool hold_back_news_round(const NewsPort& port) {
  return port.with_areas([](NewsAreas& a) {
    // The check and the flag share one with_areas call, so the game's state cannot change between
    // them and leave a held round without its flag.
    if (!resting(a.game)) {
      return false;
    }
    a.news_round_held = true;
    return true;
  });
}

asio::awaitable<void> news_feeds_round(NewsPort port) {
  auto locking = port.lock_news();
  auto guard = co_await std::move(locking);
  if (!guard) {
    co_return;
  }
  const auto now = port.clock().now();
  const auto start = port.with_areas([&](NewsAreas& a) {
    // This is the time the round began, and it is set whether or not the fetches then succeed.
    a.news_loaded_at = now;
    a.news_loading = true;
    a.news_round_held = false;
    return RoundStart{a.server_list.catalog_showcase_key, a.news.generation};
  });
  port.publish();
  const auto& base = port.config().data_base_url;
  if (!start.key || !base) {
    port.with_areas([](NewsAreas& a) {
      for (const auto source : kSources) {
        auto& kept = slot(a.news, source);
        // A missing data address is shown as NoKey too, and kept posts stay visible as outdated.
        kept.status.problem = core::FeedProblem::NoKey;
        kept.status.outdated = kept.feed.has_value();
      }
    });
  } else {
    const std::string site_address = *base + "news.json";
    const std::string steam_address = *base + "steam-news.json";
    auto site = port.fetch_document(site_address, kNewsFeedBodyLimit);
    auto steam = port.fetch_document(steam_address, kNewsFeedBodyLimit);
    auto both = fetch_news_pair(std::move(site), std::move(steam));
    auto fetched = co_await std::move(both);
    co_await load_news_feed(port, core::NewsSource::Site, std::move(fetched.first), *start.key,
                            start.generation);
    co_await load_news_feed(port, core::NewsSource::Steam, std::move(fetched.second), *start.key,
                            start.generation);

    struct CoverStart {
      std::vector<core::WantedCover> wants;
      bool prune_allowed = false;
      std::set<std::string> cached;
      std::uint64_t generation = 0;
    };
    auto covers = port.with_areas([](const NewsAreas& a) {
      const auto settled = [](const KeptFeed& kept) {
        // A feed with a copy, even an empty one, tells which covers it wants. If the site is
        // unreachable and has no copy, its wants are unknown, so the prune is off for both feeds,
        // whatever Steam's feed holds.
        return kept.feed.has_value() || !kept.status.problem.has_value();
      };
      return CoverStart{news_cover_wants(a.news), settled(a.news.site) && settled(a.news.steam),
                        a.news.cached_covers, a.news.generation};
    });
    // Feeds reset since the round began are not this round's to judge: pruning by their (absent)
    // wants would delete every cover the next kept copies still show.
    if (covers.generation != start.generation) {
      covers.prune_allowed = false;
      covers.wants.clear();
    }
    // Copied before the wants move into the cover step, because the prune after it needs the
    // names.
    auto names = names_of(covers.wants);
    auto stepping =
        run_cover_step(port, std::move(covers.wants), std::move(covers.cached), covers.generation);
    const bool held = co_await std::move(stepping);
    // Both are needed: the first says that the wants were complete, the second that the feeds were
    // not reset while covers were being fetched.
    if (covers.prune_allowed && held) {
      auto pruning = retry_prune_news_covers(port.env(), port.platform(), std::move(names));
      const auto pruned = co_await std::move(pruning);
      (void)pruned;  // a failed prune leaves the files for the next round
    }
  }
  // Both branches meet here, so the loading flag set at the start is also cleared when nothing was
  // fetched.
  port.with_areas([](NewsAreas& a) { a.news_loading = false; });
  port.publish();
}

asio::awaitable<void> news_turn(NewsPort port) {
  co_await take_kept_news_copies(port);
  // Checked after the kept copies, so a held-back turn still shows the posts from disk.
  if (hold_back_news_round(port)) {
    co_return;
  }
  co_await news_feeds_round(std::move(port));
}

}  // namespace kovra::runtime
