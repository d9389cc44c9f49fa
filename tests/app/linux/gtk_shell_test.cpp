// The window and its web view in this process, on an X server of the test's own: the page served
// under its policy, the page interface, commands and events, and what the view refuses; and a
// sign-in by hand through the real launcher behind the window.

#include "app/linux/gtk_shell.h"
#include "app/app_identity.h"
#include "app/commands/cover_scheme.h"
#include "app/embedded.h"
#include "app/linux/launcher_tray.h"
#include "app/shell/main_window_port.h"
#include "app/shell/page_policy.h"
#include "app/shell/setup.h"
#include "core/json/json.h"
#include "core/json/writer.h"
#include "core/snapshot/snapshot.h"
#include "page_script_hash.h"
#include "platform/base/clock.h"
#include "platform/context/context.h"
#include "runtime/async/blocking_pool.h"
#include "runtime/async/clock.h"
#include "runtime/async/spawn.h"
#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/config/compiled_config.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/publishing/snapshot_forwarder.h"
#include "tests/scenarios/harness.h"
#include "tests/scenarios/site_peer.h"

#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <asio/thread_pool.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/detached_thread.h"
#include "tests/support/piped_program.h"
#include "tests/support/programs.h"
#include "tests/support/temp_dir.h"

namespace kovra::app {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

constexpr auto kShellLimit = 60s;

// Runs the window's loop until `condition` holds, at most `limit`.
bool spin_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  // A periodic source wakes the loop so the condition is looked at even when nothing happens.
  const guint tick =
      g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  const auto end = std::chrono::steady_clock::now() + limit;
  bool held = condition();
  while (!held && std::chrono::steady_clock::now() < end) {
    g_main_context_iteration(nullptr, TRUE);
    held = condition();
  }
  g_source_remove(tick);
  return held;
}

// A red picture of 2 by 2 pixels.
const std::string_view kTinyPng(
    "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00"
    "\x02\x08\x06\x00\x00\x00\x72\xB6\x0D\x24\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9C\x63\xF8\xCF"
    "\xC0\xF0\x1F\x84\x19\x60\x0C\x00\x47\xCA\x07\xF9\x67\x59\x6E\xB7\x00\x00\x00\x00\x49\x45\x4E"
    "\x44\xAE\x42\x60\x82",
    74);

class FakeHooks : public LauncherHooks {
 public:
  void invoke(const std::string& cmd, CommandArgs args, Responder responder) override {
    if (cmd == "get_snapshot")
      return responder.answer({true, R"({"seq":7,"note":"first"})"});
    if (cmd == "voice_native_supported")
      return responder.answer({true, "false"});
    if (cmd == "echo") {
      if (std::holds_alternative<BytesPayload>(args))
        return responder.answer({true, "\"bytes\""});
      return responder.answer({true, core::json::to_text(std::get<core::json::Value>(args),
                                                         core::json::Layout::Compact)});
    }
    responder.answer({false, "\"Command " + cmd + " not found\""});
  }
  // Answers from another thread, as the launcher's tasks do.
  void serve_cover(std::string path, CoverRespond respond) override {
    covers_asked.push_back(path);
    platform::start_detached_thread([path, respond = std::move(respond)] {
      respond(path == "/abc-0123456789abcdef"
                  ? CoverResponse{200,
                                  {{"X-Content-Type-Options", "nosniff"},
                                   {"Content-Type", "image/png"},
                                   {"Cache-Control", "max-age=86400, immutable"},
                                   {"Access-Control-Allow-Origin", "*"}},
                                  std::string(kTinyPng)}
                  : cover_refused());
    });
  }
  std::vector<std::string> covers_asked;
  void window_focus_changed(bool focused) override { focus.push_back(focused); }
  std::vector<bool> focus;
};

class ShellTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool ready = false;
    if (ready)
      return;
    // The X server lives as long as this process: it is never destroyed here, where the web view
    // may still use it, and ends with the process, however the process ends.
    static auto* x = new test::XServer(1920, 1080);
    ::setenv("DISPLAY", x->display().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("GDK_BACKEND", "x11", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    // A critical message of GLib, GTK or WebKit is a fault of the window code: it ends the test.
    g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR));
    ready = true;
  }

  void TearDown() override {
    shell_.reset();
    // The web view's processes are the test's own: they end before its folders go, which one of
    // them still writing would keep.
    let_web_processes_end(5s);
    spin_until([] { return !g_main_context_pending(nullptr); }, 5s);
  }

  // A window showing `page` (the launcher's own by default) under the served policy, its commands
  // answered by `launcher` (the test's fake hooks by default).
  void open(std::string_view page = embedded_page(), const std::filesystem::path& data_dir = {},
            bool serve_policy = true, std::unique_ptr<LauncherHooks> launcher = nullptr) {
    page_ = std::string(page);
    shell_ = GtkShell::create(
        nullptr, {.data_dir = data_dir.empty() ? dirs_.path() : data_dir,
                  .page = page_,
                  .policy = serve_policy ? served_page_policy(kLinuxPageSite, kPageScriptHashes,
                                                              kVoiceOrigin)
                                         : "",
                  .tray_icon_folder = std::nullopt});
    g_signal_connect(
        shell_->view(), "load-changed",
        G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
          if (event == WEBKIT_LOAD_STARTED)
            static_cast<ShellTest*>(self)->loads_.push_back(webkit_web_view_get_uri(view));
        }),
        this);
    if (launcher) {
      shell_->set_hooks(std::move(launcher));
    } else {
      auto hooks = std::make_unique<FakeHooks>();
      hooks_ = hooks.get();
      shell_->set_hooks(std::move(hooks));
    }
    shell_->on_refusal([this](const std::string& what) { refused_.push_back(what); });
    shell_->load_page();
  }

  // The JSON text of what `body` returns (awaited when it is a promise), run as a function in the
  // page; none when it threw.
  std::optional<std::string> run(const std::string& body) {
    struct Result {
      bool done = false;
      std::optional<std::string> json;
    } result;
    webkit_web_view_call_async_javascript_function(
        shell_->view(), body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* res, gpointer data) {
          auto* r = static_cast<Result*>(data);
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(view), res, &error);
          if (value) {
            gchar* json = jsc_value_to_json(value, 0);
            r->json = json ? json : "undefined";
            g_free(json);
            g_object_unref(value);
          }
          g_clear_error(&error);
          r->done = true;
        },
        &result);
    EXPECT_TRUE(spin_until([&] { return result.done; }, kShellLimit)) << body;
    return result.json;
  }

  std::string shown_seq() {
    // The page's inspection hook tells which snapshot the page holds once it has booted.
    return run("const m = window.__meta; "
               "return m && m().seq !== null ? 'seq ' + m().seq : null;")
        .value_or("");
  }

  bool wait_for_seq(const std::string& text) {
    return spin_until([&] { return shown_seq() == "\"" + text + "\""; }, kShellLimit);
  }

  std::string uri() const {
    const gchar* u = webkit_web_view_get_uri(shell_->view());
    return u ? u : "";
  }

  TempDir dirs_;
  std::string page_;
  std::shared_ptr<GtkShell> shell_;
  FakeHooks* hooks_ = nullptr;
  std::vector<std::string> refused_;
  std::vector<std::string> loads_;  // every load the view started
};

