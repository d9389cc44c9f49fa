/*
 * Pins down the JSON text of a snapshot, when two snapshots count as equal, and when a new one
 * should be published. Many tests start from full_snapshot(), a heavily filled fixture, and
 * compare its text with golden files or a changed copy with the original. The change table edits
 * list entries by index and relies on the fixture's exact values, so an edit to the fixture can
 * call for new golden files and new table rows. Equality is checked from two sides: by
 * hand-written single changes and by a walk over the leaves of the body. The last tests cover
 * small comparison and text helpers that need no snapshot.
 */
#include "core/snapshot/snapshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/snapshot/snapshot_json.h"
#include "tests/core/snapshot/form_table.h"
#include "tests/core/snapshot/leaf_changes.h"

namespace kovra::core::testing {
namespace {

// The body text is the title plus a suffix, so "Update" gives "Update …". The two strings never
// match, which makes a mix-up of title and text visible in the golden files.
LocalText local_text(const char* title, bool fallback = false) {
  return LocalText{title, std::string(title) + " …", fallback};
}

// Every optional present, every list filled, every number at an awkward value.
Snapshot full_snapshot() {
  Snapshot s;
  // This is 2^53 + 1, which a double would round to 9007199254740992. The exact digits survive
  // only if seq stays an integer all the way into the text.
  s.seq = 9007199254740993u;  // above 2^53
  SnapshotBody& b = s.body;
  // The values are matched to members by position. Swapping two neighbouring members of the same
  // type would still compile and silently move the values, so check the golden files after any
  // reordering.
  b.launcher = LauncherState{"1.3.0",
                             true,
                             true,
                             "1.4.0",
                             true,
                             false,
                             false,
                             1767225600,
                             false,
                             false,
                             "1.3.5",
                             true,
                             true,
                             false,
                             true,
                             true,
                             VpnBypass::NoDirectPath};
  // auto_update is not set here and keeps its default. The change table sets it to true and
  // expects a difference, so that row works only while the default is false.
  b.settings.profile_name = "Survivor";
  b.settings.language = Language::Uk;
  b.settings.server_id = "eu-1";
  b.settings.ru_relay = true;
  b.config_error = ConfigError::BadText{"eu-2.name"};
  b.catalog_problem = DocumentError::Rollback{12, 9};
  b.catalog_outdated = true;
  b.catalog_newer_format = false;
  // The first server has live data and the second has none, so one list shows both an object and
  // an absent value. The quotes in the first name force escaping. The swap row in the change table
  // needs at least two differing entries here.
  b.servers = {
      ServerEntry{"eu-1", "KOVRA \"EU\" 1", "203.0.113.7:2302",
                  A2sInfo{"KOVRA EU 1", "chernarusplus", 57, 60, 38, "1.27.159674",
                          WorldTime{1439, 45, 640}},
                  true, true},
      ServerEntry{"v6", "IPv6", "[2001:db8::7]:2402", std::nullopt, true, false},
  };
  Readiness r;
  r.server_id = "eu-1";
  r.state = ReadinessState::ModsNotReady;
  r.notice = Problem::ModsMissing{1};
  // The first mod lacks one optional value and the second has them all. The change table clears
  // the workshop value of entry 0, so that value must stay present here for the row to be a real
  // change.
  r.mods = {ModEntry{"1559212036", "Community Framework", ModState::Missing, std::nullopt, "5512",
                     "5513"},
            ModEntry{"1564026768", "Code Lock", ModState::Ready, "88", "88", "88"}};
  r.server = A2sInfo{"KOVRA EU 1", "chernarusplus", 57, 60, 38, "1.27.159674", std::nullopt};
  r.mods_incomplete = false;
  r.client_version = "1.27.159674";
  r.version_unchecked = false;
  r.steam_login_unchecked = true;
  // The first value is 2^64 - 1, the largest 64-bit unsigned number. Passing it through a signed
  // type would turn it into -1 in the text.
  r.passport = PassportState::Accepted{18446744073709551615u, "1.27.159674", true};
  b.readiness = r;
  b.launch_problem = Problem::GameCrashed{CrashCause::GraphicsDriver};
  b.game_running = true;
  b.resting = true;
  b.launching = false;
  b.steam_restart_warning = true;
  b.steam_restarting = false;
  // The failure code is negative, and the change table replaces it with 15. Code that dropped the
  // sign would see no difference between the two.
  b.mods_job = ModsJob{true,
                       true,
                       {ModsJobItem{"1559212036", ModsJobPhase::Downloading, 1048576, 52428800}},
                       ModsJobProblem::ItemFailed{"1564026768", -15},
                       false};
  // Damaged must stay at index 1, because the change table reaches into that entry with std::get.
  // The tab inside the second file name has to be escaped in JSON.
  b.mod_check =
      ModCheck{"1559212036",
               ModCheckPhase::Redownloading,
               {ModFault::Unsigned{2}, ModFault::Damaged{{"addons/cf.pbo", "addons/a\tb.pbo"}},
                ModFault::Smaller{4096}}};
  // ClockOff must stay first: the change table replaces entry 0 with +125 to show that the sign
  // alone makes a difference. The link must also be present, since another row clears one of its
  // values.
  b.checkup = Checkup{CheckupPhase::Done,
                      "eu-1",
                      {Finding::ClockOff{-125}, Finding::LossFrom{2, LossPlace::Provider},
                       Finding::VpnRoute{{"WireGuard Tunnel"}}},
                      LinkStats{20, 3, 41, 12},
                      true,
                      1767225600};
  b.last_link = LinkSummary{1767225600, 1767229200, 2, 9, 31, 40, true, 1};
  b.steam_account =
      SteamAccount{"76561197960265729", "Сталкер", "data:image/png;base64,iVBORw0KGgo=", true};
  b.sign_in = SignIn{true, SignInState::SignedIn, SignInProblem::Failed, 3, SignInPhase::Ended};
  b.news.posts = {
      NewsPost{"site:patch-1-27", NewsSource::Site, 1767225600, local_text("Patch 1.27"),
               local_text("Патч 1.27"), local_text("Patch 1.27", true), local_text("Łatka 1.27"),
               local_text("Záplata 1.27"), local_text("Patch 1.27"),
               "site-patch-1-27-00cafe00babe0001", true},
      NewsPost{"steam:5012345678901234567", NewsSource::Steam, 1767139200, local_text("Update"),
               local_text("Update"), local_text("Update"), local_text("Update"),
               local_text("Update"), local_text("Update"), std::nullopt, false}};
  b.news.site = FeedState{true, false, std::nullopt};
  b.news.steam = FeedState{true, true, FeedProblem::Unreachable};
  b.news.loading = true;
  b.played = Played{360000, 1767225000};
  b.staff = Staff{false, {"moderator"}, {"kick", "ban"}};
  b.weather = Weather{-7, Sky::Snow, 12, 1767225300};
  // Zero is a present value and must be written as 0, not null. The change table clears it to
  // prove that 0 and absent are not equal.
  b.queue = 0;
  b.next_restart_at = 18014398509481985u;  // above 2^53
  return s;
}

std::string golden_path(const std::string& name) {
  return std::string(KOVRA_TEST_DATA_DIR) + "/snapshot/" + name;
}

// Compares with a golden file, which holds the text and one final line feed. With
// KOVRA_WRITE_GOLDEN set the file is written instead, for review.
void expect_golden(const std::string& name, const std::string& text) {
  // The path is fixed at build time by KOVRA_TEST_DATA_DIR, so the working directory of the test
  // run does not matter.
  const std::string path = golden_path(name);
  // In write mode nothing is compared, so a passing run says nothing about whether the text is
  // right. The target directory must already exist, as ofstream creates files but not directories.
  if (std::getenv("KOVRA_WRITE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << text << '\n';
    return;
  }
  // Binary mode keeps line feeds as they are. In text mode Windows would translate them, and the
  // byte comparison would no longer reflect the file's real content.
  std::ifstream in(path, std::ios::binary);
  // A failed ASSERT returns from this helper only. The calling test carries on, so one run can
  // report several missing golden files.
  ASSERT_TRUE(in) << path;
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), text + "\n") << name;
}

TEST(Snapshot, EmptyGolden) {
  const Snapshot empty;
  const std::string compact = snapshot_to_json(empty);
  expect_golden("empty.json", compact);
  expect_golden("empty.pretty.json", serialize_snapshot(empty, json::Layout::Indented));
  // rfind with position 0 can match only at the start, so this is a prefix test: seq must be the
  // first key, with the value 0.
  EXPECT_EQ(compact.rfind(R"({"seq":0,)", 0), 0u);
}

TEST(Snapshot, FullGolden) {
  const Snapshot full = full_snapshot();
  expect_golden("full.json", snapshot_to_json(full));
  expect_golden("full.pretty.json", serialize_snapshot(full, json::Layout::Indented));
}

TEST(Snapshot, AllTwentySevenKeysInOrderAndAbsentOnesNull) {
  // A default snapshot still writes every key. Absent optionals appear as null instead of being
  // left out, so a reader can count on all 27 being there.
  const auto value = json::parse(snapshot_to_json(Snapshot{}));
  ASSERT_TRUE(value);
  const auto* members = value->get_if<json::Object>();
  ASSERT_NE(members, nullptr);
  EXPECT_EQ(members->size(), 27u);
  const char* nulls[] = {"config_error",   "catalog_problem", "readiness", "launch_problem",
                         "mod_check",      "checkup",         "last_link", "steam_account",
                         "played",         "staff",           "weather",   "queue",
                         "next_restart_at"};
  std::size_t null_count = 0;
  for (const auto& [key, member] : *members)
    null_count += member.is_null() ? 1u : 0u;
  // The count and the loop below work together. The loop proves that the 13 named keys are null,
  // and the equal count proves that the other 14 are not.
  EXPECT_EQ(null_count, std::size(nulls));
  for (const char* key : nulls) {
    ASSERT_NE(value->find(key), nullptr) << key;
    EXPECT_TRUE(value->find(key)->is_null()) << key;
  }
  // A list with no entries is written as [], never as null.
  EXPECT_EQ(*value->find("servers"), json::Value(json::Array{}));

  // Key order: the pretty text puts each top-level key on a line of its own, in declared order.
  const std::string pretty = serialize_snapshot(full_snapshot(), json::Layout::Indented);
  const char* order[] = {"seq",
                         "launcher",
                         "settings",
                         "config_error",
                         "catalog_problem",
                         "catalog_outdated",
                         "catalog_newer_format",
                         "servers",
                         "readiness",
                         "launch_problem",
                         "game_running",
                         "resting",
                         "launching",
                         "steam_restart_warning",
                         "steam_restarting",
                         "mods_job",
                         "mod_check",
                         "checkup",
                         "last_link",
                         "steam_account",
                         "sign_in",
                         "news",
                         "played",
                         "staff",
                         "weather",
                         "queue",
                         "next_restart_at"};
  // The search pattern is a line feed, exactly two spaces and the quoted key, so a nested key of
  // the same name is not matched, being indented deeper. Each search starts just past the previous
  // hit, so a key that comes too early is not found and the test fails.
  std::size_t at = 0;
  for (const char* key : order) {
    const auto found = pretty.find("\n  \"" + std::string(key) + "\": ", at);
    ASSERT_NE(found, std::string::npos) << key;
    at = found + 1;
  }
}

TEST(Snapshot, CompactAndPrettyCarryTheSameMembers) {
  const Snapshot full = full_snapshot();
  const std::string compact = snapshot_to_json(full);
  // The fixture holds names with spaces, such as "Code Lock". The two texts can match only if
  // squeeze drops layout whitespace and leaves whitespace inside strings alone.
  EXPECT_EQ(squeeze(serialize_snapshot(full, json::Layout::Indented)), compact);
  EXPECT_NE(compact.find(R"("seq":9007199254740993)"), std::string::npos);
  // The closing brace in the pattern also pins next_restart_at as the last member of the object.
  EXPECT_NE(compact.find(R"("next_restart_at":18014398509481985})"), std::string::npos);
  EXPECT_NE(compact.find(R"("temperature":-7)"), std::string::npos);
}

// seq numbers a snapshot and is not part of its content. If it took part in the comparison, every
// new number would look like a change and unchanged state would be published again.
TEST(Snapshot, SeqAloneIsNoChange) {
  const Snapshot a = full_snapshot();
  Snapshot b = a;
  b.seq = a.seq + 1;
  EXPECT_TRUE(snapshot_content_eq(a, b));
  EXPECT_FALSE(should_publish(a, b.body));
}

// A snapshot with seq 0 is the placeholder, and anything is published over it, even an identical
// body. Only seq differs between the two checks: with 0 the answer is true, with 1 the same body
// is no longer news.
TEST(Snapshot, PlaceholderAlwaysCountsAsChanged) {
  const Snapshot placeholder;
  EXPECT_TRUE(should_publish(placeholder, placeholder.body));
  Snapshot first = placeholder;
  first.seq = 1;
  EXPECT_FALSE(should_publish(first, placeholder.body));
}

// Each row makes one edit to a fresh copy of the fixture, so rows cannot influence each other. The
// edit must give a value that differs from the fixture, or the row fails.
TEST(Snapshot, OneFieldChangesBreakEquality) {
  struct Change {
    const char* what;
    std::function<void(SnapshotBody&)> apply;
  };
  // Several rows sit on near misses. The next restart goes from 18014398509481985 to
  // 18014398509481984, which are the same number once converted to double, so a comparison through
  // floating point would miss it. Others change only letter case, a sign, list order, or a present
  // value to an absent one.
  const std::vector<Change> changes = {
      {"queue absent to 0", [](SnapshotBody& b) { b.queue.reset(); }},
      {"readiness null", [](SnapshotBody& b) { b.readiness.reset(); }},
      {"servers swap order", [](SnapshotBody& b) { std::swap(b.servers[0], b.servers[1]); }},
      {"server name case", [](SnapshotBody& b) { b.servers[0].name = "kovra \"EU\" 1"; }},
      {"composed vs decomposed", [](SnapshotBody& b) { b.steam_account->name = "Cafe\xcc\x81"; }},
      {"launcher update", [](SnapshotBody& b) { b.launcher.update.reset(); }},
      {"settings language", [](SnapshotBody& b) { b.settings.language = Language::En; }},
      {"settings auto_update", [](SnapshotBody& b) { b.settings.auto_update = true; }},
      {"config error case",
       [](SnapshotBody& b) { b.config_error = ConfigError::BadId{"eu-2.name"}; }},
      {"catalog rollback got",
       [](SnapshotBody& b) { b.catalog_problem = DocumentError::Rollback{12, 8}; }},
      {"catalog_outdated", [](SnapshotBody& b) { b.catalog_outdated = false; }},
      {"catalog_newer_format", [](SnapshotBody& b) { b.catalog_newer_format = true; }},
      {"live world time", [](SnapshotBody& b) { b.servers[0].live->world_time->minute = 0; }},
      {"readiness notice count",
       [](SnapshotBody& b) { b.readiness->notice = Problem::ModsMissing{2}; }},
      {"readiness mod workshop", [](SnapshotBody& b) { b.readiness->mods[0].workshop.reset(); }},
      {"passport outdated",
       [](SnapshotBody& b) {
         // std::get throws if the variant holds another alternative, so the fixture's passport
         // must remain Accepted.
         std::get<PassportState::Accepted>(b.readiness->passport.value).outdated = false;
       }},
      {"launch problem cause",
       [](SnapshotBody& b) { b.launch_problem = Problem::GameCrashed{std::nullopt}; }},
      {"game_running", [](SnapshotBody& b) { b.game_running = false; }},
      {"resting", [](SnapshotBody& b) { b.resting = false; }},
      {"launching", [](SnapshotBody& b) { b.launching = true; }},
      {"steam_restart_warning", [](SnapshotBody& b) { b.steam_restart_warning = false; }},
      {"steam_restarting", [](SnapshotBody& b) { b.steam_restarting = true; }},
      {"mods job item bytes", [](SnapshotBody& b) { b.mods_job.items[0].downloaded += 1; }},
      {"mods job result",
       [](SnapshotBody& b) { b.mods_job.problem = ModsJobProblem::ItemFailed{"1564026768", 15}; }},
      {"mod check damaged names",
       [](SnapshotBody& b) {
         std::get<ModFault::Damaged>(b.mod_check->faults[1].value)
             .names.emplace_back("addons/cf2.pbo");
       }},
      {"checkup clock sign",
       [](SnapshotBody& b) { b.checkup->findings[0] = Finding::ClockOff{125}; }},
      {"checkup link spread", [](SnapshotBody& b) { b.checkup->link->spread_ms.reset(); }},
      {"last link signal", [](SnapshotBody& b) { b.last_link->weakest_signal = 41; }},
      {"account verified", [](SnapshotBody& b) { b.steam_account->verified = false; }},
      {"sign-in problem", [](SnapshotBody& b) { b.sign_in.problem = SignInProblem::Denied; }},
      {"sign-in attempt", [](SnapshotBody& b) { b.sign_in.attempt = 4; }},
      {"sign-in phase", [](SnapshotBody& b) { b.sign_in.phase = SignInPhase::Expired; }},
      {"news de fallback", [](SnapshotBody& b) { b.news.posts[0].de.fallback = true; }},
      {"news unread", [](SnapshotBody& b) { b.news.posts[1].unread = true; }},
      {"steam feed problem", [](SnapshotBody& b) { b.news.steam.problem = FeedProblem::BadData; }},
      {"news loading", [](SnapshotBody& b) { b.news.loading = false; }},
      {"played last_seen", [](SnapshotBody& b) { b.played->last_seen.reset(); }},
      {"staff actions order",
       [](SnapshotBody& b) { std::swap(b.staff->actions[0], b.staff->actions[1]); }},
      {"weather temperature", [](SnapshotBody& b) { b.weather->temperature = 7; }},
      {"next restart", [](SnapshotBody& b) { b.next_restart_at = 18014398509481984u; }},
  };
  const Snapshot base = full_snapshot();
  for (const auto& change : changes) {
    Snapshot changed = base;
    change.apply(changed.body);
    changed.seq = base.seq;
    EXPECT_FALSE(snapshot_content_eq(base, changed)) << change.what;
    EXPECT_TRUE(should_publish(base, changed.body)) << change.what;
  }
}

// Complements the hand-written table: the walk changes one leaf of walked.body at a time in place,
// calls back while the change is there, and then undoes it. A member left out of equality or of
// the JSON is reported by its path.
TEST(Snapshot, EveryLeafOfTheTreeTakesPartInEquality) {
  const Snapshot base = full_snapshot();
  Snapshot walked = base;
  const std::string base_text = snapshot_to_json(base);
  std::size_t leaves = 0;
  // The callback sees the changes through its reference to walked, so the tree handed to the walk
  // must be that same object. seq stays equal to the base, so any difference in the text comes
  // from the body.
  for_each_leaf_change(walked.body, "", [&](const std::string& path) {
    ++leaves;
    EXPECT_NE(walked.body, base.body) << path;
    // The change is real: it shows in what the screen receives.
    EXPECT_NE(snapshot_to_json(walked), base_text) << path;
  });
  EXPECT_TRUE(snapshot_content_eq(walked, base));  // every change was undone
  // The lower bound guards against a walk that visits little or nothing, which would otherwise
  // pass without checking anything.
  EXPECT_GT(leaves, 250u);
}

// Edits a string in a list, a nested text and a whole list of the copy. Shared storage behind any
// of these would let the edits show up in the original.
TEST(Snapshot, CopiesShareNothing) {
  const Snapshot original = full_snapshot();
  Snapshot copy = original;
  EXPECT_EQ(copy.seq, original.seq);
  EXPECT_TRUE(snapshot_content_eq(copy, original));
  copy.body.readiness->mods[0].name += "!";
  copy.body.news.posts[0].en.title += "!";
  copy.body.checkup->findings.clear();
  // The expected text comes from a newly built fixture, so full_snapshot() must give the same
  // values on every call, with no clock or random input.
  EXPECT_EQ(snapshot_to_json(original), snapshot_to_json(full_snapshot()));
}

// An absent first list equals nothing, not even an empty list, while a present empty list does
// equal an empty one. Otherwise order, length, letter case and an absent second value all count.
TEST(Snapshot, ModListEquality) {
  const std::vector<ModKey> warned = {{"1", "a"}, {"2", std::nullopt}};
  EXPECT_FALSE(mod_list_eq(std::nullopt, {}));
  EXPECT_FALSE(mod_list_eq(std::nullopt, warned));
  EXPECT_TRUE(mod_list_eq(std::vector<ModKey>{}, {}));
  EXPECT_TRUE(mod_list_eq(warned, warned));
  EXPECT_FALSE(
      mod_list_eq(std::vector<ModKey>{{"2", std::nullopt}, {"1", "a"}}, warned));  // order counts
  EXPECT_FALSE(mod_list_eq(std::vector<ModKey>{{"1", "a"}}, warned));
  EXPECT_FALSE(mod_list_eq(std::vector<ModKey>{{"1", "a"}, {"2", "b"}}, warned));
  EXPECT_FALSE(mod_list_eq(std::vector<ModKey>{{"1", "A"}, {"2", std::nullopt}}, warned));
}

// An absent first pair always differs. Within a pair, an absent second text and a present one
// differ in both directions, and two absent ones are equal.
TEST(Snapshot, PairDiffers) {
  EXPECT_TRUE(pair_differs(std::nullopt, {"a", std::nullopt}));
  EXPECT_FALSE(pair_differs(TextPair{"a", std::nullopt}, {"a", std::nullopt}));
  EXPECT_TRUE(pair_differs(TextPair{"a", std::nullopt}, {"b", std::nullopt}));
  EXPECT_TRUE(pair_differs(TextPair{"a", "x"}, {"a", std::nullopt}));
  EXPECT_TRUE(pair_differs(TextPair{"a", std::nullopt}, {"a", "x"}));
  EXPECT_FALSE(pair_differs(TextPair{"a", "x"}, {"a", "x"}));
  EXPECT_TRUE(pair_differs(TextPair{"a", "x"}, {"a", "y"}));
}

// Empty device lists are written as empty arrays, and quotes inside a label are escaped.
TEST(Snapshot, VoiceDevicesAndStartedText) {
  EXPECT_EQ(serialize_voice_devices(VoiceDeviceList{}), R"({"inputs":[],"outputs":[]})");
  EXPECT_EQ(
      serialize_voice_devices(VoiceDeviceList{{{"mic-1", "USB \"Mic\""}}, {{"out-1", "Speakers"}}}),
      R"({"inputs":[{"deviceId":"mic-1","label":"USB \"Mic\""}],"outputs":[{"deviceId":"out-1","label":"Speakers"}]})");
  EXPECT_EQ(game_started_text(), "game started");
}

}  // namespace
}  // namespace kovra::core::testing
