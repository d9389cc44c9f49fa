/*
 * Checks the binding to Steam's library and the helper run built on it, both against a fake
 * library driven by a script. The script sets which entry points exist, which messages each frame
 * delivers and what state each item shows. The fixture places the fake under the path that
 * load_steam_api looks for, and fake_steam() then tells which calls were made. On top of this,
 * run_workshop_helper moves items through subscription and download pass by pass, writes its lines
 * through HelperIo and returns an exit code.
 */
#include "platform/steam/steam_api.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#endif

#include <functional>

#include "platform/steam/helper_mode.h"
#include "tests/support/fake_steam_library.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

using core::ModsJobProblem;
using core::SteamEvent;
using test::FakeOs;
using test::FakeSteamScript;
using test::TempDir;

// The file on disk is just a marker that lets the existence check pass; the functions come from
// the fake registered under the same path. Without that registration a load fails, which one test
// uses.
class SteamApiTest : public ::testing::Test {
 protected:
  SteamApiTest() { dir.write("steam_api64.dll", "MZ"); }

  // Each call replaces the fake library, so a test can load several scripts in turn. The tests
  // count on fake_steam() starting afresh with each one.
  std::expected<SteamApi, ModsJobProblem> load(FakeSteamScript script = {}) {
    os.steam_library->libraries[dir / "steam_api64.dll"] =
        test::make_fake_steam_library(std::move(script));
    return load_steam_api(*os.services(), dir.path(), kGameAppNumber);
  }

  TempDir dir;
  FakeOs os;
};

TEST_F(SteamApiTest, LoadsBindsAndStarts) {
  auto api = load();
  ASSERT_TRUE(api);
  EXPECT_EQ(api->pipe, 7);
  EXPECT_EQ(api->app_id, 221100u);
  // The order matters: start the library, switch it to manual dispatch, then fetch the two
  // interfaces. Later tests rely on it by reading calls[2] and calls[3].
  EXPECT_EQ(test::fake_steam().calls,
            (std::vector<std::string>{"InitFlat", "ManualDispatch_Init", "SteamAPI_SteamUGC_v021",
                                      "SteamAPI_SteamUser_v023"}));
  EXPECT_EQ(os.steam_library->loads(), std::vector<std::filesystem::path>{dir / "steam_api64.dll"});
}

TEST_F(SteamApiTest, RelativeOrMissingLibraryIsUnsupportedWithoutLoading) {
  // A refusal must come before the library is loaded, since loading alone already runs the
  // library's start-up code. Hence the check that loads() stays empty.
  EXPECT_EQ(load_steam_api(*os.services(), "relative/steam", kGameAppNumber).error(),
            ModsJobProblem{ModsJobProblem::Unsupported{}});
  TempDir empty;
  EXPECT_EQ(load_steam_api(*os.services(), empty.path(), kGameAppNumber).error(),
            ModsJobProblem{ModsJobProblem::Unsupported{}});
  EXPECT_TRUE(os.steam_library->loads().empty());
}

TEST_F(SteamApiTest, LibraryThatDoesNotLoadIsAHelperFailure) {
  // The file exists but no fake is registered for it, so the load itself fails. That is
  // HelperFailed, unlike the Unsupported given for a file that is not there.
  EXPECT_EQ(load_steam_api(*os.services(), dir.path(), kGameAppNumber).error(),
            ModsJobProblem{ModsJobProblem::HelperFailed{}});
}

TEST_F(SteamApiTest, MissingEntryPointsAreUnsupported) {
  // The start functions are removed as a pair because either one is enough. The entry points are
  // checked before the start, so a library lacking one is left without a call.
  for (const std::set<std::string>& missing :
       {std::set<std::string>{"SteamAPI_ISteamUGC_GetItemDownloadInfo"},
        std::set<std::string>{"SteamAPI_InitFlat", "SteamAPI_Init"},
        std::set<std::string>{"SteamAPI_ManualDispatch_GetAPICallResult"}}) {
    FakeSteamScript script;
    script.missing = missing;
    EXPECT_EQ(load(script).error(), ModsJobProblem{ModsJobProblem::Unsupported{}})
        << *missing.begin();
    EXPECT_TRUE(test::fake_steam().calls.empty()) << "nothing was started";
  }
  FakeSteamScript old_ugc;
  // This accessor is the one the fake exports, and it is too old to be bound; v018 in the next
  // test is accepted.
  old_ugc.ugc_accessor = "SteamAPI_SteamUGC_v015";
  EXPECT_EQ(load(old_ugc).error(), ModsJobProblem{ModsJobProblem::Unsupported{}});
}