TEST_F(ShellTest, ThePageAsksForTheSnapshotAndTakesOnlyNewerOnes) {
  open();
  ASSERT_TRUE(wait_for_seq("seq 7"));
  shell_->emit("snapshot", R"({"seq":9})");
  ASSERT_TRUE(wait_for_seq("seq 9"));
  shell_->emit("snapshot", R"({"seq":3})");
  // Delivered in order: once the later event shows, the earlier one was handled and ignored.
  shell_->emit("other", R"({"seq":1})");
  shell_->emit("snapshot", R"({"seq":12})");
  EXPECT_TRUE(wait_for_seq("seq 12"));
}

// Nobody sees a hidden window: the page notes its snapshots and shows the newest once it is back.
TEST_F(ShellTest, AHiddenPageShowsItsNewestSnapshotOnceShownAgain) {
  open();
  ASSERT_TRUE(wait_for_seq("seq 7"));
  shell_->hide_main_window();
  ASSERT_TRUE(spin_until([&] { return run("return document.hidden;") == "true"; }, kShellLimit));
  shell_->emit("snapshot", R"({"seq":9})");
  shell_->emit("snapshot", R"({"seq":10})");
  // Calls reach the page in order: by this answer both snapshots were delivered.
  EXPECT_EQ(shown_seq(), "\"seq 7\"");
  shell_->restore_main_window();
  EXPECT_TRUE(wait_for_seq("seq 10"));
}

// What the page was told of the window's sight, in order: each document keeps its own list from
// before its own scripts run.
constexpr std::string_view kSightRecorder =
    "window.__sight = [];"
    "window.__KOVRA__.listen('window-visibility', (e) => window.__sight.push(e.payload.visible));";

class SightTest : public ShellTest {
 protected:
  void open_recording() {
    open();
    WebKitUserScript* script = webkit_user_script_new(
        std::string(kSightRecorder).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(shell_->view()),
                                           script);
    webkit_user_script_unref(script);
    // The recorder may have come too late for the first load.
    ASSERT_TRUE(wait_for_seq("seq 7"));
    reload();
  }

  // Loads the page again and waits for the new document's recorder.
  void reload() {
    ASSERT_TRUE(run("window.__before = true; return true;").has_value());
    webkit_web_view_reload(shell_->view());
    ASSERT_TRUE(spin_until(
        [&] {
          return run("return window.__before === undefined && window.__sight !== undefined;") ==
                 "true";
        },
        kShellLimit));
  }

  std::string told() { return run("return JSON.stringify(window.__sight);").value_or(""); }

  // Waits until the page was told `expected`, and nothing else.
  void expect_told(const std::string& expected, const std::string& step) {
    std::string last;
    EXPECT_TRUE(spin_until(
        [&] {
          last = told();
          return last == "\"" + expected + "\"";
        },
        kShellLimit))
        << step << ": " << last;
  }

  GdkWindow* gdk_window() const { return gtk_widget_get_window(GTK_WIDGET(shell_->window())); }
  static GdkWindow* root() { return gdk_get_default_root_window(); }
  static Display* x_display() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

  // Sets a desktop number as a window manager does.
  static void set_desktop(GdkWindow* window, const char* property, std::uint32_t desktop) {
    const gulong value = desktop;
    gdk_property_change(window, gdk_atom_intern_static_string(property),
                        gdk_atom_intern_static_string("CARDINAL"), 32, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(&value), 1);
  }

  // The window manager's word that the window is minimised, or no longer.
  void set_hidden_state(bool hidden) {
    GdkAtom state = gdk_atom_intern_static_string("_NET_WM_STATE_HIDDEN");
    gdk_property_change(gdk_window(), gdk_atom_intern_static_string("_NET_WM_STATE"),
                        gdk_atom_intern_static_string("ATOM"), 32, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(&state), hidden ? 1 : 0);
  }
};

// The web view keeps the page "visible" whenever the window is not minimised: the window tells the
// page itself each time nobody can see it, and each time it comes back.
TEST_F(SightTest, ThePageIsToldWhenTheWindowCannotBeSeenAndWhenItIsBack) {
  open_recording();
  set_desktop(root(), "_NET_CURRENT_DESKTOP", 0);
  Window cover = 0;
  struct Step {
    const char* name;
    std::function<void()> out, back;
  };
  const std::vector<Step> steps{
      {"hidden to the tray", [&] { shell_->hide_main_window(); },
       [&] { shell_->restore_main_window(); }},
      // As a window manager iconifies a window, or a tool unmaps it.
      {"unmapped by another client",
       [&] { XUnmapWindow(x_display(), GDK_WINDOW_XID(gdk_window())); },
       [&] { XMapWindow(x_display(), GDK_WINDOW_XID(gdk_window())); }},
      {"minimised by the window manager", [&] { set_hidden_state(true); },
       [&] { set_hidden_state(false); }},
      // GDK takes the window's desktop away as it shows the window; a window manager then sets it.
      {"another workspace shown",
       [&] {
         set_desktop(gdk_window(), "_NET_WM_DESKTOP", 0);
         set_desktop(root(), "_NET_CURRENT_DESKTOP", 1);
       },
       [&] { set_desktop(root(), "_NET_CURRENT_DESKTOP", 0); }},
      {"moved to another workspace", [&] { set_desktop(gdk_window(), "_NET_WM_DESKTOP", 3); },
       [&] { set_desktop(gdk_window(), "_NET_WM_DESKTOP", 0); }},
      {"covered by a window over the whole screen",
       [&] {
         XSetWindowAttributes attributes{};
         attributes.override_redirect = True;
         cover =
             XCreateWindow(x_display(), GDK_WINDOW_XID(root()), 0, 0, 1920, 1080, 0, CopyFromParent,
                           InputOutput, nullptr, CWOverrideRedirect, &attributes);
         XMapRaised(x_display(), cover);
       },
       [&] { XDestroyWindow(x_display(), cover); }},
  };
  std::string expected = "[";
  for (const Step& step : steps) {
    step.out();
    expected += expected.size() == 1 ? "false" : ",false";
    expect_told(expected + "]", std::string(step.name) + ", out of sight");
    step.back();
    expected += ",true";
    expect_told(expected + "]", std::string(step.name) + ", back");
  }

  // On every workspace the window shows whichever is on screen; two reasons at once are told once.
  set_desktop(gdk_window(), "_NET_WM_DESKTOP", 0xFFFFFFFF);
  set_desktop(root(), "_NET_CURRENT_DESKTOP", 2);
  XUnmapWindow(x_display(), GDK_WINDOW_XID(gdk_window()));
  set_desktop(gdk_window(), "_NET_WM_DESKTOP", 0);
  expect_told(expected + ",false]", "sticky, then unmapped and on another workspace");
  XMapWindow(x_display(), GDK_WINDOW_XID(gdk_window()));
  set_desktop(root(), "_NET_CURRENT_DESKTOP", 0);
  expect_told(expected + ",false,true]", "mapped on the workspace on screen");
}

// A document that starts while the window is out of sight takes the window as seen: it is told
// before it hears anything else.
TEST_F(SightTest, APageLoadedOutOfSightIsToldAtOnce) {
  open_recording();
  shell_->hide_main_window();
  expect_told("[false]", "hidden");
  reload();
  expect_told("[false]", "reloaded while hidden");
  shell_->restore_main_window();
  expect_told("[false,true]", "shown");
}

// The faces are inline data: addresses; both policies must let the web view load them.
TEST_F(ShellTest, TheEmbeddedFontsLoadUnderTheServedPolicy) {
  open();
  ASSERT_TRUE(wait_for_seq("seq 7"));
  const auto faces = run(
      "const load = (font) => document.fonts.load(font, 'KOVRA Ёё').then("
      "  (faces) => faces.map((f) => f.status).join(' '));"
      "return Promise.all([load(\"400 14px 'Martian Mono'\"), load(\"800 48px 'Roboto Flex'\")]);");
  EXPECT_EQ(faces.value_or(""), R"(["loaded loaded","loaded loaded"])");
}

