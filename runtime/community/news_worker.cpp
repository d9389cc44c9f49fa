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
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/coordinator_state.h"
#include "runtime/coordinator/programs_and_documents.h"
#include "runtime/coordinator/round_joins.h"
#include "runtime/coordinator/snapshot_publishing.h"
#include "runtime/ops/data_dir_ops.h"

namespace kovra::runtime {

namespace {

constexpr std::array kSources = {core::NewsSource::Site, core::NewsSource::Steam};

KeptFeed& slot(NewsStore& store, core::NewsSource source) {
  return source == core::NewsSource::Site ? store.site : store.steam;
}
const KeptFeed& slot(const NewsStore& store, core::NewsSource source) {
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

FeedOutcome outcome_of(Coordinator& c, core::NewsSource source,
                       std::expected<OptionalDocument, std::string> fetched,
                       const std::string& key) {
  const auto name = feed_file_name(source);
  if (!fetched) {
    c.log_line(fmt::format("news: {} not read: {}", name, fetched.error()));
    return {core::FeedProblem::Unreachable, {}, std::nullopt};
  }
  if (!*fetched) {
    return {};
  }
  auto read = core::read_news_document(source, **fetched, key);
  if (!read) {
    c.log_line(fmt::format("news: {} rejected: {}", name, core::log_form(read.error())));
    return {read.error(), {}, std::nullopt};
  }
  if (const auto dropped = core::drop_posts_off_domain(read->posts, c.config.site_url);
      dropped > 0) {
    c.log_line(fmt::format("news: {} post(s) not on the site's domain, left out", dropped));
  }
  if (read->refused_images > 0) {
    c.log_line(
        fmt::format("news: {}: {} covers not on Steam's image host", name, read->refused_images));
  }
  return {std::nullopt, std::move(*read), std::move(**fetched)};
}

// The feed after one outcome (the caller holds the state lock and checked the generation).
// Whether the outcome was taken; `marks_changed` tells whether the read marks moved with it.
bool apply_outcome(NewsStore& store, core::NewsSource source, FeedOutcome& outcome,
                   bool& marks_changed) {
  auto& kept = slot(store, source);
  if (outcome.problem) {
    kept.status.outdated = kept.feed.has_value();
    kept.status.problem = outcome.problem;
    return false;
  }
  kept.status.problem.reset();
  const bool take = outcome.bytes
                        ? !kept.feed || kept.feed->published_at <= outcome.feed.published_at
                        : !kept.feed || kept.feed->posts.empty();
  if (!take) {
    // A 404 leaves the last copy shown as outdated; an older document than the kept copy does not.
    kept.status.outdated = !outcome.bytes;
    return false;
  }
  kept.status.outdated = false;
  marks_changed = core::sync_read_marks(store.read_marks, source, outcome.feed.posts);
  kept.feed = std::move(outcome.feed);
  return true;
}

struct RoundStart {
  std::optional<std::string> key;
  std::uint64_t generation = 0;
};

}  // namespace

asio::awaitable<void> load_news_feed(std::shared_ptr<Coordinator> coordinator,
                                     core::NewsSource source,
                                     std::expected<OptionalDocument, std::string> fetched,
                                     std::string showcase_key, std::uint64_t generation) {
  auto outcome = outcome_of(*coordinator, source, std::move(fetched), showcase_key);
  bool marks_changed = false;
  const bool taken = coordinator->with_state([&](CoordinatorState& state) {
    return state.community.news.generation == generation &&
           apply_outcome(state.community.news, source, outcome, marks_changed);
  });
  if (taken) {
    auto writing =
        retry_write_news_cache(coordinator->env, coordinator->platform, source, outcome.bytes);
    const OpResult<Done> written = co_await std::move(writing);
    if (written && !*written) {
      coordinator->log_line(
          fmt::format("news: {} not kept: {}", feed_file_name(source), written->error()));
    }
  }
  if (marks_changed) {
    co_await save_read_marks(coordinator);
  }
}

asio::awaitable<void> take_kept_news_copies(std::shared_ptr<Coordinator> coordinator) {
  auto locking = coordinator->news_lock.lock();
  auto guard = co_await std::move(locking);
  if (!guard) {
    co_return;
  }
  const auto noted = coordinator->with_state([](const CoordinatorState& state) {
    return RoundStart{state.server_list.catalog_showcase_key, state.community.news.generation};
  });
  if (!noted.key) {
    co_return;
  }
  bool taken = false;
  bool marks_changed = false;
  for (const auto source : kSources) {
    const bool absent = coordinator->with_state([&](const CoordinatorState& state) {
      return !slot(state.community.news, source).feed.has_value();
    });
    if (!absent) {
      continue;
    }
    auto reading = retry_read_news_cache(coordinator->env, coordinator->platform, source);
    const auto read = co_await std::move(reading);
    if (!read || !*read || !**read) {
      continue;
    }
    auto feed = core::read_news_document(source, ***read, *noted.key);
    if (!feed) {
      continue;
    }
    (void)core::drop_posts_off_domain(feed->posts, coordinator->config.site_url);
    coordinator->with_state([&](CoordinatorState& state) {
      if (state.community.news.generation != noted.generation) {
        return;
      }
      auto& kept = slot(state.community.news, source);
      marks_changed = core::sync_read_marks(state.community.news.read_marks, source, feed->posts) ||
                      marks_changed;
      kept.feed = std::move(*feed);
      kept.status.outdated = true;
      taken = true;
    });
  }
  if (taken) {
    const auto names = coordinator->with_state([&](const CoordinatorState& state) {
      return state.community.news.generation == noted.generation
                 ? names_of(news_cover_wants(state.community.news))
                 : std::vector<std::string>{};
    });
    if (!names.empty()) {
      auto looking = retry_filter_cached_covers(coordinator->env, coordinator->platform, names);
      const auto found = co_await std::move(looking);
      if (found) {
        coordinator->with_state([&](CoordinatorState& state) {
          if (state.community.news.generation == noted.generation) {
            state.community.news.cached_covers.insert(found->begin(), found->end());
          }
        });
      }
    }
    publish_snapshot(*coordinator);
  }
  if (marks_changed) {
    co_await save_read_marks(coordinator);
  }
}

bool hold_back_news_round(Coordinator& coordinator) {
  return coordinator.with_state([](CoordinatorState& state) {
    if (!resting(state)) {
      return false;
    }
    state.community.news_round_held = true;
    return true;
  });
}

asio::awaitable<void> news_feeds_round(std::shared_ptr<Coordinator> coordinator) {
  auto locking = coordinator->news_lock.lock();
  auto guard = co_await std::move(locking);
  if (!guard) {
    co_return;
  }
  const auto now = coordinator->clock().now();
  const auto start = coordinator->with_state([&](CoordinatorState& state) {
    state.community.news_loaded_at = now;
    state.community.news_loading = true;
    state.community.news_round_held = false;
    return RoundStart{state.server_list.catalog_showcase_key, state.community.news.generation};
  });
  publish_snapshot(*coordinator);
  const auto& base = coordinator->config.data_base_url;
  if (!start.key || !base) {
    coordinator->with_state([](CoordinatorState& state) {
      for (const auto source : kSources) {
        auto& kept = slot(state.community.news, source);
        kept.status.problem = core::FeedProblem::NoKey;
        kept.status.outdated = kept.feed.has_value();
      }
    });
  } else {
    const std::string site_address = *base + "news.json";
    const std::string steam_address = *base + "steam-news.json";
    auto site = fetch_document(*coordinator, site_address, kNewsFeedBodyLimit);
    auto steam = fetch_document(*coordinator, steam_address, kNewsFeedBodyLimit);
    auto both = fetch_news_pair(std::move(site), std::move(steam));
    auto fetched = co_await std::move(both);
    co_await load_news_feed(coordinator, core::NewsSource::Site, std::move(fetched.first),
                            *start.key, start.generation);
    co_await load_news_feed(coordinator, core::NewsSource::Steam, std::move(fetched.second),
                            *start.key, start.generation);

    struct CoverStart {
      std::vector<core::WantedCover> wants;
      bool prune_allowed = false;
      std::set<std::string> cached;
      std::uint64_t generation = 0;
    };
    auto covers = coordinator->with_state([](const CoordinatorState& state) {
      const auto settled = [](const KeptFeed& kept) {
        return kept.feed.has_value() || !kept.status.problem.has_value();
      };
      return CoverStart{news_cover_wants(state.community.news),
                        settled(state.community.news.site) && settled(state.community.news.steam),
                        state.community.news.cached_covers, state.community.news.generation};
    });
    // Feeds reset since the round began are not this round's to judge: pruning by their (absent)
    // wants would delete every cover the next kept copies still show.
    if (covers.generation != start.generation) {
      covers.prune_allowed = false;
      covers.wants.clear();
    }
    auto names = names_of(covers.wants);
    auto stepping = run_cover_step(coordinator, std::move(covers.wants), std::move(covers.cached),
                                   covers.generation);
    const bool held = co_await std::move(stepping);
    if (covers.prune_allowed && held) {
      auto pruning =
          retry_prune_news_covers(coordinator->env, coordinator->platform, std::move(names));
      const auto pruned = co_await std::move(pruning);
      (void)pruned;  // a failed prune leaves the files for the next round
    }
  }
  coordinator->with_state([](CoordinatorState& state) { state.community.news_loading = false; });
  publish_snapshot(*coordinator);
}

asio::awaitable<void> news_turn(std::shared_ptr<Coordinator> coordinator) {
  co_await take_kept_news_copies(coordinator);
  if (hold_back_news_round(*coordinator)) {
    co_return;
  }
  co_await news_feeds_round(std::move(coordinator));
}

}  // namespace kovra::runtime