TEST_F(SteamApiTest, BindsTheNewestAccessorExported) {
  FakeSteamScript script;
  script.ugc_accessor = "SteamAPI_SteamUGC_v018";
  script.user_accessor = "SteamAPI_SteamUser_v021";
  ASSERT_TRUE(load(script));
  EXPECT_EQ(test::fake_steam().calls[2], "SteamAPI_SteamUGC_v018");
  EXPECT_EQ(test::fake_steam().calls[3], "SteamAPI_SteamUser_v021");
}

TEST_F(SteamApiTest, StartsThroughInitWhenInitFlatIsMissing) {
  FakeSteamScript script;
  // Init reports success as a bool, while InitFlat returns a number where the scripted 1 and 2
  // mean refusal. Both kinds of failure end as SteamUnavailable.
  script.missing = {"SteamAPI_InitFlat"};
  ASSERT_TRUE(load(script));
  EXPECT_EQ(test::fake_steam().calls[0], "Init");

  script.init_result = false;
  EXPECT_EQ(load(script).error(), ModsJobProblem{ModsJobProblem::SteamUnavailable{}});
}

TEST_F(SteamApiTest, SteamThatDoesNotStartIsUnavailable) {
  FakeSteamScript refused;
  // A refused start leaves nothing to undo, so no shutdown is expected. In the second case the
  // start succeeds and the user is missing, so the library must be shut down once before the error
  // is returned.
  refused.init_flat_result = 2;
  EXPECT_EQ(load(refused).error(), ModsJobProblem{ModsJobProblem::SteamUnavailable{}});
  EXPECT_EQ(test::fake_steam().shutdowns, 0);

  FakeSteamScript no_user;
  no_user.user_present = false;
  EXPECT_EQ(load(no_user).error(), ModsJobProblem{ModsJobProblem::SteamUnavailable{}});
  EXPECT_EQ(test::fake_steam().shutdowns, 1) << "a started library is shut down again";
}

TEST_F(SteamApiTest, PumpKeepsDownloadsOfTheAppAndSubscriptionResults) {
  FakeSteamScript script;
  // Three of these nine messages become events. Dropped are the download for app 440, the 3406
  // record cut to 23 bytes, call 1014 with no scripted result, call 1015 that belongs to callback
  // 3405, and the messages 703 and 304. The last download is kept although its result is 15:
  // failures are passed on for the helper to report.
  script.frames = {{
      test::download_result(221100, 11, 1),
      test::download_result(440, 12, 1),
      test::FakeCallback{3406, std::vector<std::uint8_t>(23, 0)},
      test::call_completed(1013, 1313),
      test::call_completed(1014, 1313),
      test::call_completed(1015, 3405),
      test::FakeCallback{703, {}},
      test::FakeCallback{304, std::vector<std::uint8_t>(8, 0)},
      test::download_result(221100, 13, 15),
  }};
  script.call_results[1013] = test::subscribe_result(1, 13);
  auto api = load(script);
  ASSERT_TRUE(api);
  const std::vector<SteamEvent> want = {
      {SteamEvent::Kind::Downloaded, 1, 11},
      {SteamEvent::Kind::Subscribed, 1, 13},
      {SteamEvent::Kind::Downloaded, 15, 13},
  };
  EXPECT_EQ(pump_steam_callbacks(*api), want);
  EXPECT_EQ(test::fake_steam().frees, 9) << "every message is freed";
  // Results are fetched for calls 1013 and 1014, which completed as 1313, and not for 1015.
  EXPECT_EQ(test::fake_steam().expected_callbacks, (std::vector<std::int32_t>{1313, 1313}));
  EXPECT_TRUE(pump_steam_callbacks(*api).empty());
}

TEST_F(SteamApiTest, FailedCallResultIsIgnored) {
  FakeSteamScript script;
  script.frames = {{test::call_completed(1013, 1313)}};
  // The record itself is well formed and names success, so just the failure flag can make the pump
  // drop it.
  script.call_results[1013] = test::subscribe_result(1, 13);
  script.call_result_failed = true;
  auto api = load(script);
  ASSERT_TRUE(api);
  EXPECT_TRUE(pump_steam_callbacks(*api).empty());
}

