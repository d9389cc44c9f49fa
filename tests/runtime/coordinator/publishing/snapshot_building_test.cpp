/*
 * Turns hand-made coordinator states into snapshots and checks the record that comes out. A test
 * fills in the state fields it is about, runs them through build() with a relay host and an
 * uptime, and compares parts of the body. Where one rule covers several inputs, a table of cases
 * loops over fresh states so nothing carries over from the case before. The last two tests call
 * build_snapshot_into on a record that is already filled, because building in place must give the
 * same result as building from nothing unless the caller asks to keep the news.
 */
#include "runtime/coordinator/publishing/snapshot_building.h"

#include "core/community/news_covers.h"
#include "runtime/coordinator/state/coordinator_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;

// Differs from the default host in server_at, so an address in a snapshot shows which of the two
// hosts was used.
const std::optional<std::string> kRelay = "203.0.113.80";

// The name is made from s.id and not from the parameter, which has been moved from by then: "eu-1"
// gives "Server eu-1".
core::Server server_at(std::string id, std::string host = "198.51.100.7",
                       std::uint16_t port = 2302) {
  core::Server s;
  s.id = std::move(id);
  s.name = "Server " + s.id;
  s.host = std::move(host);
  s.port = port;
  return s;
}

// A relay is configured unless a test passes another value. That alone does not change the server
// addresses: the ru_relay setting must be on as well. Uptime matters only to tests that set times
// in the state, such as the mods backoff.
core::Snapshot build(const CoordinatorState& state,
                     const std::optional<std::string>& relay = kRelay, Duration uptime = 0s) {
  return build_snapshot(state, relay, uptime);
}

// Most fields come out empty or false here, but launcher.diagnostics and
// launcher.vpn_bypass_supported are true even though the state sets nothing for them. played,
// staff, weather, queue and next_restart_at stay unset because building has no source for them;
// publishing fills them in afterwards.
TEST(BuildSnapshot, EmptyStateBuildsAWholeRecordWithNothingPublishingFillsIn) {
  CoordinatorState state;
  state.seq = 4;
  state.updates.launcher_version = "0.1.5";
  const auto snapshot = build(state);
  const auto& body = snapshot.body;

  EXPECT_EQ(snapshot.seq, 4u);
  EXPECT_TRUE(body.servers.empty());
  EXPECT_TRUE(body.mods_job.items.empty());
  EXPECT_FALSE(body.mods_job.running);
  EXPECT_FALSE(body.readiness);
  EXPECT_FALSE(body.mod_check);
  EXPECT_FALSE(body.settings.profile_name);
  EXPECT_TRUE(body.launcher.diagnostics);
  EXPECT_TRUE(body.launcher.vpn_bypass_supported);
  EXPECT_EQ(body.launcher.version, "0.1.5");
  EXPECT_FALSE(body.launcher.required);
  EXPECT_FALSE(body.played);
  EXPECT_FALSE(body.staff);
  EXPECT_FALSE(body.weather);
  EXPECT_FALSE(body.queue);
  EXPECT_FALSE(body.next_restart_at);
  EXPECT_TRUE(body.news.posts.empty());
  EXPECT_FALSE(body.news.site.loaded);
}

// The body may depend only on the state, the relay and the uptime. Anything else that varied
// between two calls would make an unchanged state look changed when bodies are compared.
TEST(BuildSnapshot, TwoBuildsOfAnUnchangedStateAreEqual) {
  CoordinatorState state;
  state.server_list.servers = {server_at("eu-1"), server_at("eu-2")};
  state.mods.mods_progress["123"] = {.downloaded = 5, .total = 10, .state_bits = 0x11};
  EXPECT_EQ(build(state, kRelay, 7s).body, build(state, kRelay, 7s).body);
}

