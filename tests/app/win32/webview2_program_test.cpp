// kovra.exe with its real WebView2 host, against a WebView2 Runtime of the tests' own: WebView2's
// loader, linked into the program, finds the stand-in's client library through
// WEBVIEW2_BROWSER_EXECUTABLE_FOLDER (programs/webview2_runtime/). The stand-in acts as the page
// and the browser as each test's script says, and records what the program did with the view.

#include "app/win32/start_failure.h"
#include "app/win32/window_launcher.h"
#include "tests/support/programs.h"
#include "tests/support/roaming_folder_win32.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#if KOVRA_WEBVIEW2_BUILT

namespace kovra::test::webview2_program {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kPage = "http://kovra.localhost/index.html";
constexpr std::string_view kCover = "http://cover.localhost/abc-0123456789abcdef";

// The box the program shows for `failure`, in the language it speaks here: the system's, as no
// language was chosen.
std::string box_for(const app::StartFailure& failure) {
  return app::message_box_file_text(app::start_problem_box(
      failure, app::box_language(std::nullopt, ::GetUserDefaultUILanguage())));
}

// What one run of the program left: its end, the stand-in's record, and the box it would have
// shown.
struct ProgramRun {
  std::optional<int> code;
  std::string output;
  std::vector<std::string> record;
  std::optional<std::string> box;

  [[nodiscard]] bool has(std::string_view line) const {
    return std::find(record.begin(), record.end(), line) != record.end();
  }
  // The first line from `from` on that starts with `prefix`; record.size() when none does.
  [[nodiscard]] std::size_t find(std::string_view prefix, std::size_t from = 0) const {
    for (std::size_t i = from; i < record.size(); ++i)
      if (record[i].starts_with(prefix))
        return i;
    return record.size();
  }
  [[nodiscard]] std::size_t count(std::string_view prefix) const {
    return static_cast<std::size_t>(
        std::count_if(record.begin(), record.end(),
                      [&](const std::string& line) { return line.starts_with(prefix); }));
  }
  [[nodiscard]] std::string all() const {
    std::string text = output + "\n--- record:\n";
    for (const auto& line : record)
      text += line.substr(0, 300) + "\n";
    return text;
  }
};

class Webview2Program : public ::testing::Test {
 protected:
  // Runs kovra.exe to its end with `script` for the stand-in, started as `show` says.
  ProgramRun run(const std::string& script, std::optional<int> show = std::nullopt) {
    return run_with(script, show, std::nullopt);
  }
  // The same with the window's clock at 0 ms, moved by the script's "clock" steps.
  ProgramRun run_on_clock(const std::string& script) { return run_with(script, std::nullopt, "0"); }

  ProgramRun run_with(const std::string& script, std::optional<int> show,
                      std::optional<std::string> clock) {
    const auto script_file = dir_ / "script.txt";
    const auto record_file = dir_ / "record.txt";
    const auto box_file = dir_ / "box.txt";
    write_file(script_file, script);
    std::filesystem::remove(record_file);
    std::filesystem::remove(box_file);
    const auto runtime = std::filesystem::absolute(KOVRA_WEBVIEW2_STAND_IN_FOLDER);
    const auto end = run_program({KOVRA_PROGRAM},
                                 {{"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", runtime.string()},
                                  {"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", std::nullopt},
                                  {"KOVRA_TEST_WEBVIEW2_SCRIPT", script_file.string()},
                                  {"KOVRA_TEST_WEBVIEW2_RECORD", record_file.string()},
                                  {"KOVRA_TEST_MESSAGE_BOX_FILE", box_file.string()},
                                  {"KOVRA_TEST_WINDOW_CLOCK_MS", clock}},
                                 120s, show);
    ProgramRun made{.code = end.code, .output = end.output, .record = {}, .box = std::nullopt};
    std::istringstream lines(whole_file(record_file));
    for (std::string line; std::getline(lines, line);)
      made.record.push_back(line);
    if (std::filesystem::exists(box_file))
      made.box = whole_file(box_file);
    return made;
  }