// Fields are read at fixed offsets: the callback number at byte 4 (0x0D4E is 3406), an address in
// bytes 8 to 15 with the lowest byte first, and the payload size at 16.
TEST(SteamRecords, DecodedFromLittleEndianBytes) {
  std::array<std::uint8_t, 24> message{};
  message[4] = 0x4E;  // 3406
  message[5] = 0x0D;
  message[8] = 0x10;
  message[15] = 0x7F;
  message[16] = 24;
  EXPECT_EQ(decode_callback_message(message), (CallbackMessage{3406, 0x7F00000000000010u, 24}));

  // The call number fills bytes 0 to 7 and the callback number starts at byte 8. With 15 bytes
  // left the record is refused, although the bytes that are set are still there.
  std::vector<std::uint8_t> completed(16, 0);
  completed[0] = 5;
  completed[8] = 0x21;  // 1313
  completed[9] = 0x05;
  EXPECT_EQ(decode_call_completed(completed), (CallCompleted{5, 1313}));
  completed.pop_back();
  EXPECT_FALSE(decode_call_completed(completed));

  // The result is a signed 32-bit number, so 0xFFFFFFFE reads as -2; the item number starts at
  // byte 8, after four unused bytes.
  std::array<std::uint8_t, 16> subscribe{};
  subscribe[0] = 0xFE;  // -2
  subscribe[1] = subscribe[2] = subscribe[3] = 0xFF;
  subscribe[8] = 9;
  EXPECT_EQ(decode_subscribe_result(subscribe), (SteamEvent{SteamEvent::Kind::Subscribed, -2, 9}));
}

// ---- the helper's run through the fake library ------------------------------------------------

class ScriptedIo final : public HelperIo {
 public:
  std::vector<std::string> lines;
  std::vector<int> line_passes;       // the pass each line was written in; 0 before the first
  // Counts the input checks answered with false before the input ends. With 1, the first check has
  // pass 0 and goes on, and the second has pass 1 and ends, so one full pass runs; 0 ends it at
  // the first check.
  int passes_before_input_ends = -1;  // never
  int pauses = 0;
  bool watcher_starts = true;
  int watch_starts = 0;

  bool start_input_watch() override {
    ++watch_starts;
    return watcher_starts;
  }
  void write_line(std::string_view line) override {
    lines.emplace_back(line);
    // checks_ has already counted the current pass, so lines of the first pass record 1. This
    // holds as long as the helper asks input_ended once per pass.
    line_passes.push_back(checks_);
  }
  bool input_ended() override {
    const int pass = checks_++;
    return passes_before_input_ends >= 0 && pass >= passes_before_input_ends;
  }
  // Checks the length but does not sleep. A run of 364 passes would otherwise take about three
  // minutes.
  void pause(std::chrono::milliseconds duration) override {
    EXPECT_EQ(duration, std::chrono::milliseconds(500));
    ++pauses;
  }

 private:
  int checks_ = 0;
};

std::string line(std::string_view text) {
  return std::string(core::kHelperMarker) + std::string(text);
}

class HelperModeTest : public SteamApiTest {
 protected:
  // The first argument is the Steam folder and the rest are ids. The folder's text lives in a
  // member because args hold views of it, and the watcher test uses it again after run has
  // returned.
  int run(FakeSteamScript script, std::vector<std::string_view> ids) {
    os.steam_library->libraries[dir / "steam_api64.dll"] =
        test::make_fake_steam_library(std::move(script));
    steam = dir.path().string();
    std::vector<std::string_view> args = {steam};
    args.insert(args.end(), ids.begin(), ids.end());
    return run_workshop_helper(*os.services(), args, io);
  }
  std::string steam;
  ScriptedIo io;
};

TEST_F(HelperModeTest, ExitThreeWhenSteamsLibraryIsMissing) {
  // Exit code 3 covers both an unusable library and a Steam that does not start; the "fail" line
  // tells them apart, and no "ready" comes before it.
  EXPECT_EQ(run_workshop_helper(*os.services(), std::vector<std::string_view>{"relative"}, io), 3);
  EXPECT_EQ(io.lines, std::vector<std::string>{line("fail unsupported")});
}