std::vector<std::string> directives(std::string_view policy) {
  std::vector<std::string> out;
  for (size_t at = 0; at < policy.size();) {
    auto end = policy.find("; ", at);
    if (end == std::string_view::npos)
      end = policy.size();
    out.emplace_back(policy.substr(at, end - at));
    at = end + 2;
  }
  std::ranges::sort(out);
  return out;
}

TEST(ServedPolicy, NamesThePageScriptHashAndThePagePolicySources) {
  const std::string page(embedded_page());
  const std::string mark = "http-equiv=\"Content-Security-Policy\" content=\"";
  const auto from = page.find(mark);
  ASSERT_NE(from, std::string::npos);
  const auto start = from + mark.size();
  auto page_policy = directives(page.substr(start, page.find('"', start) - start));
  auto served = directives(served_page_policy(kLinuxPageSite, kPageScriptHashes, kVoiceOrigin));
  EXPECT_NE(std::ranges::find(served, "script-src 'self' " + std::string(kPageScriptHashes)),
            served.end());
  // Both apply: the served one narrows the default sources and forbids framing, and otherwise
  // names exactly what the page's own names.
  EXPECT_NE(std::ranges::find(served, "default-src 'self'"), served.end());
  EXPECT_NE(std::ranges::find(served, "frame-ancestors 'none'"), served.end());
  std::erase_if(served, [](const std::string& d) {
    return d.starts_with("default-src") || d.starts_with("frame-ancestors");
  });
  std::erase_if(page_policy, [](const std::string& d) { return d.starts_with("default-src"); });
  // The page's policy names the covers of both systems; each system serves its own.
  for (auto& d : page_policy)
    if (const auto at = d.find(" http://cover.localhost"); d.starts_with("img-src") && at != d.npos)
      d.erase(at, std::string_view(" http://cover.localhost").size());
  EXPECT_EQ(served, page_policy);
}

TEST_F(ShellTest, EveryPathOfTheOriginAnswersThePage) {
  open();
  ASSERT_TRUE(wait_for_seq("seq 7"));
  run("location.href = 'kovra://localhost/news/some/where?x=1'; return null;");
  ASSERT_TRUE(
      spin_until([&] { return uri() == "kovra://localhost/news/some/where?x=1"; }, kShellLimit));
  EXPECT_TRUE(wait_for_seq("seq 7"));
}

struct ScriptCase {
  std::string name;
  bool keep_page_policy;
  bool serve_policy;
};

class SecondInlineScript : public ShellTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(SecondInlineScript, NeverRunsWhileInlineStylesApply) {
  std::string page(embedded_page());
  if (!GetParam().keep_page_policy) {
    // The served policy alone must hold as well.
    const auto from = page.find("<meta http-equiv=\"Content-Security-Policy\"");
    ASSERT_NE(from, std::string::npos);
    page.erase(from, page.find('>', from) + 1 - from);
  }
  const auto body_end = page.rfind("</body>");
  ASSERT_NE(body_end, std::string::npos);
  page.insert(body_end,
              "<p id=\"styled\" style=\"color: rgb(1, 2, 3)\">styled</p>"
              "<script>window.__second = true;</script>"
              "<script type=\"module\">window.__third = true;</script>");
  open(page, {}, GetParam().serve_policy);
  ASSERT_TRUE(wait_for_seq("seq 7"));  // the hashed script ran
  const bool blocked = GetParam().keep_page_policy || GetParam().serve_policy;
  EXPECT_EQ(run("return [window.__second === undefined, window.__third === undefined];"),
            blocked ? "[true,true]" : "[false,false]");
  EXPECT_EQ(run("return getComputedStyle(document.getElementById('styled')).color;"),
            "\"rgb(1, 2, 3)\"");
}

INSTANTIATE_TEST_SUITE_P(Policies, SecondInlineScript,
                         ::testing::Values(ScriptCase{"BothPolicies", true, true},
                                           ScriptCase{"ServedPolicyAlone", false, true},
                                           // Shows that the check sees a script that runs.
                                           ScriptCase{"NoPolicyAtAll", false, false}),
                         [](const auto& c) { return c.param.name; });

struct NavigationCase {
  std::string name;
  std::string target;  // "file" for a page file in the test's folder
  // The web view refuses some targets itself, before the launcher is asked.
  bool launcher_asked;
};

class NavigationOff : public ShellTest, public ::testing::WithParamInterface<NavigationCase> {};

TEST_P(NavigationOff, IsRefusedAndThePageStays) {
  dirs_.write("elsewhere.html", "<html><body>elsewhere</body></html>");
  std::string target = GetParam().target;
  if (target == "file")
    target = "file://" + (dirs_ / "elsewhere.html").string();
  open();
  ASSERT_TRUE(wait_for_seq("seq 7"));
  const auto before = uri();
  const auto loads_before = loads_.size();
  run("location.href = '" + target + "'; return null;");
  // A later navigation that the launcher refuses: once its refusal is in, the first one has been
  // decided as well.
  const std::string sentinel = "https://example.com/sentinel";
  run("location.href = '" + sentinel + "'; return null;");
  const auto reported = [&](const std::string& t) {
    return std::ranges::find(refused_, "navigation to " + t) != refused_.end();
  };
  ASSERT_TRUE(spin_until([&] { return reported(sentinel); }, kShellLimit));
  if (GetParam().launcher_asked) {
    EXPECT_TRUE(reported(target));
  }
  EXPECT_EQ(loads_.size(), loads_before) << (loads_.empty() ? "" : loads_.back());
  EXPECT_EQ(uri(), before);
  EXPECT_TRUE(wait_for_seq("seq 7"));
}

INSTANTIATE_TEST_SUITE_P(Targets, NavigationOff,
                         ::testing::Values(NavigationCase{"Https", "https://example.com/", true},
                                           NavigationCase{"File", "file", false},
                                           NavigationCase{"LookalikeHost",
                                                          "kovra://localhost.example/", true},
                                           NavigationCase{"PlainHttp", "http://localhost/", true}),
                         [](const auto& c) { return c.param.name; });

TEST_F(ShellTest, NewWindowsAreNeverOpened) {
  open();
  ASSERT_TRUE(wait_for_seq("seq 7"));
  EXPECT_EQ(run("return window.open('kovra://localhost/other') === null && "
                "window.open('https://example.com/') === null;"),
            "true");
}

TEST_F(ShellTest, ThePageReachesNothingOfTheLauncherButItsInterface) {
  open();
  ASSERT_TRUE(wait_for_seq("seq 7"));
  EXPECT_EQ(run("return [Object.keys(window.__KOVRA__).sort(), "
                "Object.keys(window.__KOVRA__.window).sort()];"),
            R"([["coverSrc","graphics","invoke","listen","unlisten","window"],)"
            R"(["close","isFullscreen","isMaximized","minimize","onResized","setFullscreen",)"
            R"("startDragging","startResizeDragging","toggleMaximize"]])");
  EXPECT_EQ(run("return Object.keys(window.webkit.messageHandlers).length === 0 && "
                "typeof window.webkit.messageHandlers.kovra === 'object' && "
                "typeof window.webkit.messageHandlers.other === 'undefined';"),
            "true");
}