TEST(BuildSnapshot, ServerEntriesShowHostsLiveAnswersAndPassports) {
  CoordinatorState state;
  auto with_passport = server_at("eu-2", "2001:db8::7", 2402);
  with_passport.passport_key = "key";
  // The three servers cover the three cases of the live_servers map: eu-1 has an answer, eu-2 has
  // a key without a value, and eu-3 has no key. checked tells whether the key is there and live
  // carries the value, so eu-2 is checked but not live.
  state.server_list.servers = {server_at("eu-1"), with_passport, server_at("eu-3")};
  core::A2sInfo info;
  info.name = "KOVRA 1";
  info.players = 12;
  state.server_list.live_servers["eu-1"] = info;
  state.server_list.live_servers["eu-2"] = std::nullopt;  // asked, no answer

  const auto entries = build(state).body.servers;
  // A fatal assertion leaves the test here when the count is wrong, so the indexing below cannot
  // run past the end of the vector.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].id, "eu-1");
  EXPECT_EQ(entries[0].name, "Server eu-1");
  EXPECT_EQ(entries[0].address, "198.51.100.7:2302");
  EXPECT_EQ(entries[0].live, info);
  EXPECT_TRUE(entries[0].checked);
  EXPECT_FALSE(entries[0].has_passport);

  // An IPv6 host gets square brackets, because without them the colon before the port could not be
  // told from those in the address.
  EXPECT_EQ(entries[1].address, "[2001:db8::7]:2402");
  EXPECT_FALSE(entries[1].live);
  EXPECT_TRUE(entries[1].checked);
  EXPECT_TRUE(entries[1].has_passport);

  EXPECT_FALSE(entries[2].checked);
  EXPECT_FALSE(entries[2].live);
}

TEST(BuildSnapshot, RelaySettingShowsTheRelayHostOnlyWhenARelayIsConfigured) {
  CoordinatorState state;
  state.server_list.servers = {server_at("eu-1"), server_at("eu-2", "2001:db8::7", 2402)};
  state.settings.ru_relay = true;

  const auto via_relay = build(state, kRelay).body.servers;
  EXPECT_EQ(via_relay[0].address, "203.0.113.80:2302");
  EXPECT_EQ(via_relay[1].address, "203.0.113.80:2402");

  // ru_relay is still on here. Without a relay host the setting has nothing to point to, so the
  // servers' own addresses come back.
  const auto no_relay = build(state, std::nullopt).body.servers;
  EXPECT_EQ(no_relay[0].address, "198.51.100.7:2302");
  EXPECT_EQ(no_relay[1].address, "[2001:db8::7]:2402");
}

// Two separate rules are checked. ru_relay_available follows only whether a relay host is
// configured. battleye_relay_supported holds when that host is a literal IPv4 or IPv6 address, or
// when the launcher already manages the entry, so the last row is supported although no relay is
// available.
TEST(BuildSnapshot, RelayAvailabilityAndSupport) {
  struct Case {
    std::optional<std::string> relay;
    bool managed;
    bool available;
    bool supported;
  };
  const Case cases[] = {
      {"203.0.113.80", false, true, true},      {"2001:db8::80", false, true, true},
      {"relay.kovra.test", false, true, false},  // a name cannot go into the hosts file
      {"relay.kovra.test", true, true, true},    // but lines the launcher wrote can be removed
      {std::nullopt, false, false, false},      {std::nullopt, true, false, true},
  };
  for (const auto& c : cases) {
    CoordinatorState state;
    state.network.battleye_relay_managed = c.managed;
    state.network.battleye_relay_active = c.managed;
    const auto launcher = build(state, c.relay).body.launcher;
    SCOPED_TRACE(c.relay.value_or("(none)") + (c.managed ? " managed" : ""));
    EXPECT_EQ(launcher.ru_relay_available, c.available);
    EXPECT_EQ(launcher.battleye_relay_supported, c.supported);
    EXPECT_EQ(launcher.battleye_relay_managed, c.managed);
    EXPECT_EQ(launcher.battleye_relay_active, c.managed);
  }
}

