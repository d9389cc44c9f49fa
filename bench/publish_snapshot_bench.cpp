// publish_snapshot on a full state: 64 servers with live answers, 256 mods in the readiness record
// and the download, both news feeds full (100 posts each, six languages for the site's), a
// checkup, weather, queue, played time and staff. It runs after every change of the state, so it
// should stay well under 50 µs. Run by hand: build/bench/publish_snapshot_bench.
//
//   BM_PublishUnchanged  build + a full comparison that finds nothing new (the common case)
//   BM_PublishChanged    build + comparison + send, one key changed each time
//   BM_PublishNewsChanged  the same when a read mark changes, so the news list is rebuilt

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/community/news_covers.h"
#include "core/records/settings.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/publishing/snapshot_publishing.h"
#include "runtime/coordinator/selection/instance_documents.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/instance_docs_state.h"
#include "runtime/coordinator/state/mods_state.h"
#include "runtime/coordinator/state/network_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/support/coordinator_fixture.h"

namespace {

using namespace kovra;
using runtime::CoordinatorState;

// The fixture's start time. Post dates are counted back from it and the other records carry it
// unchanged, so the state holds no date later than the fixture's start.
constexpr std::uint64_t kNow = test::CoordinatorFixture::kStartUnix;

std::string numbered(std::string_view prefix, std::size_t i) {
  return std::string(prefix) + std::to_string(i);
}

// Post i is dated i hours before kNow, so a feed filled in index order runs from newest to oldest.
// Each language gets its own entry in the texts with the same wording, which gives a site post six
// texts where a Steam post has one.
core::FeedPost site_post(std::size_t i) {
  core::FeedPost post;
  post.id = numbered("post-", i);
  post.source = core::NewsSource::Site;
  post.date = kNow - i * 3600;
  post.cover = "https://kovra.test/covers/" + post.id + ".jpg";
  for (const auto* language : {"en", "ru", "uk", "pl", "cs", "de"}) {
    core::PostText text;
    text.title = "Wipe and a new map rotation, part " + std::to_string(i);
    text.summary =
        "The servers restart on Friday with a fresh map, new traders and a changed loot table "
        "for the northern airfield; read on for the details of the rotation.";
    text.url = "https://kovra.test/news/" + post.id;
    post.texts[language] = std::move(text);
  }
  return post;
}

core::FeedPost steam_post(std::size_t i) {
  core::FeedPost post;
  post.id = std::to_string(5'000'000'000 + i);
  post.source = core::NewsSource::Steam;
  // The extra 1800 seconds put each Steam post half an hour before the site post of the same
  // index. Steam post 0 falls between site post 0 (kNow) and site post 1 (kNow - 3600), so the two
  // feeds alternate when ordered by date.
  post.date = kNow - i * 3600 - 1800;
  post.cover = "https://clan.akamai.steamstatic.com/images/" + post.id + ".png";
  core::PostText text;
  text.title = "DayZ update 1.28 stable, hotfix " + std::to_string(i);
  text.url = "https://store.steampowered.com/news/app/221100/view/" + post.id;
  post.texts["en"] = std::move(text);
  return post;
}

// Fills the state in a single with_state call and publishes once after that call has returned. The
// measured loops therefore start with the full state already published, and their first publish
// does not carry the cost of the filling.
void fill_full_state(runtime::Coordinator& coordinator) {
  coordinator.with_state([&](CoordinatorState& s) {
    for (std::size_t i = 0; i < 64; ++i) {
      core::Server server;
      server.id = numbered("eu-", i);
      server.name = "KOVRA Chernarus " + std::to_string(i);
      // The last number runs from 1 to 64, so each server has its own host, in a block reserved
      // for documentation.
      server.host = "198.51.100." + std::to_string(i + 1);
      server.port = 2302;
      server.passport_key = "passport-key";
      server.showcase_key = "showcase-key";
      server_list_area(s).servers.push_back(server);
      core::A2sInfo info;
      info.name = server.name;
      info.map = "chernarusplus";
      info.players = 42;
      info.max_players = 60;
      info.version = "1.28.160000";
      info.world_time = core::WorldTime{.minute = 600, .day_speed_x10 = 40, .night_speed_x10 = 60};
      // Keyed by the id just given to the server in the list, so each of the 64 servers has a live
      // answer.
      server_list_area(s).live_servers[server.id] = info;
    }
    // The first server of the list (i = 0) is the chosen one. The readiness record, the mods, the
    // checkup, the played time and the staff entry below carry the same id, so they all concern
    // one server; change them together.
    settings_area(s).server_id = "eu-0";

    // The record has to exist before the lines below write through it.
    evaluation_area(s).readiness.emplace();
    evaluation_area(s).readiness->server_id = "eu-0";
    evaluation_area(s).readiness->state = core::ReadinessState::ModsNotReady;
    evaluation_area(s).readiness->passport =
        core::PassportState::Accepted{.revision = 12, .build = "1.28"};
    for (std::size_t i = 0; i < 256; ++i) {
      const auto id = std::to_string(1'559'212'036 + i);
      core::ModEntry mod;
      mod.id = id;
      mod.name = "Community mod " + std::to_string(i);
      // Every eighth mod, starting with mod 0, is downloading: 32 of the 256, with the other 224
      // ready. This agrees with the ModsNotReady state set above.
      mod.state = i % 8 == 0 ? core::ModState::Downloading : core::ModState::Ready;
      mod.local = "4519871235589" + std::to_string(i);
      mod.server = mod.local;
      mod.workshop = mod.local;
      evaluation_area(s).readiness->mods.push_back(mod);
      // Every mod gets a progress entry, the ready ones too, so this map is as large as the mod
      // list. Mod 8 has 8000 of 32768, and mod 0 has 0 of 0.
      mods_area(s).mods_progress[id] = {
          .downloaded = 1000 * i, .total = 4096 * i, .state_bits = 0x11};
    }
    mods_area(s).mods_server_id = "eu-0";
    evaluation_area(s).steam_api_present = true;

    network_area(s).checkup.emplace();
    network_area(s).checkup->server_id = "eu-0";

    core::NewsFeed site;
    core::NewsFeed steam;
    for (std::size_t i = 0; i < core::kMaxFeedPosts; ++i) {
      site.posts.push_back(site_post(i));
      steam.posts.push_back(steam_post(i));
    }
    // Runs before the feeds are moved into the state below, since it reads the posts through
    // pointers to the local feeds. The cover is dereferenced without a check, which holds because
    // both post builders set one.
    for (const auto* feed : {&site, &steam}) {
      for (const auto& post : feed->posts) {
        community_area(s).news.cached_covers.insert(core::cover_cache_name(post.id, *post.cover));
        if (post.date % 2 == 0) {
          community_area(s).news.read_marks.read.insert(core::news_post_key(post));
        }
      }
    }
    community_area(s).news.site.feed = std::move(site);
    community_area(s).news.steam.feed = std::move(steam);

    community_area(s).sign_in_key.key = "site-key";
    community_area(s).played_watch.loaded = true;
    // Copied from the sign-in key rather than written as a number, so the two counters are equal
    // whatever value the key starts with. The staff counter below is set the same way.
    community_area(s).played_watch.loaded_counter = community_area(s).sign_in_key.sign_in_counter;
    community_area(s).played_watch.entries = {
        {.server = "eu-0", .seconds = 360'000, .last_seen = kNow}};
    community_area(s).staff_watch.loaded = true;
    community_area(s).staff_watch.counter = community_area(s).sign_in_key.sign_in_counter;
    community_area(s).staff_watch.staff = core::StaffDocument{
        .entries = {{.id = "eu-0", .categories = {"admin"}, .actions = {"kick", "ban"}}},
        .superadmin = false};

    // The targets come from the runtime's own functions, called with the state as filled so far,
    // so the servers and the chosen id are set before this point.
    instance_docs_area(s).weather_target = runtime::showcase_url(coordinator, s);
    instance_docs_area(s).admission_target = runtime::admission_url(coordinator, s);
    instance_docs_area(s).weather_record =
        core::Weather{.temperature = -3, .sky = core::Sky::Snow, .wind = 4, .observed_at = kNow};
    instance_docs_area(s).admission_record.emplace();
    instance_docs_area(s).admission_record->observed_at = kNow;
    instance_docs_area(s).admission_record->state = core::AdmissionReading::Accepting{3};
  });
  runtime::publish_snapshot(coordinator);
}

// The base address goes into the configuration before create(), and the state is filled once the
// coordinator exists. Each benchmark builds its own instance ahead of its timing loop, so the
// setup is not measured and no change carries over from another benchmark.
struct FullCoordinator {
  FullCoordinator() {
    f.config.data_base_url = "https://data.kovra.test/";
    f.create();
    fill_full_state(f.coordinator());
  }
  test::CoordinatorFixture f;
};

void BM_PublishUnchanged(benchmark::State& state) {
  FullCoordinator full;
  auto& coordinator = full.f.coordinator();
  const auto seq = runtime::current_snapshot(coordinator).seq;
  for (auto _ : state) {
    runtime::publish_snapshot(coordinator);
  }
  // The sequence number is compared once, after the loop, which keeps the check out of the timing.
  // If any iteration had sent a snapshot, the number would have moved and the run is reported as
  // an error instead of a figure.
  if (runtime::current_snapshot(coordinator).seq != seq) {
    state.SkipWithError("an unchanged state was published");
  }
}

void BM_PublishChanged(benchmark::State& state) {
  FullCoordinator full;
  auto& coordinator = full.f.coordinator();
  bool flag = false;
  for (auto _ : state) {
    // Flipping the flag makes each iteration's value differ from the one before: true, false,
    // true. Setting a constant would leave nothing new to send after the first iteration. The
    // with_state call is part of the measured time.
    flag = !flag;
    coordinator.with_state(
        [&](CoordinatorState& s) { server_list_area(s).catalog_outdated = flag; });
    runtime::publish_snapshot(coordinator);
  }
}

void BM_PublishNewsChanged(benchmark::State& state) {
  FullCoordinator full;
  auto& coordinator = full.f.coordinator();
  bool read = false;
  for (auto _ : state) {
    // Inserting and erasing the same mark in turn keeps the set from growing with the number of
    // iterations, so late iterations work on the same amount of data as early ones.
    read = !read;
    coordinator.with_state([&](CoordinatorState& s) {
      if (read) {
        community_area(s).news.read_marks.read.insert("site:post-1");
      } else {
        community_area(s).news.read_marks.read.erase("site:post-1");
      }
    });
    runtime::publish_snapshot(coordinator);
  }
}

BENCHMARK(BM_PublishUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PublishChanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PublishNewsChanged)->Unit(benchmark::kMicrosecond);

}  // namespace