// The test's X server has no GPU: the view renders in software, which the page hears of and draws
// its map on a 2D canvas, although its own WebGL names no software renderer.
TEST_F(ShellTest, ASoftwareRendererReachesThePageAndItsTierChoice) {
  open();
  EXPECT_TRUE(shell_->graphics().software) << shell_->graphics().name;
  ASSERT_TRUE(wait_for_seq("seq 7"));
  std::string name;
  core::json::append_json_string(name, shell_->graphics().name);
  EXPECT_EQ(run("const g = window.__KOVRA__.graphics; "
                "return [Object.isFrozen(g), g.software, g.renderer, "
                "document.documentElement.dataset.tier];"),
            "[true,true," + name + ",\"soft\"]");
}

// Here that means no emulated GPU under the view, and caches sized for one page.
TEST_F(ShellTest, OnASoftwareRendererTheViewDrawsWithoutAGpuAndKeepsSmallCaches) {
  open();
  ASSERT_TRUE(shell_->graphics().software);
  WebKitSettings* settings = webkit_web_view_get_settings(shell_->view());
  EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(settings),
            WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  EXPECT_FALSE(webkit_settings_get_enable_page_cache(settings));
  EXPECT_EQ(webkit_web_context_get_cache_model(webkit_web_view_get_context(shell_->view())),
            WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
}

TEST_F(ShellTest, PicturesFromTheWebDoNotLoad) {
  open();
  ASSERT_TRUE(wait_for_seq("seq 7"));
  EXPECT_EQ(run(R"(return await new Promise((resolve) => {
      const img = new Image();
      document.addEventListener('securitypolicyviolation',
                                (e) => resolve(e.effectiveDirective), { once: true });
      img.onload = () => resolve('loaded');
      img.src = 'https://example.com/picture.png';
    });)"),
            "\"img-src\"");
}

TEST_F(ShellTest, ThePageInterfaceIsFrozenAndAnswersCommands) {
  open();
  ASSERT_TRUE(wait_for_seq("seq 7"));
  EXPECT_EQ(run("const k = window.__KOVRA__; window.__KOVRA__ = null; "
                "return [Object.isFrozen(k), Object.isFrozen(k.window), window.__KOVRA__ === k];"),
            "[true,true,true]");
  EXPECT_EQ(run("return (await window.__KOVRA__.invoke('get_snapshot')).note;"), "\"first\"");
  EXPECT_EQ(run("try { await window.__KOVRA__.invoke('nothing', {}); return 'answered'; } "
                "catch (e) { return e; }"),
            "\"Command nothing not found\"");
  // Arguments reach the launcher as they were given; bytes are marked as such.
  EXPECT_EQ(run("return await window.__KOVRA__.invoke('echo', [1]);"), "[1]");
  EXPECT_EQ(run("return await window.__KOVRA__.invoke('echo');"), "{}");
  EXPECT_EQ(run("return await window.__KOVRA__.invoke('echo', {a: 'b'});"), R"({"a":"b"})");
  EXPECT_EQ(run("return await window.__KOVRA__.invoke('echo', new Uint8Array([1, 2]));"),
            "\"bytes\"");
  EXPECT_EQ(run("return await window.__KOVRA__.invoke('echo', new ArrayBuffer(4));"), "\"bytes\"");
  EXPECT_EQ(run("return window.__KOVRA__.coverSrc('a b/c');"), "\"cover://localhost/a%20b%2Fc\"");
}

TEST_F(ShellTest, MessagesThatAreNoCommandAreRefused) {
  open();
  ASSERT_TRUE(wait_for_seq("seq 7"));
  for (const char* message :
       {"'not json'", "JSON.stringify({args: {}})", "JSON.stringify([1])", "{cmd: 1}"}) {
    EXPECT_EQ(run(std::string("return JSON.parse(await window.webkit.messageHandlers.kovra."
                              "postMessage(") +
                  message + ")).ok;"),
              "false")
        << message;
  }
}

TEST_F(ShellTest, WindowOperationsAnswerThePage) {
  open();
  ASSERT_TRUE(wait_for_seq("seq 7"));
  EXPECT_EQ(run("return await window.__KOVRA__.window.isFullscreen();"), "false");
  EXPECT_EQ(run("return await window.__KOVRA__.window.isMaximized();"), "false");
  EXPECT_EQ(run("try { await window.__KOVRA__.window.startResizeDragging('up'); return 'done'; } "
                "catch (e) { return 'refused'; }"),
            "\"refused\"");
}

TEST_F(ShellTest, CoversLoadIntoACanvasThatStaysReadable) {
  open();
  ASSERT_TRUE(wait_for_seq("seq 7"));
  const std::string load =
      "const img = new Image(); img.crossOrigin = 'anonymous'; img.src = src; "
      "try { await img.decode(); } catch (e) { return 'not loaded'; } "
      "const canvas = document.createElement('canvas'); canvas.width = 2; canvas.height = 2; "
      "const g = canvas.getContext('2d'); g.drawImage(img, 0, 0); "
      "return Array.from(g.getImageData(0, 0, 1, 1).data);";
  EXPECT_EQ(
      run("const src = window.__KOVRA__.coverSrc('abc-0123456789abcdef') + '?v=2#x'; " + load),
      "[255,0,0,255]");
  EXPECT_EQ(run("const src = window.__KOVRA__.coverSrc('abc-0000000000000000'); " + load),
            "\"not loaded\"");
  EXPECT_EQ(hooks_->covers_asked,
            (std::vector<std::string>{"/abc-0123456789abcdef", "/abc-0000000000000000"}));
}

TEST_F(ShellTest, TheNewsScreenShowsAStoredCoverThroughTheCoverScheme) {
  open();
  ASSERT_TRUE(wait_for_seq("seq 7"));
  std::string texts;
  for (const char* language : {"en", "ru", "uk", "pl", "cs", "de"})
    texts += std::string(R"(,")") + language +
             R"(":{"title":"Wipe on Friday","summary":"The map resets.","fallback":false})";
  const std::string feed = R"({"loaded":true,"outdated":false,"problem":null})";
  shell_->emit("snapshot", R"({"seq":8,"news":{"posts":[)"
                           R"({"id":"site:wipe","source":"SITE","date":1767225600,)"
                           R"("cover":"abc-0123456789abcdef","unread":false)" +
                               texts +
                               R"(},)"
                               R"({"id":"site:other","source":"SITE","date":1767139200,)"
                               R"("cover":"../abc-0123456789abcdef","unread":false)" +
                               texts + R"(}],"site":)" + feed + R"(,"steam":)" + feed +
                               R"(,"loading":false}})");
  ASSERT_TRUE(wait_for_seq("seq 8"));
  ASSERT_EQ(run("document.getElementById('nav-news').click(); return true;"), "true");
  // The first card shows the stored picture from the cover scheme (raw, or its toned copy once
  // made); the second, whose cover name is no cover name, the map crop without asking the
  // launcher.
  const std::string shown =
      "const cards = [...document.querySelectorAll('[data-screen=\"news\"] .card')]; "
      "return cards.map((c) => { const img = c.querySelector('.cover img'); "
      "const kind = c.querySelector('.cover').dataset.kind; "
      "return kind === 'post' ? [kind, img.complete ? img.naturalWidth : 0, "
      "img.src.startsWith('cover://localhost/abc-0123456789abcdef') || "
      "img.src.startsWith('blob:')] : [kind]; });";
  EXPECT_TRUE(spin_until([&] { return run(shown) == R"([["post",2,true],["map"]])"; }, kShellLimit))
      << run(shown).value_or("");
  // The picture and its toned copy may each ask for the cover; nothing asks for the other name.
  ASSERT_FALSE(hooks_->covers_asked.empty());
  for (const auto& asked : hooks_->covers_asked)
    EXPECT_EQ(asked, "/abc-0123456789abcdef");
}