TEST_F(HelperModeTest, ExitThreeWhenSteamDoesNotStart) {
  FakeSteamScript script;
  script.init_flat_result = 1;
  EXPECT_EQ(run(script, {"5"}), 3);
  EXPECT_EQ(io.lines, std::vector<std::string>{line("fail steam")});
}

TEST_F(HelperModeTest, ExitZeroOnceTheDownloadIsConfirmed) {
  FakeSteamScript script;
  // One state is used per pass, and the last one holds from then on. The item is unknown in pass 1
  // and gets subscribed, downloads in pass 2 (0x11, written as 17) and is installed in pass 3
  // (0x5). The bytes 10 of 100 appear just in the downloading line, though the script still offers
  // them later.
  script.states[5] = {0x0, 0x11, 0x5};
  script.download_info[5] = {10, 100};
  script.frames = {{}, {test::call_completed(1005, 1313)}, {test::download_result(221100, 5, 1)}};
  script.call_results[1005] = test::subscribe_result(1, 5);
  EXPECT_EQ(run(script, {"x", "0005"}), 0);
  EXPECT_EQ(io.lines,
            (std::vector<std::string>{line("ready"), line("item 5 0 0 0"), line("item 5 17 10 100"),
                                      line("item 5 5 0 0"), line("done")}));
  // "0005" becomes the number 5 and "x" is dropped, so there is one subscription.
  EXPECT_EQ(test::fake_steam().subscribed, std::vector<std::uint64_t>{5});
  EXPECT_EQ(test::fake_steam().downloads, (std::vector<std::pair<std::uint64_t, bool>>{{5, true}}));
  EXPECT_EQ(test::fake_steam().shutdowns, 1);
  // Three passes have two pauses between them; the pass that finishes the work does not wait.
  EXPECT_EQ(io.pauses, 2);
}

TEST_F(HelperModeTest, ExitOneWhenTheInputEnds) {
  FakeSteamScript script;
  script.states[5] = {0x11};
  // One pass writes the item's state, then the second input check ends the run. Steam is still
  // shut down on this way out.
  io.passes_before_input_ends = 1;
  EXPECT_EQ(run(script, {"5"}), 1);
  EXPECT_EQ(io.lines, (std::vector<std::string>{line("ready"), line("item 5 17 0 0")}));
  EXPECT_EQ(test::fake_steam().shutdowns, 1);
}

TEST_F(HelperModeTest, ExitTwoAfterTenSignedOutPasses) {
  FakeSteamScript script;
  script.logged_on = {false};
  script.states[5] = {0x11};
  EXPECT_EQ(run(script, {"5"}), 2);
  EXPECT_EQ(io.lines.back(), line("fail signed-out"));
  EXPECT_EQ(test::fake_steam().shutdowns, 1);
}

TEST_F(HelperModeTest, FailedItemsGetOneErrorLine) {
  FakeSteamScript script;
  // A refused subscription is reported with result 2 by the helper, while 54 is the result carried
  // by the download message. Failed items count as finished, so the exit code is still 0.
  script.refuse_subscription = {6};
  script.states[7] = {0x11};
  script.frames = {{}, {test::download_result(221100, 7, 54)}};
  EXPECT_EQ(run(script, {"6", "7"}), 0);
  EXPECT_EQ(io.lines,
            (std::vector<std::string>{line("ready"), line("error 6 2"), line("item 7 17 0 0"),
                                      line("error 7 54"), line("done")}));
}

TEST_F(HelperModeTest, NoIdsIsDoneAtOnce) {
  EXPECT_EQ(run({}, {"abc"}), 0);
  EXPECT_EQ(io.lines, (std::vector<std::string>{line("ready"), line("done")}));
}

TEST_F(HelperModeTest, ASystemWithoutTheLoaderIsUnsupportedThoughTheFileIsThere) {
  // Without a loader the answer is Unsupported and no load is tried, unlike a load that is tried
  // and fails.
  os.steam_library->can_load = false;
  EXPECT_EQ(run({}, {"5"}), 3);
  EXPECT_EQ(io.lines, std::vector<std::string>{line("fail unsupported")});
  EXPECT_TRUE(os.steam_library->loads().empty());
}