// required repeats the minimum version only when the launcher is older than it. A launcher equal
// to or above the minimum, or a list without a minimum, leaves it unset.
TEST(BuildSnapshot, LauncherFactsAndTheRequiredVersion) {
  struct Case {
    std::optional<std::string> minimum;
    std::optional<std::string> required;
  };
  // The launcher is at 0.1.5 throughout. Version parts compare as numbers: 0.1.10 is newer than
  // 0.1.5 because 10 is more than 5, while a plain string comparison would put it first and miss
  // the required update.
  const Case cases[] = {
      {"0.2.0", "0.2.0"},      {"0.1.10", "0.1.10"},         {"0.1.5", std::nullopt},
      {"0.1.0", std::nullopt}, {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    CoordinatorState state;
    state.updates.launcher_version = "0.1.5";
    state.server_list.min_launcher_version = c.minimum;
    SCOPED_TRACE(c.minimum.value_or("(none)"));
    EXPECT_EQ(build(state).body.launcher.required, c.required);
  }

  // The second half checks plain copies. The flags are set to true together, which no real update
  // run needs to produce, so that a field left out of the copy shows up as false.
  CoordinatorState state;
  state.updates.update_checked_at = 1'767'225'600;
  state.updates.available_update = "0.1.6";
  state.updates.self_update = true;
  state.updates.update_installing = true;
  state.updates.update_checked = true;
  state.updates.update_check_failed = true;
  state.updates.update_checking = true;
  state.updates.update_install_failed = true;
  state.network.vpn_bypass_state = core::VpnBypass::Blocked;
  const auto launcher = build(state).body.launcher;
  EXPECT_EQ(launcher.checked_at, 1'767'225'600u);
  EXPECT_EQ(launcher.update, "0.1.6");
  EXPECT_TRUE(launcher.self_update);
  EXPECT_TRUE(launcher.installing);
  EXPECT_TRUE(launcher.checked);
  EXPECT_TRUE(launcher.check_failed);
  EXPECT_TRUE(launcher.checking);
  EXPECT_TRUE(launcher.install_failed);
  EXPECT_EQ(launcher.vpn_bypass, core::VpnBypass::Blocked);
}

// The settings win over the servers file, which is used only when the settings hold no name. With
// neither, the name stays unset and is not replaced by a default.
TEST(BuildSnapshot, ProfileNameFromTheSettingsElseFromTheServersFile) {
  struct Case {
    std::optional<std::string> settings;
    std::optional<std::string> servers_file;
    std::optional<std::string> shown;
  };
  const Case cases[] = {
      {"Anna", "Boris", "Anna"},
      {std::nullopt, "Boris", "Boris"},
      {"Anna", std::nullopt, "Anna"},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    CoordinatorState state;
    state.settings.profile_name = c.settings;
    // No server in the state has this id. Building does not check the chosen id against the list
    // and passes it on as it is.
    state.settings.server_id = "gone";
    state.server_list.servers_file_profile_name = c.servers_file;
    const auto settings = build(state).body.settings;
    EXPECT_EQ(settings.profile_name, c.shown);
    EXPECT_EQ(settings.server_id, "gone");  // publishing replaces it
  }
}

// resting needs both a running game and a window without focus, so losing focus with no game
// running does not count. launching means that a pending launch exists and its outcome is still
// unknown; once it has ended cleanly or with a problem the flag drops, even though pending_launch
// is still held.
TEST(BuildSnapshot, GameAndLaunchFlags) {
  struct Case {
    bool game_running;
    bool focused;
    std::optional<LaunchOutcome> launch;
    bool resting;
    bool launching;
  };
  const Case cases[] = {
      {false, true, std::nullopt, false, false},
      {true, true, std::nullopt, false, false},
      {true, false, std::nullopt, true, false},
      {false, false, std::nullopt, false, false},
      {false, true, LaunchOutcome{LaunchOutcomeUnknown{}}, false, true},
      {false, true, LaunchOutcome{LaunchEndedClean{}}, false, false},
      {false, true, LaunchOutcome{core::Problem{core::Problem::LaunchTimedOut{}}}, false, false},
  };
  for (const auto& c : cases) {
    CoordinatorState state;
    state.game.game_running = c.game_running;
    state.game.window_focused = c.focused;
    // A case without a launch leaves pending_launch unset, which is a different state from a
    // pending launch whose outcome is unknown.
    if (c.launch) {
      state.game.pending_launch = PendingLaunch{.server_id = "eu-1", .outcome = *c.launch};
    }
    const auto body = build(state).body;
    EXPECT_EQ(body.game_running, c.game_running);
    EXPECT_EQ(body.resting, c.resting);
    EXPECT_EQ(body.launching, c.launching);
  }
}

// Either a pending list or a warning already given is enough to show the warning.
TEST(BuildSnapshot, SteamRestartWarningWhileAListIsPendingOrWarned) {
  const core::ModKeyList mods = {{"123", "m1"}};
  CoordinatorState state;
  EXPECT_FALSE(build(state).body.steam_restart_warning);
  state.steam.steam_restart_watch.pending = mods;
  EXPECT_TRUE(build(state).body.steam_restart_warning);
  // pending is cleared first so that the next check rests on warned alone.
  state.steam.steam_restart_watch.pending.reset();
  state.steam.steam_restart_watch.warned = core::RestartWarning{mods, 5s};
  EXPECT_TRUE(build(state).body.steam_restart_warning);
  state.steam.steam_restarting = true;
  EXPECT_TRUE(build(state).body.steam_restarting);
}

TEST(BuildSnapshot, ModsJobItemPhases) {
  using P = core::ModsJobPhase;
  struct Case {
    std::uint32_t bits;
    std::uint64_t downloaded;
    std::uint64_t total;
    bool failed;
    P phase;
  };
  // The order of the rules matters, and some rows match more than one. A failed item shows Failed
  // even with 10 of 10 bytes. For 0x11 the byte counts decide: 5 of 10 is Downloading, while 10 of
  // 10 and 12 of 10 are Installing, so the test is "at least the total". The values 0x25 and 0x0d
  // each add one bit to 0x05, and that one bit is enough to turn Done into Queued.
  const Case cases[] = {
      {0x15, 10, 10, true, P::Failed},
      {0x00, 0, 0, false, P::Subscribing},
      {0x14, 0, 0, false, P::Subscribing},  // not subscribed outranks the rest
      {0x11, 5, 10, false, P::Downloading},
      {0x11, 10, 10, false, P::Installing},
      {0x11, 12, 10, false, P::Installing},
      {0x11, 1'000'000, 0, false, P::Downloading},  // an unknown total never completes
      {0x05, 10, 10, false, P::Done},
      {0x25, 10, 10, false, P::Queued},  // installed with a download pending
      {0x0d, 10, 10, false, P::Queued},  // installed, needs an update
      {0x01, 0, 0, false, P::Queued},
  };
  for (const auto& c : cases) {
    CoordinatorState state;
    state.mods.mods_progress["1"] = {
        .downloaded = c.downloaded, .total = c.total, .state_bits = c.bits, .failed = c.failed};
    const auto items = build(state).body.mods_job.items;
    ASSERT_EQ(items.size(), 1u);
    SCOPED_TRACE(c.bits);
    EXPECT_EQ(items[0].phase, c.phase);
    // The counts pass through unchanged, even when downloaded is above the total as in the 12 of
    // 10 row.
    EXPECT_EQ(items[0].downloaded, c.downloaded);
    EXPECT_EQ(items[0].total, c.total);
  }
}

TEST(BuildSnapshot, ModsJobItemsStandInByteOrderOfTheirIds) {
  CoordinatorState state;
  // The ids go in out of order, so the expected order cannot come from the order of insertion.
  for (const auto* id : {"9", "100", "10", "2"}) {
    state.mods.mods_progress[id] = {};
  }
  std::vector<std::string> ids;
  // The loop binds to a member of the temporary snapshot, which keeps the whole snapshot alive
  // until the loop ends.
  for (const auto& item : build(state).body.mods_job.items) {
    ids.push_back(item.id);
  }
  // Ids compare as text and not as numbers: "10" is a prefix of "100" and comes first, and "100"
  // comes before "2" because '1' sorts before '2'.
  EXPECT_EQ(ids, (std::vector<std::string>{"10", "100", "2", "9"}));
}

// A failing request for the readiness record's server, asked 10 s before `uptime` 60 s.
CoordinatorState failing_request_state() {
  // The mods server, the readiness record and the backoff must name the same server, here eu-1,
  // for the failed request to count for the mods being shown. The problem is stored in the state
  // as well, so whether it appears is decided while building.
  CoordinatorState state;
  state.mods.mods_server_id = "eu-1";
  core::Readiness readiness;
  readiness.server_id = "eu-1";
  readiness.state = core::ReadinessState::SteamLoginRequired;
  readiness.passport = core::PassportState::Accepted{.revision = 3, .build = "1.28"};
  state.evaluation.readiness = readiness;
  state.settings.auto_download_mods = true;
  state.mods.mods_backoff.server_id = "eu-1";
  state.mods.mods_backoff.failures = 1;
  // This is a point on the same clock as the uptime passed to build(), not a length of time: an
  // uptime of 60 s makes the failure 10 s old, and 170 s makes it 120 s old.
  state.mods.mods_backoff.last = 50s;
  state.mods.mods_problem = core::ModsJobProblem{core::ModsJobProblem::SteamUnavailable{}};
  return state;
}

// Only the uptime differs between the two builds. The state holds the problem both times; the
// snapshot leaves it out while steam_starting is true, so the user sees one or the other.
TEST(BuildSnapshot, ModsJobHidesTheProblemWhileSteamIsStarting) {
  auto state = failing_request_state();
  auto job = build(state, kRelay, 60s).body.mods_job;
  EXPECT_TRUE(job.steam_starting);
  EXPECT_FALSE(job.problem);

  // Two minutes after the failure the request no longer covers the mods: the problem shows.
  job = build(state, kRelay, 170s).body.mods_job;
  EXPECT_FALSE(job.steam_starting);
  EXPECT_EQ(job.problem, state.mods.mods_problem);
}

// supported needs the Steam API to be present and the backoff not to be marked unsupported.
// running depends only on whether a request is held: it turns true at the end although unsupported
// is still set.
TEST(BuildSnapshot, ModsJobSupportAndRunning) {
  CoordinatorState state;
  EXPECT_FALSE(build(state).body.mods_job.supported);
  state.evaluation.steam_api_present = true;
  EXPECT_TRUE(build(state).body.mods_job.supported);
  state.mods.mods_backoff.unsupported = true;
  EXPECT_FALSE(build(state).body.mods_job.supported);
  state.mods.mods_request.emplace();
  state.mods.mods_request->server_id = "eu-1";
  EXPECT_TRUE(build(state).body.mods_job.running);
}

// Each record is filled with something other than its default, so a field that is not copied
// differs from the state it is compared with.
TEST(BuildSnapshot, CopiesOfTheStateRecords) {
  CoordinatorState state;
  state.server_list.config_error.emplace(core::ConfigError::NoServers{});
  state.server_list.catalog_problem.emplace(core::DocumentError::Expired{});
  state.server_list.catalog_outdated = true;
  state.server_list.catalog_newer_format = true;
  state.evaluation.readiness.emplace().server_id = "eu-1";
  state.game.launch_problem.emplace(core::Problem::BattleyeFailed{});
  state.network.checkup.emplace().server_id = "eu-1";
  state.network.last_link.emplace();
  const auto body = build(state).body;
  EXPECT_EQ(body.config_error, state.server_list.config_error);
  EXPECT_EQ(body.catalog_problem, state.server_list.catalog_problem);
  EXPECT_TRUE(body.catalog_outdated);
  EXPECT_TRUE(body.catalog_newer_format);
  EXPECT_EQ(body.readiness, state.evaluation.readiness);
  EXPECT_EQ(body.launch_problem, state.game.launch_problem);
  EXPECT_EQ(body.checkup, state.network.checkup);
  EXPECT_EQ(body.last_link, state.network.last_link);
}

// The Steam watch holds an account from the start, but steam_account stays unset until a sign-in
// key is held. The key alone turns SignedOut into SignedIn, and an account known only from the
// watch is shown as not verified.
TEST(BuildSnapshot, SignInAndTheAccountShown) {
  CoordinatorState state;
  state.community.sign_in_key.sign_in_available = true;
  state.community.sign_in_key.sign_in_problem = core::SignInProblem::Denied;
  state.steam.steam_watch.emplace().id = "76561197960287930";
  state.steam.steam_watch->name = "local";
  auto body = build(state).body;
  EXPECT_TRUE(body.sign_in.available);
  EXPECT_EQ(body.sign_in.state, core::SignInState::SignedOut);
  EXPECT_EQ(body.sign_in.problem, core::SignInProblem::Denied);
  EXPECT_FALSE(body.steam_account);

  state.community.sign_in_key.key = "key";
  body = build(state).body;
  EXPECT_EQ(body.sign_in.state, core::SignInState::SignedIn);
  ASSERT_TRUE(body.steam_account);
  EXPECT_EQ(body.steam_account->id, "76561197960287930");
  EXPECT_FALSE(body.steam_account->verified);
}

core::PostText post_text(std::string title, std::string summary, bool untranslated = false) {
  core::PostText t;
  t.title = std::move(title);
  t.summary = std::move(summary);
  t.untranslated = untranslated;
  return t;
}

// The NewsFeed converts to a KeptDocument on return, which lets the result go straight into a feed
// field of the state.
KeptDocument feed(std::vector<core::FeedPost> posts) {
  core::NewsFeed kept;
  kept.posts = std::move(posts);
  return kept;
}

// Only English text is filled in, made from the id: "a" gives the title "T a" and the summary "S
// a". Other languages must be added by the test or they fall back to English.
core::FeedPost post(core::NewsSource source, std::string id, std::uint64_t date) {
  core::FeedPost p;
  p.source = source;
  p.id = std::move(id);
  p.date = date;
  p.texts["en"] = post_text("T " + p.id, "S " + p.id);
  return p;
}

// Both feeds merge into one list by falling date: 300, 200, then the three posts dated 100. Among
// those the site posts b and c come before the Steam post y, and b stays ahead of c.
TEST(BuildSnapshot, NewsNewestFirstSitePostsFirstOnEqualDates) {
  CoordinatorState state;
  state.community.news.site.feed =
      feed({post(core::NewsSource::Site, "a", 200), post(core::NewsSource::Site, "b", 100),
            post(core::NewsSource::Site, "c", 100)});
  state.community.news.steam.feed =
      feed({post(core::NewsSource::Steam, "x", 300), post(core::NewsSource::Steam, "y", 100)});
  state.community.news.steam.status.outdated = true;
  state.community.news.steam.status.problem = core::FeedProblem::Unreachable;
  // Read marks use the id as the snapshot shows it, with the source in front. The prefix keeps a
  // site post and a Steam post with the same id apart.
  state.community.news.read_marks.read = {"site:b", "steam:x"};
  state.community.news_loading = true;

  const auto news = build(state).body.news;
  std::vector<std::string> ids;
  std::vector<bool> unread;
  for (const auto& p : news.posts) {
    ids.push_back(p.id);
    unread.push_back(p.unread);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"steam:x", "site:a", "site:b", "site:c", "steam:y"}));
  EXPECT_EQ(unread, (std::vector<bool>{false, true, false, true, true}));
  // loaded follows from a feed being held, while outdated and problem come from that feed's own
  // status, so trouble with the Steam feed leaves the site feed's flags alone.
  EXPECT_TRUE(news.site.loaded);
  EXPECT_FALSE(news.site.outdated);
  EXPECT_TRUE(news.steam.loaded);
  EXPECT_TRUE(news.steam.outdated);
  EXPECT_EQ(news.steam.problem, core::FeedProblem::Unreachable);
  EXPECT_TRUE(news.loading);
}