TEST_F(ShellTest, CommandsReachTheCommandTableThroughThePageInterface) {
  open();
  ASSERT_TRUE(wait_for_seq("seq 7"));
  // A coordinator as setup makes one, without its loops.
  runtime::async::SteadyClock clock;
  const auto wall = platform::system_wall_clock();
  runtime::async::ThreadBlockingPool pool;
  auto platform = platform::init_logs_and_http(dirs_.path() / "launcher");
  ASSERT_TRUE(platform.has_value());
  auto coordinator = runtime::Coordinator::create(*platform, runtime::compiled_coordinator_config(),
                                                  {clock, *wall, pool});
  asio::thread_pool tasks(1);
  shell_->set_hooks(coordinator_hooks({.c = coordinator,
                                       .app = nullptr,
                                       .state = std::make_shared<VoiceNativeState>(),
                                       .tasks = tasks.get_executor()}));
  const auto refusal = [&](const std::string& call) {
    return run("try { await window.__KOVRA__.invoke(" + call +
               "); return 'answered'; } catch (e) { return e; }");
  };
  // Inline, on the window's thread.
  EXPECT_EQ(run("return (await window.__KOVRA__.invoke('get_snapshot')).seq;"), "1");
  EXPECT_EQ(run("return await window.__KOVRA__.invoke('voice_native_supported');"), "false");
  // A task on the coordinator's runtime, answered on the window's thread.
  EXPECT_EQ(run("const r = await window.__KOVRA__.invoke('voice_native_list_devices', {}); "
                "return [r.inputs, r.outputs, Object.keys(r).length];"),
            "[[],[],2]");
  EXPECT_EQ(refusal("'voice_native_connect', {url: 'u', token: 't', muted: false, "
                    "deafened: false, inputDevice: '', outputDevice: '', volumes: {}}"),
            "\"native voice backend is Linux-only\"");
  EXPECT_EQ(refusal("'Launch'"), "\"Command Launch not found\"");
  EXPECT_EQ(refusal("'voice_native_set_volume', {identity: 'a', pct: 50.5}"),
            "\"invalid args `pct` for command `voice_native_set_volume`: invalid type: floating "
            "point `50.5`, expected u16\"");
  EXPECT_EQ(refusal("'voice_native_set_mute', new Uint8Array([1])"),
            "\"invalid args `muted` for command `voice_native_set_mute`: command "
            "voice_native_set_mute expected a value for key muted but the IPC call used a bytes "
            "payload\"");
  tasks.join();
  shell_->set_hooks(nullptr);
  // Its lines are written on the log's own thread: all of them before the test's folders go.
  (*platform)->log().wait_idle();
}

TEST_F(ShellTest, FocusChangesReachTheLauncher) {
  open();
  ASSERT_TRUE(wait_for_seq("seq 7"));
  ASSERT_TRUE(spin_until(
      [&] { return std::ranges::find(hooks_->focus, true) != hooks_->focus.end(); }, kShellLimit));
  GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(other);
  gtk_window_present(GTK_WINDOW(other));
  EXPECT_TRUE(
      spin_until([&] { return !hooks_->focus.empty() && !hooks_->focus.back(); }, kShellLimit));
  gtk_widget_destroy(other);
}

TEST_F(ShellTest, OnlyTheMicrophoneIsGranted) {
  open();
  // WebKit's stand-in camera and microphone, so that requests reach the permission check.
  webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(shell_->view()),
                                                  TRUE);
  ASSERT_TRUE(wait_for_seq("seq 7"));
  const auto ask = [&](const char* constraints) {
    return run(std::string("try { await navigator.mediaDevices.getUserMedia(") + constraints +
               "); return 'granted'; } catch (e) { return e.name; }")
        .value_or("");
  };
  EXPECT_EQ(ask("{video: true}"), "\"NotAllowedError\"");
  EXPECT_EQ(ask("{audio: true, video: true}"), "\"NotAllowedError\"");
  EXPECT_EQ(refused_.size(), 2U);
  EXPECT_EQ(ask("{audio: true}"), "\"granted\"");
  EXPECT_EQ(refused_.size(), 2U);
}

TEST_F(ShellTest, AVoiceJoinWithoutWebRtcFailsWithItsReason) {
  open();
  ASSERT_TRUE(wait_for_seq("seq 7"));
  const auto state = run(std::string("const grant = {token: 't', livekitUrl: '") +
                         std::string(kVoiceOrigin).replace(0, 5, "wss") +
                         "/rtc', channel: {id: 'a', name: 'A', mode: 'open'}};"
                         "await window.__voice.joinGrant(grant);"
                         "const s = window.__voice.state();"
                         "return [s.useNativeBackend, s.connected, s.errorCode, s.errorDetail];");
  EXPECT_EQ(state.value_or(""),
            R"([false,false,"connect_failed","RTCPeerConnection unavailable in this WebView"])");
}

TEST_F(ShellTest, TheForwardersWindowCarriesItsRequestsToTheWindowsThread) {
  open();
  ASSERT_TRUE(wait_for_seq("seq 7"));
  int focus_lost = 0;
  auto port = std::make_shared<MainWindowPort>(shell_, [&] { ++focus_lost; });
  // From another thread, as the forwarder calls it.
  std::thread([&] {
    core::Snapshot snapshot;
    snapshot.seq = 42;
    port->emit_snapshot(snapshot);
    runtime::WindowFollowState state;
    port->follow_game_window(state, {.launching = true});
    port->follow_game_window(state, {.game_running = true});
  }).join();
  EXPECT_EQ(focus_lost, 1);
  EXPECT_TRUE(wait_for_seq("seq 42"));

  // Hidden (as with a tray shown), then brought back: shown again.
  shell_->hide_main_window();
  ASSERT_FALSE(gtk_widget_get_visible(GTK_WIDGET(shell_->window())));
  std::thread([&] { port->restore_main_window(); }).join();
  EXPECT_TRUE(spin_until([&] { return gtk_widget_get_visible(GTK_WIDGET(shell_->window())) != 0; },
                         kShellLimit));
}

// A second start of the program hands over to this one, whose window comes back from the tray.
TEST_F(ShellTest, ASecondStartBringsBackTheWindowHiddenToTheTray) {
  open();
  ASSERT_TRUE(wait_for_seq("seq 7"));
  shell_->hide_main_window();
  ASSERT_TRUE(spin_until([&] { return run("return document.hidden;") == "true"; }, kShellLimit));
  on_second_instance(shell_);
  EXPECT_TRUE(spin_until([&] { return gtk_widget_get_visible(GTK_WIDGET(shell_->window())) != 0; },
                         kShellLimit));
  EXPECT_TRUE(spin_until([&] { return run("return document.hidden;") == "false"; }, kShellLimit));
}

// The forwarder's thread may hold the last reference for a moment; the window's objects are GTK's
// and end on the window's thread only.
TEST_F(ShellTest, AShellLetGoOfOnAnotherThreadEndsOnTheWindowsThread) {
  open();
  GtkWindow* window = shell_->window();
  g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
  std::thread([shell = std::move(shell_)]() mutable { shell.reset(); }).join();
  EXPECT_NE(window, nullptr) << "the window was destroyed on the other thread";
  EXPECT_TRUE(spin_until([&] { return window == nullptr; }, kShellLimit));
  if (window)
    g_object_remove_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
}

