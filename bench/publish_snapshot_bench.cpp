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
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/publishing/snapshot_publishing.h"
#include "runtime/coordinator/selection/instance_documents.h"
#include "runtime/coordinator/state/coordinator_state.h"
#include "tests/support/coordinator_fixture.h"

namespace {

using namespace kovra;
using runtime::CoordinatorState;

constexpr std::uint64_t kNow = test::CoordinatorFixture::kStartUnix;

std::string numbered(std::string_view prefix, std::size_t i) {
  return std::string(prefix) + std::to_string(i);
}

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
  post.date = kNow - i * 3600 - 1800;
  post.cover = "https://clan.akamai.steamstatic.com/images/" + post.id + ".png";
  core::PostText text;
  text.title = "DayZ update 1.28 stable, hotfix " + std::to_string(i);
  text.url = "https://store.steampowered.com/news/app/221100/view/" + post.id;
  post.texts["en"] = std::move(text);
  return post;
}

void fill_full_state(runtime::Coordinator& coordinator) {
  coordinator.with_state([&](CoordinatorState& s) {
    for (std::size_t i = 0; i < 64; ++i) {
      core::Server server;
      server.id = numbered("eu-", i);
      server.name = "KOVRA Chernarus " + std::to_string(i);
      server.host = "198.51.100." + std::to_string(i + 1);
      server.port = 2302;
      server.passport_key = "passport-key";
      server.showcase_key = "showcase-key";
      s.server_list.servers.push_back(server);
      core::A2sInfo info;
      info.name = server.name;
      info.map = "chernarusplus";
      info.players = 42;
      info.max_players = 60;
      info.version = "1.28.160000";
      info.world_time = core::WorldTime{.minute = 600, .day_speed_x10 = 40, .night_speed_x10 = 60};
      s.server_list.live_servers[server.id] = info;
    }
    s.settings.server_id = "eu-0";

    s.evaluation.readiness.emplace();
    s.evaluation.readiness->server_id = "eu-0";
    s.evaluation.readiness->state = core::ReadinessState::ModsNotReady;
    s.evaluation.readiness->passport =
        core::PassportState::Accepted{.revision = 12, .build = "1.28"};
    for (std::size_t i = 0; i < 256; ++i) {
      const auto id = std::to_string(1'559'212'036 + i);
      core::ModEntry mod;
      mod.id = id;
      mod.name = "Community mod " + std::to_string(i);
      mod.state = i % 8 == 0 ? core::ModState::Downloading : core::ModState::Ready;
      mod.local = "4519871235589" + std::to_string(i);
      mod.server = mod.local;
      mod.workshop = mod.local;
      s.evaluation.readiness->mods.push_back(mod);
      s.mods.mods_progress[id] = {.downloaded = 1000 * i, .total = 4096 * i, .state_bits = 0x11};
    }
    s.mods.mods_server_id = "eu-0";
    s.evaluation.steam_api_present = true;

    s.network.checkup.emplace();
    s.network.checkup->server_id = "eu-0";

    core::NewsFeed site;
    core::NewsFeed steam;
    for (std::size_t i = 0; i < core::kMaxFeedPosts; ++i) {
      site.posts.push_back(site_post(i));
      steam.posts.push_back(steam_post(i));
    }
    for (const auto* feed : {&site, &steam}) {
      for (const auto& post : feed->posts) {
        s.community.news.cached_covers.insert(core::cover_cache_name(post.id, *post.cover));
        if (post.date % 2 == 0) {
          s.community.news.read_marks.read.insert(core::news_post_key(post));
        }
      }
    }
    s.community.news.site.feed = std::move(site);
    s.community.news.steam.feed = std::move(steam);

    s.community.sign_in_key.key = "site-key";
    s.community.played_watch.loaded = true;
    s.community.played_watch.loaded_counter = s.community.sign_in_key.sign_in_counter;
    s.community.played_watch.entries = {{.server = "eu-0", .seconds = 360'000, .last_seen = kNow}};
    s.community.staff_watch.loaded = true;
    s.community.staff_watch.counter = s.community.sign_in_key.sign_in_counter;
    s.community.staff_watch.staff = core::StaffDocument{
        .entries = {{.id = "eu-0", .categories = {"admin"}, .actions = {"kick", "ban"}}},
        .superadmin = false};

    s.instance_docs.weather_target = runtime::showcase_url(coordinator, s);
    s.instance_docs.admission_target = runtime::admission_url(coordinator, s);
    s.instance_docs.weather_record =
        core::Weather{.temperature = -3, .sky = core::Sky::Snow, .wind = 4, .observed_at = kNow};
    s.instance_docs.admission_record.emplace();
    s.instance_docs.admission_record->observed_at = kNow;
    s.instance_docs.admission_record->state = core::AdmissionReading::Accepting{3};
  });
  runtime::publish_snapshot(coordinator);
}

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
  if (runtime::current_snapshot(coordinator).seq != seq) {
    state.SkipWithError("an unchanged state was published");
  }
}

void BM_PublishChanged(benchmark::State& state) {
  FullCoordinator full;
  auto& coordinator = full.f.coordinator();
  bool flag = false;
  for (auto _ : state) {
    flag = !flag;
    coordinator.with_state([&](CoordinatorState& s) { s.server_list.catalog_outdated = flag; });
    runtime::publish_snapshot(coordinator);
  }
}

void BM_PublishNewsChanged(benchmark::State& state) {
  FullCoordinator full;
  auto& coordinator = full.f.coordinator();
  bool read = false;
  for (auto _ : state) {
    read = !read;
    coordinator.with_state([&](CoordinatorState& s) {
      if (read) {
        s.community.news.read_marks.read.insert("site:post-1");
      } else {
        s.community.news.read_marks.read.erase("site:post-1");
      }
    });
    runtime::publish_snapshot(coordinator);
  }
}

BENCHMARK(BM_PublishUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PublishChanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PublishNewsChanged)->Unit(benchmark::kMicrosecond);

}  // namespace