TEST(BuildSnapshot, NewsTextsFallBackToEnglishAndCoversShowOnlyWhenCached) {
  CoordinatorState state;
  auto site = post(core::NewsSource::Site, "a", 100);
  site.texts["de"] = post_text("Titel", "Text");
  site.texts["ru"] = post_text("old", "old", true);
  site.cover = "https://kovra.test/a.png";
  auto uncached = post(core::NewsSource::Site, "b", 90);
  uncached.cover = "https://kovra.test/b.png";
  auto steam = post(core::NewsSource::Steam, "s", 80);
  state.community.news.site.feed = feed({site, uncached});
  state.community.news.steam.feed = feed({steam});
  // Only the cover of post "a" is cached. Post "b" has a cover address too, but without a cached
  // file its cover stays unset. What the snapshot carries is the cache name, never the address.
  state.community.news.cached_covers = {core::cover_cache_name("a", "https://kovra.test/a.png")};

  const auto posts = build(state).body.news.posts;
  ASSERT_EQ(posts.size(), 3u);
  EXPECT_EQ(posts[0].de, (core::LocalText{"Titel", "Text", false}));
  // The stored Russian text is marked untranslated, so its "old" strings are dropped, the English
  // text takes their place and the mark stays on to show that this happened.
  EXPECT_EQ(posts[0].ru, (core::LocalText{"T a", "S a", true}));
  EXPECT_EQ(posts[0].en, (core::LocalText{"T a", "S a", false}));
  EXPECT_EQ(posts[0].cover, core::cover_cache_name("a", "https://kovra.test/a.png"));
  EXPECT_FALSE(posts[1].cover);
  EXPECT_EQ(posts[2].pl, (core::LocalText{"T s", "S s", false}));  // Steam posts are English
  EXPECT_EQ(posts[2].source, core::NewsSource::Steam);
  EXPECT_EQ(posts[2].date, 80u);
}

}  // namespace
}  // namespace kovra::runtime