TEST_F(ShellTest, RequestsForAClosedWindowAreDropped) {
  open();
  ASSERT_TRUE(wait_for_seq("seq 7"));
  auto port = std::make_shared<MainWindowPort>(shell_, nullptr);
  gtk_widget_destroy(GTK_WIDGET(shell_->window()));
  EXPECT_EQ(shell_->window(), nullptr);
  port->restore();
  port->hide();
  port->minimise();
  port->emit_snapshot(core::Snapshot{});
  shell_.reset();  // and for a shell that is gone
  port->restore();
  EXPECT_TRUE(spin_until([] { return !g_main_context_pending(nullptr); }, kShellLimit));
}

TEST_F(ShellTest, TheWindowShowsTheBackgroundBeforeThePage) {
  // No page is loaded: what shows is the window's and the view's own colour.
  page_ = std::string(embedded_page());
  shell_ = GtkShell::create(
      nullptr,
      {.data_dir = dirs_.path(), .page = page_, .policy = "", .tray_icon_folder = std::nullopt});
  GtkWidget* window = GTK_WIDGET(shell_->window());
  const auto corner = [&](int x, int y) -> std::optional<std::array<int, 3>> {
    GdkWindow* w = gtk_widget_get_window(window);
    if (!w || !gtk_widget_get_mapped(window))
      return std::nullopt;
    GdkPixbuf* p = gdk_pixbuf_get_from_window(w, x, y, 1, 1);
    if (!p)
      return std::nullopt;
    const guchar* px = gdk_pixbuf_get_pixels(p);
    std::array<int, 3> rgb{px[0], px[1], px[2]};
    g_object_unref(p);
    return rgb;
  };
  ASSERT_TRUE(spin_until([&] { return corner(0, 0).has_value(); }, kShellLimit));
  const std::array<int, 3> background{kBackgroundRed, kBackgroundGreen, kBackgroundBlue};
  EXPECT_EQ(corner(0, 0), background);
  EXPECT_EQ(corner(gtk_widget_get_allocated_width(window) - 1,
                   gtk_widget_get_allocated_height(window) - 1),
            background);
}

// The real launcher behind the window, with the community site on this machine and no browser on
// the system: the player signs in by hand through the loopback, with the mouse and keys of the
// X server.
class SignInByHand : public ShellTest {
 protected:
  void SetUp() override {
    h_.config.site_url = site_.base_url();
    // The attempt waits for the address as long as the program's own does.
    h_.config.signin_browser_wait = std::chrono::seconds(600);
    h_.http_connect_to.push_back(site_.connect_to());
    h_.start();
    ASSERT_TRUE(h_.call("set_language", R"({"language":"en"})").ok);
    open(embedded_page(), {}, true, coordinator_hooks(h_.shell_values()));
    // The snapshots reach the page as in the program, through the forwarder and the window.
    forwarding_ = std::make_shared<MainWindowPort>(shell_, [] {});
    runtime::async::spawn(
        h_.shell_values().tasks,
        runtime::forward_snapshots(forwarding_, h_.coordinator().snapshot_channel.subscribe()),
        "snapshot forwarder", runtime::fault_log(h_.coordinator()));
    ASSERT_TRUE(
        spin_until([&] { return run("return window.__ready === true;") == "true"; }, kShellLimit));
    // A first start shows the entry, over which the home takes no click: a key skips it.
    press(XK_Escape);
    ASSERT_TRUE(spin_until(
        [&] {
          return run("return document.documentElement.classList.contains('entry');") == "false";
        },
        kShellLimit));
    // The web view's processes have started with the display; the launcher's own starts from here
    // on see no desktop and no browser, so the desktop's opener opens nothing.
    browser_.emplace(h_.ca(), h_.dir.path() / "browser");
    browser_->route(site_.host_name(), site_.host().port());
    ::setenv("BROWSER", "/bin/false", 1);
  }

  void TearDown() override {
    browser_.reset();
    ::setenv("DISPLAY", display_.c_str(), 1);
    ShellTest::TearDown();
    h_.stop();
  }

  // The page's text of an element, or "" when it is not there.
  std::string text_of(const std::string& id) {
    const auto json =
        run("const e = document.getElementById('" + id + "'); return e ? e.textContent : '';");
    return json ? unquoted(*json) : "";
  }
  static std::string unquoted(const std::string& json) {
    const auto value = core::json::parse(json);
    const auto* text = value ? value->get_if<std::string>() : nullptr;
    return text ? *text : "";
  }

  // Where the middle of the element's longest line is on the X screen.
  std::pair<int, int> on_screen(const std::string& id) {
    const auto json =
        run("const r = [...document.getElementById('" + id +
            "').getClientRects()].reduce((a, b) => (b.width > a.width ? b : a)); "
            "return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];");
    const auto value = core::json::parse(json.value_or("[]"));
    const auto* point = value ? value->get_if<core::json::Array>() : nullptr;
    EXPECT_TRUE(point && point->size() == 2) << json.value_or("");
    GtkWidget* view = GTK_WIDGET(shell_->view());
    gint x = 0;
    gint y = 0;
    gdk_window_get_origin(gtk_widget_get_window(view), &x, &y);
    if (!gtk_widget_get_has_window(view)) {
      GtkAllocation a;
      gtk_widget_get_allocation(view, &a);
      x += a.x;
      y += a.y;
    }
    const double zoom = webkit_web_view_get_zoom_level(shell_->view());
    if (!point || point->size() != 2)
      return {x, y};
    const auto coordinate = [&](std::size_t i) {
      const auto* css = (*point)[i].get_if<std::uint64_t>();
      EXPECT_NE(css, nullptr);
      return css ? static_cast<double>(*css) * zoom : 0.0;
    };
    return {x + static_cast<int>(coordinate(0)), y + static_cast<int>(coordinate(1))};
  }

  // A click of the first button, as the player's mouse makes it.
  void click_at(std::pair<int, int> point) {
    Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XTestFakeMotionEvent(d, -1, point.first, point.second, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
  }

  // A key (with Ctrl held, when asked), as the player's keyboard sends it to the window.
  void press(KeySym key, bool control = false) {
    Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XSetInputFocus(d, GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(shell_->window()))),
                   RevertToParent, CurrentTime);
    const KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L);
    const KeyCode code = XKeysymToKeycode(d, key);
    if (control)
      XTestFakeKeyEvent(d, ctrl, True, CurrentTime);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    if (control)
      XTestFakeKeyEvent(d, ctrl, False, CurrentTime);
    XFlush(d);
  }
  void press_ctrl_c() { press(XK_c, true); }

  // Waits until the page has counted `n` events of `type` in all; the page handles an event whole
  // before it answers the next call, and sends what it gives the window (the clipboard) first.
  bool wait_for_events(const char* type, int n) {
    const std::string count =
        "return (window.__events && window.__events['" + std::string(type) + "']) || 0;";
    return spin_until([&] { return run(count) == std::to_string(n); }, kShellLimit);
  }
  void count_events() {
    ASSERT_TRUE(run("window.__events = {}; for (const type of ['click', 'keydown']) "
                    "window.addEventListener(type, () => { "
                    "window.__events[type] = (window.__events[type] || 0) + 1; }); return true;")
                    .has_value());
  }

  static std::string clipboard() {
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    std::string out = text ? text : "";
    g_free(text);
    return out;
  }

  // The player's click on the element selects `value` whole, and Ctrl+C copies it; the page
  // counts the clicks and key presses from here on.
  void take_with_one_click(const std::string& id, const std::string& value) {
    count_events();
    click_at(on_screen(id));
    ASSERT_TRUE(wait_for_events("click", 1));
    EXPECT_EQ(unquoted(run("return window.getSelection().toString();").value_or("")), value)
        << "one click selects the whole value";
    press_ctrl_c();
    ASSERT_TRUE(wait_for_events("keydown", 2));
    EXPECT_EQ(clipboard(), value);
  }

  // A browser of the player's own follows the address through the site's sign-in.
  void sign_in_through(const std::string& address) {
    auto visit = std::async(std::launch::async, [&] { return browser_->follow(address); });
    ASSERT_TRUE(spin_until(
        [&] { return visit.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        kShellLimit));
    EXPECT_EQ(visit.get().callback_status, 200);
  }

  static constexpr std::string_view kByHandLead =
      "If the browser did not open, open this address in your browser to sign in: ";

  std::string display_ = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  test::scenario::Harness h_;
  test::SitePeer site_{h_.ca()};
  std::optional<test::BrowserStandIn> browser_;
  std::shared_ptr<MainWindowPort> forwarding_;
};