TEST_F(HelperModeTest, WithoutItsInputWatcherTheHelperEndsBeforeSteamAndSilently) {
  // The watcher is started before the library is loaded, so that no helper runs on without
  // noticing that its input has ended. Nothing is written in this case; the exit code alone tells.
  io.watcher_starts = false;
  EXPECT_EQ(run({}, {"5"}), kHelperWatcherExit);
  EXPECT_TRUE(io.lines.empty());
  EXPECT_TRUE(os.steam_library->loads().empty());
  EXPECT_NE(kHelperWatcherExit, 0);

  // The process's own streams end the same way when no thread can be made for the watcher.
#ifndef _WIN32
  // The streams set the broken-pipe signal aside; the test program gets its own back.
  struct sigaction before{};
  ::sigaction(SIGPIPE, nullptr, &before);
#endif
  // The function given here starts threads; returning false stands for a thread that could not be
  // made.
  auto standard = standard_helper_io([](std::function<void()>) { return false; });
  const std::vector<std::string_view> args = {steam, "5"};
  EXPECT_EQ(run_workshop_helper(*os.services(), args, *standard), kHelperWatcherExit);
#ifndef _WIN32
  ::sigaction(SIGPIPE, &before, nullptr);
#endif
  EXPECT_TRUE(os.steam_library->loads().empty());
}