  TempDir dir_;
  RoamingFolderRedirect roaming_{dir_ / "roaming"};
};

TEST_F(Webview2Program, ServesThePageWithItsPolicyAndAnswersACommandAsAWebMessage) {
  const ProgramRun r =
      run("wait-loaded\n"
          "message {\"cmd\":\"get_snapshot\",\"id\":7}\n"
          "wait-posted \"id\":7\n"
          "close\n");
  ASSERT_EQ(r.code, std::optional(0)) << r.all();
  EXPECT_FALSE(r.box) << *r.box;
  EXPECT_TRUE(r.has("filter http://kovra.localhost/*")) << r.all();
  EXPECT_TRUE(r.has("filter http://cover.localhost/*")) << r.all();
  EXPECT_TRUE(r.has("navigate " + std::string(kPage))) << r.all();
  EXPECT_TRUE(r.has("navigation " + std::string(kPage) + " allowed")) << r.all();
  // The page script is in place before the page loads.
  EXPECT_LT(r.find("script-added"), r.find("navigate ")) << r.all();
  const std::size_t served = r.find("response " + std::string(kPage) + " 200 OK");
  ASSERT_LT(served, r.record.size()) << r.all();
  EXPECT_NE(r.record[served].find("thread=window"), std::string::npos) << r.record[served];
  EXPECT_TRUE(r.has("header " + std::string(kPage) + " Content-Type: text/html")) << r.all();
  const std::size_t policy =
      r.find("header " + std::string(kPage) + " Content-Security-Policy: default-src 'self'");
  ASSERT_LT(policy, r.record.size()) << r.all();
  EXPECT_NE(r.record[policy].find("script-src 'self' 'sha256-"), std::string::npos)
      << r.record[policy];
  const std::size_t body = r.find("body " + std::string(kPage) + " ");
  ASSERT_LT(body, r.record.size()) << r.all();
  EXPECT_GT(std::stoul(r.record[body].substr(r.record[body].rfind(' ') + 1)), 1'000'000U);
  // The launcher's answer to the command, with the snapshot.
  const std::size_t answer = r.find("posted {\"id\":7,");
  ASSERT_LT(answer, r.record.size()) << r.all();
  EXPECT_NE(r.record[answer].find("\"ok\":true,\"value\":{"), std::string::npos)
      << r.record[answer];
  EXPECT_TRUE(r.has("controller-closed")) << r.all();
}

// WebView2 needs a single-threaded apartment on the window's thread. Shown and focused, the window
// gets one from the input method by the way; started without activation (a shortcut set to run
// minimised hands SW_SHOWMINNOACTIVE on), nothing would make one.
TEST_F(Webview2Program, StartedWithoutActivationTheWindowsThreadIsStillASingleThreadedApartment) {
  const struct {
    int show;
    std::vector<std::string> states;  // the window as the view is made
  } cases[] = {
      {SW_SHOWMINNOACTIVE, {"parent-state shown=1 minimised=1 foreground=0"}},
      {SW_SHOWNOACTIVATE, {"parent-state shown=1 minimised=0 foreground=0"}},
      // Hidden, or minimised where no tray icon could bring it back.
      {SW_HIDE,
       {"parent-state shown=0 minimised=0 foreground=0",
        "parent-state shown=1 minimised=1 foreground=0"}},
      {SW_SHOWNORMAL, {"parent-state shown=1 minimised=0 foreground=1"}},
  };
  for (const auto& [show, states] : cases) {
    SCOPED_TRACE(show);
    const ProgramRun r =
        run("wait-loaded\n"
            "message {\"cmd\":\"get_snapshot\",\"id\":1}\n"
            "wait-posted \"id\":1\n"
            "close\n",
            show);
    EXPECT_EQ(r.code, std::optional(0)) << r.all();
    ASSERT_FALSE(r.record.empty()) << r.all();
    EXPECT_TRUE(r.record[0].starts_with("environment apartment=sta ")) << r.all();
    // Shown as the starter asked, and the foreground left alone unless that activates.
    EXPECT_TRUE(std::any_of(states.begin(), states.end(), [&](const std::string& state) {
      return r.has(state);
    })) << r.all();
    EXPECT_LT(r.find("posted {\"id\":1,\"ok\":true"), r.record.size()) << r.all();
  }
}

// Nothing of the browser's own around the page, and the background set before the view exists.
TEST_F(Webview2Program, TheViewIsSetUpWithoutTheBrowsersOwnFeaturesAndOnTheWindowsBackground) {
  const ProgramRun r =
      run("wait-loaded\n"
          "close\n");
  ASSERT_EQ(r.code, std::optional(0)) << r.all();
  ASSERT_FALSE(r.record.empty()) << r.all();
  // Read by the browser as it starts, before any frame.
  EXPECT_TRUE(r.record[0].ends_with(" background=FF050506")) << r.record[0];
  EXPECT_LT(r.find("controller options-background=255,5,5,6 parent=window thread=window"),
            r.record.size())
      << r.all();
  for (const std::string setting :
       {"AreDefaultContextMenusEnabled", "AreDevToolsEnabled", "IsZoomControlEnabled",
        "IsStatusBarEnabled", "AreDefaultScriptDialogsEnabled", "AreHostObjectsAllowed",
        "AreBrowserAcceleratorKeysEnabled", "IsPinchZoomEnabled", "IsSwipeNavigationEnabled"})
    EXPECT_TRUE(r.has("setting " + setting + " 0")) << setting << "\n" << r.all();
  EXPECT_EQ(r.count("setting "), 9U) << r.all();
  EXPECT_TRUE(r.has("controller-background 255,5,5,6")) << r.all();
  EXPECT_TRUE(r.has("external-drop 0")) << r.all();
  // With the setting in place, no key needs taking one by one.
  EXPECT_EQ(r.count("accelerator-handler"), 0U) << r.all();
  EXPECT_EQ(r.count("unimplemented"), 0U) << r.all();
}

// A runtime older than the settings for keys, pinch and swipe, and than the controller's options:
// the browser's keys are taken from it one by one, the page's pass, and the background still comes
// before the view.
TEST_F(Webview2Program, OnAnOlderRuntimeTheBrowsersKeysAreTakenOneByOneAndThePagesPass) {
  const std::vector<std::string> browser_keys = {
      "F5", "R ctrl", "P ctrl", "F ctrl", "F3", "LEFT alt", "BROWSER_BACK", "ADD ctrl", "F12"};
  const std::vector<std::string> page_keys = {"F11",       "ESCAPE", "RETURN", "TAB",
                                              "TAB shift", "BACK",   "LEFT",   "C ctrl",
                                              "V ctrl",    "A ctrl", "Z ctrl"};
  std::string script = "lacks settings3\nlacks environment10\nwait-loaded\n";
  for (const auto* keys : {&browser_keys, &page_keys})
    for (const std::string& key : *keys)
      script += "key " + key + "\n";
  const ProgramRun r = run(script + "close\n");
  ASSERT_EQ(r.code, std::optional(0)) << r.all();
  EXPECT_EQ(r.count("accelerator-handler"), 1U) << r.all();
  for (const std::string& key : browser_keys)
    EXPECT_TRUE(r.has("key " + key + " handled=1")) << key << "\n" << r.all();
  for (const std::string& key : page_keys)
    EXPECT_TRUE(r.has("key " + key + " handled=0")) << key << "\n" << r.all();
  EXPECT_FALSE(r.has("setting AreBrowserAcceleratorKeysEnabled 0")) << r.all();
  EXPECT_TRUE(r.record[0].ends_with(" background=FF050506")) << r.record[0];
  EXPECT_LT(r.find("controller options-background=none"), r.record.size()) << r.all();
  EXPECT_EQ(r.count("unimplemented"), 0U) << r.all();
}

// What the page may not do: speak for another document, leave, open windows, take more than the
// microphone.
TEST_F(Webview2Program, ThePageStaysThePageAndHasOnlyTheMicrophone) {
  const ProgramRun r =
      run("wait-loaded\n"
          "message-from https://evil.example/ {\"cmd\":\"get_snapshot\",\"id\":5}\n"
          "wait-posted \"id\":5\n"
          "navigate https://example.com/\n"
          "new-window https://example.com/popup\n"
          "permission microphone\n"
          "permission camera\n"
          "permission geolocation\n"
          "message {\"cmd\":\"get_snapshot\",\"id\":6}\n"
          "wait-posted \"id\":6\n"
          "close\n");
  ASSERT_EQ(r.code, std::optional(0)) << r.all();
  EXPECT_TRUE(
      r.has("posted {\"id\":5,\"ok\":false,\"error\":\"commands are taken from the launcher's "
            "page only\"}"))
      << r.all();
  EXPECT_TRUE(r.has("navigation https://example.com/ cancelled")) << r.all();
  EXPECT_TRUE(r.has("new-window https://example.com/popup handled=1")) << r.all();
  EXPECT_TRUE(r.has("permission microphone allow")) << r.all();
  EXPECT_TRUE(r.has("permission camera deny")) << r.all();
  EXPECT_TRUE(r.has("permission geolocation deny")) << r.all();
  // Still the page: its commands are answered.
  EXPECT_LT(r.find("posted {\"id\":6,\"ok\":true"), r.record.size()) << r.all();
}

// A cover is read on the launcher's threads and answered later, on the window's thread, where
// WebView2's objects live.
TEST_F(Webview2Program, CoversAreAnsweredLaterOnTheWindowsThread) {
  const std::string jpeg("\xFF\xD8\xFF\xE0 a picture", 13);
  write_file(dir_ / "roaming/com.halbrek.kovralauncher/state/news/covers/abc-0123456789abcdef",
             jpeg);
  const std::string missing = "http://cover.localhost/abd-0123456789abcdef";
  const ProgramRun r =
      run("wait-loaded\n"
          "request " +
          std::string(kCover) +
          "\n"
          "request " +
          missing +
          "\n"
          "wait-answered " +
          std::string(kCover) +
          "\n"
          "wait-answered " +
          missing +
          "\n"
          "close\n");
  ASSERT_EQ(r.code, std::optional(0)) << r.all();
  const std::string cover(kCover);
  EXPECT_TRUE(r.has("response " + cover + " 200 OK later=1 thread=window")) << r.all();
  EXPECT_TRUE(r.has("header " + cover + " Content-Type: image/jpeg")) << r.all();
  EXPECT_TRUE(r.has("body " + cover + " 13")) << r.all();
  EXPECT_TRUE(r.has("response " + missing + " 404 Not Found later=1 thread=window")) << r.all();
  EXPECT_TRUE(r.has("header " + missing + " X-Content-Type-Options: nosniff")) << r.all();
  EXPECT_EQ(r.count("deferral-released " + cover + " thread=window"), 1U) << r.all();
}

// The window closed while a cover is still being read: the request is answered, and its objects
// let go, on the window's thread before the view closes, not later on the thread of the answer.
TEST_F(Webview2Program, ACoverPendingAtCloseIsAnsweredOnTheWindowsThreadBeforeTheViewCloses) {
  const ProgramRun r =
      run("wait-loaded\n"
          "request-and-close " +
          std::string(kCover) + "\n");
  ASSERT_EQ(r.code, std::optional(0)) << r.all();
  const std::string cover(kCover);
  const std::size_t completed = r.find("deferral-completed " + cover + " thread=window");
  const std::size_t released = r.find("deferral-released " + cover + " thread=window");
  const std::size_t closed = r.find("controller-closed");
  EXPECT_LT(completed, closed) << r.all();
  EXPECT_LT(released, closed) << r.all();
  EXPECT_EQ(r.count("deferral-completed " + cover), 1U) << r.all();
  for (const auto& line : r.record)
    EXPECT_EQ(line.find("thread=other"), std::string::npos) << line;
}

TEST_F(Webview2Program, EveryMoveOfTheWindowIsToldToTheView) {
  const ProgramRun r =
      run("wait-loaded\n"
          "move 120 80\n"
          "move 20 10\n"
          "close\n");
  ASSERT_EQ(r.code, std::optional(0)) << r.all();
  const std::size_t first = r.find("move 120 80");
  const std::size_t second = r.find("move 20 10");
  EXPECT_LT(r.find("parent-moved", first), second) << r.all();
  EXPECT_LT(r.find("parent-moved", second), r.record.size()) << r.all();
}

std::string log_of(const std::filesystem::path& data) {
  return whole_file(data / "logs/launcher.log");
}

std::size_t occurrences(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// Reports of a renderer that does not answer, each at its time on the window's clock (ms).
std::string unanswered_at(std::initializer_list<int> times) {
  std::string steps;
  for (const int at : times)
    steps += "clock " + std::to_string(at) + "\nfail render-unresponsive\n";
  return steps;
}

// A renderer that ended, or that has not answered for the span: the page is loaded again and
// starts as at its first load, asking for the state anew; told once each, however often a
// renderer that does not answer is reported.
TEST_F(Webview2Program, AFailedRendererReloadsThePageWhichStartsAgainAndIsToldOnce) {
  const ProgramRun r = run_on_clock(
      "wait-loaded\n"
      "fail render-exited\n"
      "wait-loaded\n"
      "message {\"cmd\":\"get_snapshot\",\"id\":8}\n"
      "wait-posted \"id\":8\n" +
      unanswered_at({0, 15'000, 30'000, 45'000}) +
      "wait-loaded\n"
      "message {\"cmd\":\"get_snapshot\",\"id\":9}\n"
      "wait-posted \"id\":9\n"
      "close\n");
  ASSERT_EQ(r.code, std::optional(0)) << r.all();
  EXPECT_EQ(r.count("reload " + std::string(kPage)), 2U) << r.all();
  EXPECT_EQ(r.count("response " + std::string(kPage) + " 200 OK"), 3U) << r.all();
  EXPECT_LT(r.find("posted {\"id\":8,\"ok\":true"), r.record.size()) << r.all();
  EXPECT_LT(r.find("posted {\"id\":9,\"ok\":true"), r.record.size()) << r.all();
  const std::string log = log_of(dir_ / "roaming/com.halbrek.kovralauncher");
  EXPECT_EQ(occurrences(log, "the page's renderer process ended; the page is loaded again"), 1U)
      << log;
  EXPECT_EQ(occurrences(log,
                        "the page's renderer process stopped responding; the page is given "
                        "time to answer"),
            1U)
      << log;
  EXPECT_EQ(occurrences(log,
                        "the page's renderer process stopped responding and has not "
                        "answered for 30 s; the page is loaded again"),
            1U)
      << log;
}

// A renderer that does not answer for a while on a busy computer is left to answer: it is
// reported every few seconds while it does not, and not reloaded as long as it answers again
// before the span is out, by a message of the page or by the reports stopping.
TEST_F(Webview2Program, ARendererThatAnswersAgainWithinTheSpanIsNotReloaded) {
  const ProgramRun r = run_on_clock("wait-loaded\n" + unanswered_at({0, 15'000}) +
                                    // The page's script runs again.
                                    "message {\"cmd\":\"get_snapshot\",\"id\":1}\n"
                                    "wait-posted \"id\":1\n" +
                                    unanswered_at({35'000, 50'000}) +
                                    // No report for 30 s: it answered in between.
                                    unanswered_at({80'000, 95'000}) +
                                    "message {\"cmd\":\"get_snapshot\",\"id\":2}\n"
                                    "wait-posted \"id\":2\n"
                                    "close\n");
  ASSERT_EQ(r.code, std::optional(0)) << r.all();
  EXPECT_FALSE(r.box) << *r.box;
  EXPECT_EQ(r.count("reload "), 0U) << r.all();
  EXPECT_EQ(r.count("response " + std::string(kPage) + " 200 OK"), 1U) << r.all();
  const std::string log = log_of(dir_ / "roaming/com.halbrek.kovralauncher");
  EXPECT_EQ(occurrences(log,
                        "the page's renderer process stopped responding; the page is given "
                        "time to answer"),
            3U)
      << log;
}

// Reported for the whole span, the renderer is taken to hang: the page is loaded again, once, at
// the first report the span after the first, and nothing more is done within the span after it.
TEST_F(Webview2Program, ARendererThatDoesNotAnswerForTheSpanIsReloadedOnce) {
  const ProgramRun r = run_on_clock("wait-loaded\n" + unanswered_at({0, 15'000, 29'999, 30'000}) +
                                    "wait-loaded\n" + unanswered_at({45'000, 59'999}) + "close\n");
  ASSERT_EQ(r.code, std::optional(0)) << r.all();
  EXPECT_FALSE(r.box) << *r.box;
  EXPECT_EQ(r.count("reload " + std::string(kPage)), 1U) << r.all();
  const std::size_t reload = r.find("reload ");
  EXPECT_LT(r.find("clock 30000"), reload) << r.all();
  EXPECT_LT(reload, r.find("clock 45000")) << r.all();
  EXPECT_EQ(r.count("response " + std::string(kPage) + " 200 OK"), 2U) << r.all();
  EXPECT_EQ(r.count("environment apartment=sta "), 1U) << r.all();
}

// Reports of a renderer that hangs through its reload and the span after it, from `start` (ms): the
// page is loaded again, then the view is made anew.
std::string hang_through_reload(int start) {
  return unanswered_at({start, start + 15'000, start + 30'000}) + "wait-loaded\n" +
         unanswered_at({start + 45'000, start + 60'000});
}

// A renderer that its reload did not bring back leaves a frozen window (its buttons are the
// page's): the view is closed and made anew from a new environment, as after a browser that
// ended, and the page is served in it.
TEST_F(Webview2Program, AHangThatOutlastsItsReloadGetsANewViewWithThePage) {
  const ProgramRun r = run_on_clock("wait-loaded\n" + hang_through_reload(0) +
                                    "wait-loaded\n"
                                    "message {\"cmd\":\"get_snapshot\",\"id\":5}\n"
                                    "wait-posted \"id\":5\n"
                                    "close\n");
  ASSERT_EQ(r.code, std::optional(0)) << r.all();
  EXPECT_FALSE(r.box) << *r.box;
  EXPECT_EQ(r.count("reload " + std::string(kPage)), 1U) << r.all();
  EXPECT_EQ(r.count("environment apartment=sta "), 2U) << r.all();
  EXPECT_EQ(r.count("controller options-background="), 2U) << r.all();
  // The hung view is closed before the new one is asked for, after the span past the reload.
  const std::size_t closed = r.find("controller-closed");
  EXPECT_LT(r.find("clock 60000"), closed) << r.all();
  EXPECT_LT(closed, r.find("environment apartment=sta ", r.find("environment ") + 1)) << r.all();
  EXPECT_EQ(r.count("navigate " + std::string(kPage)), 2U) << r.all();
  EXPECT_EQ(r.count("response " + std::string(kPage) + " 200 OK"), 3U) << r.all();
  EXPECT_LT(r.find("posted {\"id\":5,\"ok\":true"), r.record.size()) << r.all();
  const std::string log = log_of(dir_ / "roaming/com.halbrek.kovralauncher");
  EXPECT_EQ(occurrences(log,
                        "the page's renderer process stopped responding and has not answered for "
                        "30 s since its reload; the web view is made again"),
            1U)
      << log;
}

// A page that never answers does not leave a frozen window: each new view counts toward the bound
// on the view's recoveries, and the fourth within ten minutes ends in the box.
TEST_F(Webview2Program, AHangThatOutlastsEveryNewViewEndsInTheBox) {
  std::string script = "wait-loaded\n";
  for (int view = 0; view < 4; ++view)
    script += hang_through_reload(view * 75'000) + (view < 3 ? "wait-loaded\n" : "");
  const ProgramRun r = run_on_clock(script + "close\n");
  EXPECT_EQ(r.code, std::optional(101)) << r.all();
  // No process of it ended: the box says that the page stopped answering.
  EXPECT_EQ(r.box,
            box_for({.problem = app::StartProblem::PageKeptHanging, .window_was_open = true}))
      << r.all();
  EXPECT_EQ(r.count("reload " + std::string(kPage)), 4U) << r.all();
  EXPECT_EQ(r.count("environment apartment=sta "), 4U) << r.all();
  EXPECT_NE(r.output.find("KOVRA: the window stopped working: the web view failed again and "
                          "again: the page's renderer process stopped responding and has not "
                          "answered for 30 s since its reload"),
            std::string::npos)
      << r.all();
  const std::string log = log_of(dir_ / "roaming/com.halbrek.kovralauncher");
  EXPECT_EQ(occurrences(log, "Z window: stopped working: the web view failed again and again: "),
            1U)
      << log;
  EXPECT_EQ(occurrences(log, "could not start"), 0U) << log;
}

// Processes that ended and a page that hung through its reload, in either order within the
// bound: the box tells both, as what failed each time.
TEST_F(Webview2Program, ProcessesThatEndedAndAPageThatHungEndInTheBoxThatTellsBoth) {
  const struct {
    const char* name;
    std::string script;
  } cases[] = {
      {"two processes ended, then the page hung twice",
       "clock 0\nfail render-exited\nwait-loaded\n"
       "fail browser-exited\nwait-loaded\n" +
           hang_through_reload(1'000) + "wait-loaded\n" + hang_through_reload(76'000)},
      {"the page hung three times, then its renderer ended",
       hang_through_reload(0) + "wait-loaded\n" + hang_through_reload(75'000) + "wait-loaded\n" +
           hang_through_reload(150'000) + "wait-loaded\nfail render-exited\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun r = run_on_clock("wait-loaded\n" + c.script + "close\n");
    EXPECT_EQ(r.code, std::optional(101)) << r.all();
    EXPECT_EQ(r.box, box_for({.problem = app::StartProblem::ProcessesEndedOrPageHung,
                              .window_was_open = true}))
        << r.all();
    EXPECT_NE(r.output.find("KOVRA: the window stopped working: the web view failed again and "
                            "again: "),
              std::string::npos)
        << r.all();
  }
}

// However often the renderer stops answering, and is reloaded for it, the launcher stays: a slow
// page is no failure toward the bound on the view's recoveries.
TEST_F(Webview2Program, TenEpisodesOfARendererThatDoesNotAnswerLeaveTheLauncherOpen) {
  std::string script = "wait-loaded\n";
  for (int episode = 0; episode < 10; ++episode) {
    const int start = episode * 60'000;
    script += unanswered_at({start, start + 15'000, start + 30'000}) + "wait-loaded\n";
    script += "message {\"cmd\":\"get_snapshot\",\"id\":" + std::to_string(episode) + "}\n";
    script += "wait-posted \"id\":" + std::to_string(episode) + ",\n";
  }
  const ProgramRun r = run_on_clock(script + "close\n");
  ASSERT_EQ(r.code, std::optional(0)) << r.all();
  EXPECT_FALSE(r.box) << *r.box;
  EXPECT_EQ(r.count("reload " + std::string(kPage)), 10U) << r.all();
  EXPECT_LT(r.find("posted {\"id\":9,\"ok\":true"), r.record.size()) << r.all();
  EXPECT_TRUE(r.has("controller-closed")) << r.all();
}

// The bound counts the failures within ten minutes: four three minutes apart end the window, four
// eleven minutes apart do not.
TEST_F(Webview2Program, TheBoundOnRecoveriesCountsTheFailuresOfTheLastTenMinutes) {
  for (const auto& [apart, ends] : {std::pair{3, true}, std::pair{11, false}}) {
    SCOPED_TRACE(apart);
    std::string script = "wait-loaded\n";
    for (int failure = 0; failure < 4; ++failure)
      script += "clock " + std::to_string(failure * apart * 60'000) +
                "\nfail render-exited\nwait-loaded\n";
    const ProgramRun r = run_on_clock(script + "close\n");
    EXPECT_EQ(r.code, std::optional(ends ? 101 : 0)) << r.all();
    EXPECT_EQ(r.box.has_value(), ends) << r.all();
    EXPECT_EQ(r.count("reload " + std::string(kPage)), ends ? 3U : 4U) << r.all();
  }
}

// The browser process ended, and the view with it: a new environment and view, and the page in it.
// The first colour is in the program's environment while each view is made, and out of it once
// the view is there: no program started later gets it, through the shell either.
TEST_F(Webview2Program, AFailedBrowserIsReplacedByANewViewWithThePage) {
  const ProgramRun r =
      run("wait-loaded\n"
          "background-now\n"
          "fail browser-exited\n"
          "wait-loaded\n"
          "background-now\n"
          "message {\"cmd\":\"get_snapshot\",\"id\":4}\n"
          "wait-posted \"id\":4\n"
          "close\n");
  ASSERT_EQ(r.code, std::optional(0)) << r.all();
  EXPECT_EQ(r.count("environment apartment=sta "), 2U) << r.all();
  for (std::size_t line = r.find("environment "); line < r.record.size();
       line = r.find("environment ", line + 1))
    EXPECT_TRUE(r.record[line].ends_with(" background=FF050506")) << r.record[line];
  EXPECT_EQ(std::count(r.record.begin(), r.record.end(), "background-now="), 2) << r.all();
  EXPECT_EQ(r.count("controller options-background="), 2U) << r.all();
  EXPECT_EQ(r.count("navigate " + std::string(kPage)), 2U) << r.all();
  EXPECT_EQ(r.count("script-added"), 2U) << r.all();
  EXPECT_EQ(r.count("response " + std::string(kPage) + " 200 OK"), 2U) << r.all();
  EXPECT_LT(r.find("posted {\"id\":4,\"ok\":true"), r.record.size()) << r.all();
  const std::string log = log_of(dir_ / "roaming/com.halbrek.kovralauncher");
  EXPECT_EQ(occurrences(log, "the web view's browser process ended; the web view is made again"),
            1U)
      << log;
}

// A page that fails again and again is not reloaded for ever: the window ends with its failure
// told, as a failed start.
TEST_F(Webview2Program, APageThatKeepsFailingEndsInTheBox) {
  const ProgramRun r =
      run("wait-loaded\n"
          "fail render-exited\n"
          "wait-loaded\n"
          "fail render-exited\n"
          "wait-loaded\n"
          "fail browser-exited\n"
          "wait-loaded\n"
          "fail render-exited\n"
          "close\n");
  EXPECT_EQ(r.code, std::optional(101)) << r.all();
  EXPECT_EQ(r.count("reload " + std::string(kPage)), 2U) << r.all();
  EXPECT_EQ(r.count("environment apartment=sta "), 2U) << r.all();
  EXPECT_EQ(r.box,
            box_for({.problem = app::StartProblem::ProcessesKeptEnding, .window_was_open = true}))
      << r.all();
  EXPECT_NE(r.output.find("KOVRA: the window stopped working: the web view failed again and "
                          "again: the page's renderer process ended"),
            std::string::npos)
      << r.all();
}

// However WebView2 fails to make the view, the player is told in the box, and the program ends.
// The runtime's creation call refusing is handed on by the loader as it is (after one more try); a
// failure in the environment's completion is tried again by the loader, which then answers that no
// runtime is there.
TEST_F(Webview2Program, EveryFailureToMakeTheViewEndsInTheBox) {
  using app::StartProblem;
  const auto profile = app::web_view_profile_folder();
  ASSERT_TRUE(profile.has_value());
  const struct {
    std::string script;
    app::StartFailure told;
  } cases[] = {
      // The profile folder cannot be written.
      {"refuse-environment 0x80070005", {StartProblem::FolderNotWritable, *profile, {}}},
      // Another program uses the folder with other options.
      {"refuse-environment 0x8007139F", {StartProblem::ProfileInUse, *profile, {}}},
      // The full disk, or WebView2's own runtimes kept too many.
      {"refuse-environment 0x80070070", {StartProblem::DiskFullOrKeptRuntimes, *profile, {}}},
      // The runtime was uninstalled since the check.
      {"refuse-environment 0x80070002", {StartProblem::NoRuntime, {}, {}}},
      {"refuse-environment 0x80004005", {StartProblem::Other, {}, "0x80004005"}},
      // No COM apartment, as WebView2 answers it.
      {"refuse-environment 0x800401F0", {StartProblem::Other, {}, "0x800401F0"}},
      {"fail-environment 0x80070005", {StartProblem::NoRuntime, {}, {}}},
      // The controller fails again from a new environment.
      {"fail-controller 0x80070005", {StartProblem::FolderNotWritable, *profile, {}}},
      {"fail-controller 0x80004005", {StartProblem::Other, {}, "0x80004005"}},
  };
  for (const auto& [script, told] : cases) {
    SCOPED_TRACE(script);
    const ProgramRun r = run(script + "\n");
    EXPECT_EQ(r.code, std::optional(101)) << r.all();
    EXPECT_EQ(r.box, box_for(told)) << r.all();
    EXPECT_NE(r.output.find("KOVRA: the window could not start: the web view could not be made: "),
              std::string::npos)
        << r.all();
    // Said once.
    EXPECT_EQ(r.output.find("could not be made: the web view could not be made"), std::string::npos)
        << r.all();
    if (script.starts_with("fail-controller"))
      EXPECT_EQ(r.count("controller options-background="), 2U) << r.all();
  }
}

// A controller that could not be made is made once more from a new environment, at the start and
// as the view is made again after its browser ended; the window works on, and the first failure
// is in the log. Failing again, it ends in the box.
TEST_F(Webview2Program, AControllerThatCouldNotBeMadeIsMadeOnceMoreFromANewEnvironment) {
  const std::string works =
      "wait-loaded\n"
      "fail browser-exited\n"
      "wait-loaded\n"
      "message {\"cmd\":\"get_snapshot\",\"id\":3}\n"
      "wait-posted \"id\":3\n"
      "close\n";
  const struct {
    std::string failing;  // the makings of a controller that fail
    bool ends;
  } cases[] = {
      {"1", false},  // at the start
      {"2", false},  // after the browser ended
      {"2 3", true},
  };
  for (const auto& [failing, ends] : cases) {
    SCOPED_TRACE(failing);
    const auto data = dir_ / "roaming/com.halbrek.kovralauncher";
    std::filesystem::remove(data / "logs/launcher.log");
    const ProgramRun r = run("fail-controller 0x80004005 " + failing + "\n" + works);
    EXPECT_EQ(r.code, std::optional(ends ? 101 : 0)) << r.all();
    EXPECT_EQ(r.count("controller options-background="), 3U) << r.all();
    EXPECT_EQ(r.count("environment apartment=sta "), 3U) << r.all();
    if (ends) {
      // After the window had been open: not a window that cannot open.
      EXPECT_EQ(r.box, box_for({.problem = app::StartProblem::Other,
                                .error = "0x80004005",
                                .window_was_open = true}))
          << r.all();
      EXPECT_NE(
          r.output.find("KOVRA: the window stopped working: the web view could not be made: "),
          std::string::npos)
          << r.all();
      continue;
    }
    EXPECT_FALSE(r.box) << *r.box;
    EXPECT_LT(r.find("posted {\"id\":3,\"ok\":true"), r.record.size()) << r.all();
    const std::string log = log_of(data);
    EXPECT_EQ(occurrences(log,
                          "the web view could not be made: the WebView2 controller could not "
                          "be made: 0x80004005"),
              1U)
        << log;
    EXPECT_EQ(occurrences(log, "; it is made again from a new environment"), 1U) << log;
  }
}

// The view failed while the window was open, and the new one could not be made: at its
// environment, or at its controller twice. The box says that the window stopped and could not be
// made again, with the cause's own words and what to do about it.
TEST_F(Webview2Program, AViewThatCannotBeMadeAgainEndsInTheBoxOfAWindowThatStopped) {
  using app::StartProblem;
  const auto profile = app::web_view_profile_folder();
  ASSERT_TRUE(profile.has_value());
  const struct {
    std::string failing;
    app::StartFailure told;
  } cases[] = {
      {"refuse-environment 0x80070005 from 2",
       {StartProblem::FolderNotWritable, *profile, {}, true}},
      {"refuse-environment 0x80070070 from 2",
       {StartProblem::DiskFullOrKeptRuntimes, *profile, {}, true}},
      {"refuse-environment 0x80070002 from 2", {StartProblem::NoRuntime, {}, {}, true}},
      {"fail-controller 0x8007139F 2 3", {StartProblem::ProfileInUse, *profile, {}, true}},
  };
  for (const auto& [failing, told] : cases) {
    SCOPED_TRACE(failing);
    const ProgramRun r = run(failing +
                             "\n"
                             "wait-loaded\n"
                             "fail browser-exited\n"
                             "wait-loaded\n"
                             "close\n");
    EXPECT_EQ(r.code, std::optional(101)) << r.all();
    EXPECT_EQ(r.box, box_for(told)) << r.all();
    EXPECT_NE(r.output.find("KOVRA: the window stopped working: the web view could not be made: "),
              std::string::npos)
        << r.all();
    EXPECT_EQ(r.count("navigate " + std::string(kPage)), 1U) << r.all();
  }
}

}  // namespace
}  // namespace kovra::test::webview2_program

#endif