// The sentence with the address stands while its attempt waits; one click selects the address
// whole, Ctrl+C copies it, Ctrl+C with nothing selected leaves the clipboard alone, and once the
// address opened by hand has signed the player in the sentence goes.
TEST_F(SignInByHand, TheAddressIsTakenWithOneClickAndItsSentenceGoesOnceSignedIn) {
  ASSERT_TRUE(spin_until(
      [&] {
        return run("const b = document.querySelector('button[data-testid=\"steam-chip\"]'); "
                   "return b !== null && !b.disabled;") == "true";
      },
      kShellLimit));
  ASSERT_TRUE(run("document.querySelector('button[data-testid=\"steam-chip\"]').click(); "
                  "return true;")
                  .has_value());
  ASSERT_TRUE(spin_until([&] { return !text_of("by-hand").empty(); }, kShellLimit))
      << text_of("why");
  const std::string address = text_of("by-hand");
  EXPECT_TRUE(address.starts_with(site_.base_url() + "auth/launcher/start?port=")) << address;
  EXPECT_EQ(text_of("why"), std::string(kByHandLead) + address);
  EXPECT_EQ(h_.key("sign_in.phase"), R"("BY_HAND")");

  take_with_one_click("by-hand", address);

  // Nothing selected: the copy keys leave what the player put on the clipboard.
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "kept", -1);
  ASSERT_TRUE(run("window.getSelection().removeAllRanges(); document.activeElement?.blur(); "
                  "return window.getSelection().isCollapsed;") == "true");
  press_ctrl_c();
  ASSERT_TRUE(wait_for_events("keydown", 4));
  EXPECT_EQ(clipboard(), "kept");

  // The player opens the address in a browser of their own.
  sign_in_through(address);
  ASSERT_TRUE(
      spin_until([&] { return text_of("why").find(address) == std::string::npos; }, kShellLimit))
      << "still said: " << text_of("why");
  EXPECT_EQ(text_of("by-hand"), "");
  EXPECT_FALSE(text_of("why").starts_with(kByHandLead)) << text_of("why");
  EXPECT_EQ(h_.key("sign_in.state"), R"("SIGNED_IN")");
}

// Settings › Profile in German, the longest of the languages, in a window as small as a screen of
// 1024×600 lets it be: the sentence stands under the Steam row with the whole address drawn inside
// the pane, one click selects the address and Ctrl+C copies it; applying a setting (which clears
// the page's held error) leaves it while its attempt runs, and it goes once signed in.
TEST_F(SignInByHand, InSettingsTheAddressStandsWholeAndStaysWhileItsAttemptRuns) {
  ASSERT_TRUE(h_.call("set_language", R"({"language":"de"})").ok);
  GdkGeometry small{};
  small.min_width = 1024;
  small.min_height = 600;
  gtk_window_set_geometry_hints(shell_->window(), nullptr, &small, GDK_HINT_MIN_SIZE);
  gtk_window_resize(shell_->window(), 1024, 600);
  ASSERT_TRUE(spin_until(
      [&] {
        return run("return document.documentElement.lang + ' ' + innerWidth + 'x' + "
                   "innerHeight;") == R"("de 1024x600")";
      },
      kShellLimit));
  ASSERT_TRUE(run("document.getElementById('bar-settings').click(); return true;").has_value());
  ASSERT_TRUE(spin_until([&] { return run("return !!document.querySelector('.pane');") == "true"; },
                         kShellLimit));
  ASSERT_TRUE(run("document.querySelector('[data-section=\"profile\"]').click(); return true;")
                  .has_value());
  const std::string steam_button = "document.querySelector('[data-testid=\"steam-row\"] button')";
  ASSERT_TRUE(spin_until(
      [&] {
        return run("const b = " + steam_button + "; return b !== null && !b.disabled;") == "true";
      },
      kShellLimit));
  ASSERT_TRUE(run(steam_button + ".click(); return true;").has_value());
  ASSERT_TRUE(spin_until([&] { return !text_of("settings-by-hand").empty(); }, kShellLimit))
      << text_of("settings-sign-in");
  const std::string address = text_of("settings-by-hand");
  EXPECT_TRUE(address.starts_with(site_.base_url() + "auth/launcher/start?port=")) << address;
  const std::string sentence = text_of("settings-sign-in");
  EXPECT_TRUE(sentence.starts_with("Falls sich der Browser nicht geöffnet hat")) << sentence;
  EXPECT_TRUE(sentence.ends_with(" " + address)) << sentence;

  // Every line of the address lies inside the pane's scrolling box and the window.
  const auto outside =
      run("const e = document.getElementById('settings-by-hand'); e.scrollIntoView({block: "
          "'nearest'}); "
          "const box = document.querySelector('.pane .rows').getBoundingClientRect(); "
          "return [...e.getClientRects()].filter((r) => r.left < box.left - 0.5 || "
          "r.right > Math.min(box.right, innerWidth) + 0.5 || r.top < box.top - 0.5 || "
          "r.bottom > Math.min(box.bottom, innerHeight) + 0.5).map((r) => "
          "JSON.stringify(r)).join(' ');");
  EXPECT_EQ(outside, R"("")") << "lines of the address cut off";

  take_with_one_click("settings-by-hand", address);

  // A callsign applied: its command clears the page's held error, not the attempt's address.
  ASSERT_TRUE(run("const f = document.querySelector('input.callsign'); f.value = 'Ghost'; "
                  "f.dispatchEvent(new Event('input', {bubbles: true})); return true;")
                  .has_value());
  const std::string apply = "document.querySelector('[data-testid=\"apply\"]')";
  ASSERT_TRUE(
      spin_until([&] { return run("return " + apply + " !== null;") == "true"; }, kShellLimit));
  ASSERT_TRUE(run(apply + ".click(); return true;").has_value());
  ASSERT_TRUE(
      spin_until([&] { return h_.key("settings.profile_name") == R"("Ghost")"; }, kShellLimit));
  ASSERT_TRUE(
      spin_until([&] { return run("return " + apply + " === null;") == "true"; }, kShellLimit));
  EXPECT_EQ(text_of("settings-by-hand"), address);
  EXPECT_EQ(h_.key("sign_in.phase"), R"("BY_HAND")");

  // The player opens the address in a browser of their own.
  sign_in_through(address);
  ASSERT_TRUE(spin_until([&] { return text_of("settings-sign-in").empty(); }, kShellLimit))
      << "still said: " << text_of("settings-sign-in");
  EXPECT_EQ(h_.key("sign_in.state"), R"("SIGNED_IN")");
}