// Whole runs through the fake library: exit code and every line.
TEST_F(HelperModeTest, RunsToTheirCodesAndLines) {
  struct Row {
    std::string name;
    std::function<void(FakeSteamScript&)> script;
    std::vector<std::string_view> ids;
    int passes_before_input_ends = -1;
    int code = 0;
    std::vector<std::string> lines;
  };
  // The item counts as installed from the start, and its success message comes in the numbered
  // pass: 3 gives two empty frames and then the message. resize also cuts longer lists, so call
  // this before adding other frames.
  const auto installed_ok = [](FakeSteamScript& s, std::uint64_t id, int pass) {
    s.states[id] = {0x5};
    s.frames.resize(static_cast<std::size_t>(pass));
    s.frames.back().push_back(test::download_result(221100, id, 1));
  };
  // Signs follow the same rule as elsewhere: "+13" counts, but "++15" and "1 6" do not. In the row
  // whose input has already ended, the code is 1 and no "done" appears, so the input is checked
  // before an empty list is called finished.
  const std::vector<Row> rows = {
      {"only the decimal ids count",
       [&](FakeSteamScript& s) {
         installed_ok(s, 12, 1);
         s.frames.back().push_back(test::download_result(221100, 13, 1));
         s.states[13] = {0x5};
       },
       {"12", "+13", "-14", "x", "", "++15", "1 6"},
       -1,
       0,
       {line("ready"), line("item 12 5 0 0"), line("item 13 5 0 0"), line("done")}},
      {"no id at all", [](FakeSteamScript&) {}, {"abc"}, -1, 0, {line("ready"), line("done")}},
      {"no id and the input already ended", [](FakeSteamScript&) {}, {}, 0, 1, {line("ready")}},
      {"an id given twice is asked and reported once",
       [](FakeSteamScript& s) {
         s.states[5] = {0x0};
         s.states[7] = {0x0};
       },
       {"5", "7", "005", "5"},
       1,
       1,
       {line("ready"), line("item 5 0 0 0"), line("item 7 0 0 0")}},
      {"a refused subscription fails only its item",
       [&](FakeSteamScript& s) {
         s.refuse_subscription = {6};
         installed_ok(s, 7, 2);
       },
       {"6", "7"},
       -1,
       0,
       {line("ready"), line("error 6 2"), line("item 7 5 0 0"), line("done")}},
      {"an installed item is asked once and done when Steam says so",
       [&](FakeSteamScript& s) { installed_ok(s, 5, 3); },
       {"5"},
       -1,
       0,
       {line("ready"), line("item 5 5 0 0"), line("done")}},
      {"a failed item gets no second error, an unchanged item no second line",
       [](FakeSteamScript& s) {
         // Item 6 has already failed when its download result 9 arrives, so no second error
         // follows. Item 7 hears of its success while its state is still 0x11, and is done once
         // 0x5 shows.
         s.refuse_subscription = {6};
         s.states[7] = {0x11, 0x11, 0x5};
         s.frames = {{},
                     {test::download_result(221100, 6, 9), test::download_result(221100, 7, 1)}};
       },
       {"6", "7"},
       -1,
       0,
       {line("ready"), line("error 6 2"), line("item 7 17 0 0"), line("item 7 5 0 0"),
        line("done")}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    FakeSteamScript script;
    row.script(script);
    // A new object also sets the pass count back; otherwise the next row would begin in the middle
    // of the last one's count.
    io = ScriptedIo{};
    io.passes_before_input_ends = row.passes_before_input_ends;
    EXPECT_EQ(run(script, row.ids), row.code);
    EXPECT_EQ(io.lines, row.lines);
  }
}

TEST_F(HelperModeTest, OnlyTheFirst256IdsAreTaken) {
  // These strings must outlive ids, which holds views of them.
  std::vector<std::string> texts;
  for (int i = 1; i <= 300; ++i)
    texts.push_back(std::to_string(i));
  const std::vector<std::string_view> ids(texts.begin(), texts.end());
  // One pass is enough for the requests to go out. They keep the order given, so 256 is the last
  // and 257 to 300 are dropped.
  io.passes_before_input_ends = 1;
  EXPECT_EQ(run({}, ids), 1);
  const auto& subscribed = test::fake_steam().subscribed;
  ASSERT_EQ(subscribed.size(), 256U);
  EXPECT_EQ(subscribed.front(), 1U);
  EXPECT_EQ(subscribed.back(), 256U);
}

// A subscription that never shows waits 40 passes after its request; a download that never starts
// is asked again after 120 quiet passes, three times in all, and given up 120 passes later.
TEST_F(HelperModeTest, StuckItemsTimeOutInTheirPass) {
  struct Row {
    std::string name;
    std::uint32_t state = 0;
    std::vector<std::uint64_t> subscribed;
    std::vector<int> download_passes;
    int error_pass = 0;
  };
  // The first row asks in pass 1 and gives up in 1 + 40 = 41. In the second, state 0x1 already
  // means subscribed, so just downloads are asked for: 120 quiet passes lie between requests,
  // which puts them 121 apart at 1, 122 and 243, with the error at 364.
  const std::vector<Row> rows = {
      {"never subscribed", 0x0, {5}, {}, 41},
      {"never downloading", 0x1, {}, {1, 122, 243}, 364},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    FakeSteamScript script;
    script.states[5] = {row.state};
    io = ScriptedIo{};
    EXPECT_EQ(run(script, {"5"}), 0);
    EXPECT_EQ(test::fake_steam().subscribed, row.subscribed);
    EXPECT_EQ(test::fake_steam().download_frames, row.download_passes);
    const std::string item = "item 5 " + std::to_string(row.state) + " 0 0";
    EXPECT_EQ(io.lines, (std::vector<std::string>{line("ready"), line(item), line("error 5 16"),
                                                  line("done")}));
    // "ready" comes before the first pass, the state line in pass 1, and the error and "done"
    // share the pass in which the item is given up.
    EXPECT_EQ(io.line_passes, (std::vector<int>{0, 1, row.error_pass, row.error_pass}));
  }
}

TEST_F(HelperModeTest, OnlyTenSignedOutPassesInARowEndTheHelper) {
  FakeSteamScript script;
  script.states[5] = {0x11};
  script.logged_on = {false};
  EXPECT_EQ(run(script, {"5"}), 2);
  EXPECT_EQ(io.lines, (std::vector<std::string>{line("ready"), line("item 5 17 0 0"),
                                                line("fail signed-out")}));
  EXPECT_EQ(io.line_passes.back(), 10);

  // Nine signed-out passes, one signed in, then nine more and one signed in. If the count were not
  // set back by a sign-in, the run would end in pass 11; instead it lasts until the input ends
  // after 25 passes.
  script.logged_on.assign(9, false);
  script.logged_on.push_back(true);
  script.logged_on.insert(script.logged_on.end(), 9, false);
  script.logged_on.push_back(true);
  io = ScriptedIo{};
  io.passes_before_input_ends = 25;
  EXPECT_EQ(run(script, {"5"}), 1);
  EXPECT_EQ(io.lines, (std::vector<std::string>{line("ready"), line("item 5 17 0 0")}));
  EXPECT_EQ(test::fake_steam().shutdowns, 1);
}

}  // namespace
}  // namespace kovra::platform