namespace kovra::runtime {
namespace {

// Building in place reuses the old record, so anything not overwritten or reset would remain: the
// tail of a longer list, or an optional the new state does not hold.
TEST(BuildSnapshot, BuildingOverAnOlderRecordLeavesNothingOfIt) {
  // A busy state: every list long, every optional held.
  CoordinatorState busy;
  busy.updates.launcher_version = "0.1.5";
  busy.server_list.min_launcher_version = "0.2.0";
  busy.updates.available_update = "0.1.6";
  busy.settings.profile_name = "Anna";
  busy.server_list.config_error.emplace(core::ConfigError::NoServers{});
  busy.server_list.catalog_problem.emplace(core::DocumentError::Expired{});
  busy.server_list.servers = {server_at("eu-1"), server_at("eu-2", "2001:db8::7"),
                              server_at("eu-3")};
  busy.server_list.live_servers["eu-1"] = core::A2sInfo{};
  busy.evaluation.readiness.emplace().server_id = "eu-1";
  busy.evaluation.readiness->mods = {core::ModEntry{}, core::ModEntry{}};
  busy.game.launch_problem.emplace(core::Problem::BattleyeFailed{});
  busy.mods.mods_progress["1"] = {.downloaded = 1, .total = 2, .state_bits = 0x11, .failed = false};
  busy.mods.mods_progress["2"] = {};
  busy.mods.mods_problem.emplace(core::ModsJobProblem::Stalled{});
  busy.mods.mod_files_check.emplace();
  busy.mods.mod_files_check->server_id = "eu-1";
  busy.mods.mod_files_check->mod_id = "x";
  busy.network.checkup.emplace().server_id = "eu-1";
  busy.network.last_link.emplace();
  busy.community.sign_in_key.key = "key";
  busy.steam.steam_watch.emplace().id = "76561197960287930";
  busy.community.news.site.feed =
      feed({post(core::NewsSource::Site, "a", 2), post(core::NewsSource::Site, "b", 1)});
  busy.community.news_loading = true;

  // A quiet one: short lists, nothing held.
  CoordinatorState quiet;
  quiet.updates.launcher_version = "0.1.5";
  quiet.server_list.servers = {server_at("eu-9")};
  quiet.community.news.steam.feed = feed({post(core::NewsSource::Steam, "s", 5)});

  // The four pairs cover going from busy to quiet, where things must disappear, from quiet to
  // busy, where they must appear, and each state over itself. A record built from nothing with the
  // same relay and uptime is the yardstick.
  for (const auto* from : {&busy, &quiet}) {
    for (const auto* to : {&busy, &quiet}) {
      auto record = build(*from, kRelay, 3s);
      build_snapshot_into(record, *to, kRelay, 3s);
      EXPECT_EQ(record.seq, build(*to, kRelay, 3s).seq);
      EXPECT_EQ(record.body, build(*to, kRelay, 3s).body);
    }
  }
  // Keys publishing fills in are cleared for it to fill again.
  auto record = build(quiet);
  // The state has no source for these five fields, so a build that only copied what the state
  // holds would leave them standing.
  record.body.played = core::Played{};
  record.body.staff = core::Staff{};
  record.body.weather = core::Weather{};
  record.body.queue = 3;
  record.body.next_restart_at = 9;
  build_snapshot_into(record, quiet, kRelay, 0s);
  EXPECT_EQ(record.body, build(quiet).body);
}

// Keep ignores the news in the given state and leaves the list already in the record, here the one
// with post "a". It is therefore right only while the record's news is still current. Build with
// the same state, which has no feeds, empties the list.
TEST(BuildSnapshot, KeepingTheNewsLeavesTheRecordsList) {
  CoordinatorState state;
  state.community.news.site.feed = feed({post(core::NewsSource::Site, "a", 2)});
  auto record = build(state);
  CoordinatorState without_news;
  build_snapshot_into(record, without_news, kRelay, 0s, NewsPart::Keep);
  EXPECT_EQ(record.body.news, build(state).body.news);
  build_snapshot_into(record, without_news, kRelay, 0s, NewsPart::Build);
  EXPECT_TRUE(record.body.news.posts.empty());
}

}  // namespace
}  // namespace kovra::runtime