// The two halves of the storage check, each run as a process of its own by the test below.
class StorageStep : public ShellTest {
 protected:
  static std::filesystem::path storage_dir() {
    const char* dir = std::getenv("KOVRA_STORAGE_DIR");
    return dir ? dir : "";
  }
};

TEST_F(StorageStep, DISABLED_Write) {
  ASSERT_FALSE(storage_dir().empty());
  open(embedded_page(), storage_dir());
  ASSERT_TRUE(wait_for_seq("seq 7"));
  // The page keeps keys of its own there too.
  ASSERT_EQ(run("localStorage.setItem('kovra-kept', 'yes'); "
                "return localStorage.getItem('kovra-kept');"),
            "\"yes\"");
  // The launcher ends like this: the window goes, the web view's processes end, the process exits
  // without waiting for anything else.
  shell_.reset();
  let_web_processes_end(kShellLimit);
  EXPECT_FALSE(web_processes_running());
  std::fflush(nullptr);
  std::_Exit(0);
}

TEST_F(StorageStep, DISABLED_Read) {
  ASSERT_FALSE(storage_dir().empty());
  open(embedded_page(), storage_dir());
  ASSERT_TRUE(wait_for_seq("seq 7"));
  std::printf("kept=%s\n", run("return localStorage.getItem('kovra-kept');").value_or("?").c_str());
}

TEST(PageStorage, SurvivesASecondProcess) {
  TempDir dirs;
  // The steps' own temporary folders lie inside this one: the first step ends without removing
  // them, as the launcher ends.
  std::filesystem::create_directories(dirs / "temporary");
  const auto step = [&](const char* name) {
    return test::run_program(
        {"/proc/self/exe", std::string("--gtest_filter=StorageStep.DISABLED_") + name,
         "--gtest_also_run_disabled_tests"},
        {{"KOVRA_STORAGE_DIR", (dirs / "storage").string()},
         {"TMPDIR", (dirs / "temporary").string()}},
        kShellLimit);
  };
  const auto write = step("Write");
  ASSERT_EQ(write.code, 0) << write.output;
  const auto read = step("Read");
  ASSERT_EQ(read.code, 0) << read.output;
  EXPECT_NE(read.output.find("kept=\"yes\""), std::string::npos) << read.output;
}

class TrayTest : public ShellTest {};

TEST_F(TrayTest, RelabelsItsMenuByLanguage) {
  auto tray = LauncherTray::build({}, std::nullopt);
  ASSERT_TRUE(tray) << tray.error();
  EXPECT_EQ((*tray)->open_label(), "Open launcher");
  EXPECT_EQ((*tray)->quit_label(), "Quit");
  struct Case {
    core::Language language;
    const char* open;
    const char* quit;
  };
  for (const auto& c : {Case{core::Language::Uk, "Відкрити лаунчер", "Вийти"},
                        Case{core::Language::De, "Launcher öffnen", "Beenden"},
                        Case{core::Language::Ru, "Открыть лаунчер", "Выйти"},
                        Case{core::Language::En, "Open launcher", "Quit"}}) {
    (*tray)->set_language(c.language);
    EXPECT_EQ((*tray)->open_label(), c.open);
    EXPECT_EQ((*tray)->quit_label(), c.quit);
  }
}

// The launcher's tray on a session bus of its own with no tray host on it: the indicator library
// then asks for the icon of the older system trays.
class OlderTrayTest : public TrayTest {
 protected:
  void SetUp() override {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().c_str(), 1);
    // The bus ends before this process does: that must not end the process too.
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(connection, nullptr);
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    g_object_unref(connection);
  }

  void TearDown() override {
    TrayTest::TearDown();
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }

  void build_tray() {
    open();
    auto tray = LauncherTray::build({.open =
                                         [this] {
                                           ++opened_;
                                           shell_->restore_main_window();
                                         },
                                     .quit = [this] { ++quit_; }},
                                    std::nullopt);
    ASSERT_TRUE(tray) << tray.error();
    shell_->set_tray(std::move(*tray));
  }

  // The next line of the system tray's but its tooltips (the pointer rests on the icon after a
  // click), the window's loop running meanwhile; "" at the limit.
  std::string tray_says(test::PipedProgram& tray) {
    std::string said;
    (void)spin_until(
        [&] {
          said = tray.line(0ms).value_or("");
          return !said.empty() && said != "tooltip";
        },
        kShellLimit);
    return said;
  }

  bool visible() const { return gtk_widget_get_visible(GTK_WIDGET(shell_->window())) != 0; }
  bool minimised() const {
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(shell_->window()));
    return window && (gdk_window_get_state(window) & GDK_WINDOW_STATE_ICONIFIED) != 0;
  }

  test::SessionBus bus_;
  int opened_ = 0;
  int quit_ = 0;
};

TEST_F(OlderTrayTest, ItsIconDocksInASystemTrayAndAWindowPutAwayForAGameIsHidden) {
  build_tray();
  // No system tray yet: the icon exists but nobody shows it.
  ASSERT_TRUE(
      spin_until([&] { return shell_->tray()->status_icon_tooltip().has_value(); }, kShellLimit));
  EXPECT_EQ(shell_->tray()->status_icon_tooltip(), "KOVRA");
  EXPECT_FALSE(shell_->tray_shown());

  // A system tray that comes later holds it.
  test::PipedProgram tray({KOVRA_XEMBED_TRAY});
  ASSERT_EQ(tray_says(tray), "ready");
  const std::string docked = tray_says(tray);
  EXPECT_TRUE(docked.starts_with("dock ") && docked.find(" title=KOVRA ") != std::string::npos)
      << docked;
  EXPECT_TRUE(spin_until([&] { return shell_->tray_shown(); }, kShellLimit));

  // A game comes up after a launch: the window hides, since the icon brings it back.
  auto port = std::make_shared<MainWindowPort>(shell_, nullptr);
  std::thread([&] {
    runtime::WindowFollowState state;
    port->follow_game_window(state, {.launching = true});
    port->follow_game_window(state, {.game_running = true});
  }).join();
  ASSERT_TRUE(spin_until([&] { return !visible(); }, kShellLimit));
  EXPECT_FALSE(minimised());

  // A left click on the icon opens the window.
  tray.send("click 1");
  EXPECT_EQ(tray_says(tray), "clicked 1");
  EXPECT_TRUE(spin_until([&] { return opened_ == 1 && visible(); }, kShellLimit));

  // The right button opens the menu; its second item quits.
  tray.send("click 3");
  EXPECT_EQ(tray_says(tray), "clicked 3");
  const std::string menu = tray_says(tray);
  ASSERT_TRUE(menu.starts_with("menu ")) << menu;
  tray.send("choose 1 2");
  EXPECT_TRUE(spin_until([&] { return quit_ == 1; }, kShellLimit));
  EXPECT_EQ(opened_, 1);

  // The system tray goes while the window is hidden: with no icon left, the window comes back
  // minimised.
  shell_->hide_main_window();
  ASSERT_FALSE(visible());
  tray.kill();
  EXPECT_TRUE(spin_until([&] { return !shell_->tray_shown() && visible(); }, kShellLimit));
  EXPECT_TRUE(minimised());
}

TEST_F(TrayTest, WithoutATrayHostTheWindowCountsAsUnreachableThroughIt) {
  // No session bus here, so no tray host can show the icon: the follow-up must minimise.
  open();
  auto tray = LauncherTray::build({}, std::nullopt);
  ASSERT_TRUE(tray) << tray.error();
  shell_->set_tray(std::move(*tray));
  EXPECT_FALSE(shell_->tray_shown());
}

}  // namespace
}  // namespace kovra::app
