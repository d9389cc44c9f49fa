// The window "main" on Windows, a real Win32 window under the test's own thread, with a fake web
// view in place of WebView2: what it gives the view, the page's commands and window operations,
// the events to the page, the requests it answers and the ones it refuses.

#include "app/win32/main_window.h"
#include "app/app_identity.h"
#include "app/commands/command_table.h"
#include "app/shell/invoke_handler.h"
#include "app/shell/page_interface.h"
#include "app/shell/setup.h"
#include "app/shell/window_sight.h"
#include "app/win32/window_geometry.h"
#include "core/json/json.h"
#include "tests/app/win32/fake_web_host.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <asio/io_context.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kovra::test {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kPage = "<!DOCTYPE html><title>KOVRA</title>";
constexpr std::string_view kPageAddress = "http://kovra.localhost/index.html";

// What the window handed to the launcher behind it.
struct LauncherCalls {
  struct Call {
    std::string cmd;
    app::CommandArgs args;
    app::Responder responder;
  };
  std::vector<Call> commands;
  std::vector<std::pair<std::string, app::CoverRespond>> covers;
  std::vector<bool> focus;
};

class RecordingHooks final : public app::LauncherHooks {
 public:
  explicit RecordingHooks(std::shared_ptr<LauncherCalls> calls) : calls_(std::move(calls)) {}
  void invoke(const std::string& cmd, app::CommandArgs args, app::Responder responder) override {
    calls_->commands.push_back({cmd, std::move(args), std::move(responder)});
  }
  void serve_cover(std::string path, app::CoverRespond respond) override {
    calls_->covers.emplace_back(std::move(path), std::move(respond));
  }
  void window_focus_changed(bool focused) override { calls_->focus.push_back(focused); }

 private:
  std::shared_ptr<LauncherCalls> calls_;
};

// The launcher's real command table, with no coordinator behind it.
class TableHooks final : public app::LauncherHooks {
 public:
  explicit TableHooks(app::ShellValues values) : values_(std::move(values)) {}
  void invoke(const std::string& cmd, app::CommandArgs args, app::Responder responder) override {
    app::invoke_command(app::launcher_commands(), values_, cmd, std::move(args),
                        std::move(responder));
  }
  void serve_cover(std::string, app::CoverRespond respond) override {
    respond(app::cover_refused());
  }
  void window_focus_changed(bool) override {}

 private:
  app::ShellValues values_;
};

struct Reply {
  std::optional<std::string> id;
  bool ok = false;
  std::string value;  // the value or the error, as JSON text
};

// A reply text as the page reads it.
Reply read_reply(const std::string& text) {
  const auto parsed = core::json::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  Reply reply;
  if (!parsed)
    return reply;
  const auto* object = parsed->get_if<core::json::Object>();
  if (!object)
    return reply;
  if (auto id = object->find("id"); id != object->end())
    reply.id = core::json::to_text(id->second, core::json::Layout::Compact);
  if (auto ok = object->find("ok"); ok != object->end() && ok->second.get_if<bool>())
    reply.ok = *ok->second.get_if<bool>();
  const auto value = object->find(reply.ok ? "value" : "error");
  if (value != object->end())
    reply.value = core::json::to_text(value->second, core::json::Layout::Compact);
  return reply;
}

std::string quoted(std::string_view text) {
  return core::json::to_text(core::json::Value(std::string(text)), core::json::Layout::Compact);
}

RECT window_rect(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return rect;
}

bool same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT work_area(HWND window) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &info);
  return info.rcWork;
}

// A size other than the window's own that it may take: no smaller than its least size, and no
// larger than the screen, past which the system does not let a window grow.
SIZE resizable_size(HWND window) {
  const SIZE least = app::minimum_size(work_area(window), ::GetDpiForWindow(window));
  return {least.cx, least.cy + 10};
}

class MainWindowTest : public ::testing::Test {
 protected:
  void open(ViewReady when = ViewReady::AtOnce, std::function<bool()> held = nullptr) {
    auto made = app::Win32MainWindow::create({.web_host = fake_web_host_factory(view, when),
                                              .user_data_folder = "C:\\profile\\webview",
                                              .page = kPage,
                                              .policy = "the policy",
                                              .page_script = "the page interface",
                                              .button_held = std::move(held),
                                              .now = [this] { return now; }});
    ASSERT_TRUE(made.has_value()) << made.error();
    window = *made;
    window->on_refusal([this](const std::string& what) { refusals.push_back(what); });
  }

  void with_recording_hooks() { window->set_hooks(std::make_unique<RecordingHooks>(calls)); }

  // The page, shown in the view, posts a message.
  void from_page(const std::string& message,
                 const std::string& source = std::string(kPageAddress)) {
    view->events.message(source, message);
  }

  // The last text the window posted to the page, read as a reply.
  Reply last_reply() {
    EXPECT_FALSE(view->posted.empty());
    return view->posted.empty() ? Reply{} : read_reply(view->posted.back());
  }

  // Runs a window operation from the page and gives its reply.
  Reply window_op(const std::string& op, const std::string& arg = "null") {
    from_page(R"({"op":")" + op + R"(","arg":)" + arg + R"(,"id":9})");
    return last_reply();
  }

  std::shared_ptr<app::WebResponder> responder(const std::shared_ptr<RecordedResponse>& record) {
    return std::make_shared<RecordingResponder>(record);
  }

  void TearDown() override {
    window.reset();
    pump();
  }

  std::shared_ptr<FakeWebHostState> view = std::make_shared<FakeWebHostState>();
  std::shared_ptr<LauncherCalls> calls = std::make_shared<LauncherCalls>();
  std::shared_ptr<app::Win32MainWindow> window;
  std::vector<std::string> refusals;
  // The window's clock.
  std::chrono::steady_clock::time_point now{};
};

TEST_F(MainWindowTest, OpensTitledKovraWithoutAFrameCentredInTheWorkAreaAtItsSize) {
  open();
  const HWND h = window->handle();
  wchar_t title[32] = {};
  ::GetWindowTextW(h, title, 32);
  EXPECT_STREQ(title, L"KOVRA");
  EXPECT_TRUE(::IsWindowVisible(h));
  // The system's frame styles stay, for its shadow, snapping and sizing; the frame is drawn by
  // nobody: the client area is the whole window.
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(h, GWL_STYLE));
  for (const DWORD bit : {static_cast<DWORD>(WS_POPUP), static_cast<DWORD>(WS_THICKFRAME),
                          static_cast<DWORD>(WS_CAPTION), static_cast<DWORD>(WS_SYSMENU),
                          static_cast<DWORD>(WS_MINIMIZEBOX), static_cast<DWORD>(WS_MAXIMIZEBOX)})
    EXPECT_EQ(style & bit, bit) << std::hex << bit;
  const RECT rect = window_rect(h);
  RECT client{};
  ::GetClientRect(h, &client);
  EXPECT_EQ(client.right, rect.right - rect.left);
  EXPECT_EQ(client.bottom, rect.bottom - rect.top);

  const UINT dpi = ::GetDpiForWindow(h);
  EXPECT_TRUE(same(rect, app::opening_rect(work_area(h), dpi)));
  MINMAXINFO limits{};
  ::SendMessageW(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  const SIZE least = app::minimum_size(work_area(h), dpi);
  EXPECT_EQ(limits.ptMinTrackSize.x, least.cx);
  EXPECT_EQ(limits.ptMinTrackSize.y, least.cy);
}

TEST_F(MainWindowTest, PaintsTheBackgroundColourBeforeThePageNeverWhite) {
  open(ViewReady::Later);
  const HWND h = window->handle();
  // A 32-bit picture, so that the colour is read back exactly.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 8;
  info.bmiHeader.biHeight = 8;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HDC memory = ::CreateCompatibleDC(nullptr);
  const HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  const HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::SetPixel(memory, 4, 4, RGB(255, 255, 255));
  EXPECT_NE(::SendMessageW(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), 0), 0);
  EXPECT_EQ(::GetPixel(memory, 4, 4), RGB(5, 5, 6));
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  LOGBRUSH brush{};
  ::GetObjectW(reinterpret_cast<HGDIOBJ>(::GetClassLongPtrW(h, GCLP_HBRBACKGROUND)), sizeof brush,
               &brush);
  EXPECT_EQ(brush.lbColor, RGB(5, 5, 6));
}

TEST_F(MainWindowTest, TheViewGetsItsProfileHostsScriptAndBoundsAndThePageOnlyOnceAsked) {
  open();
  ASSERT_TRUE(view->options.has_value());
  EXPECT_EQ(view->options->parent, window->handle());
  EXPECT_EQ(view->options->user_data_folder, std::filesystem::path("C:\\profile\\webview"));
  EXPECT_EQ(view->options->served_hosts,
            (std::vector<std::string>{"kovra.localhost", "cover.localhost"}));
  EXPECT_EQ(view->options->background, RGB(5, 5, 6));
  EXPECT_EQ(view->scripts, std::vector<std::string>{"the page interface"});
  RECT client{};
  ::GetClientRect(window->handle(), &client);
  ASSERT_TRUE(view->bounds.has_value());
  EXPECT_TRUE(same(*view->bounds, client));
  EXPECT_TRUE(view->navigations.empty());

  window->load_page();
  EXPECT_EQ(view->navigations, std::vector<std::string>{std::string(kPageAddress)});
  EXPECT_EQ(view->scripts_before_first_navigation, 1u);
  EXPECT_EQ(view->source, kPageAddress);
}

TEST_F(MainWindowTest, APageAskedForBeforeTheViewIsMadeLoadsOnceItIs) {
  open(ViewReady::Later);
  window->load_page();
  EXPECT_TRUE(view->navigations.empty());
  make_view(view);
  EXPECT_EQ(view->navigations, std::vector<std::string>{std::string(kPageAddress)});
  EXPECT_EQ(view->scripts_before_first_navigation, 1u);
}

TEST_F(MainWindowTest, TheViewFollowsTheWindowsSizeAndIsHiddenWhileTheWindowIsMinimised) {
  open();
  const HWND h = window->handle();
  // A size the screen has room for and the least size allows.
  const SIZE size = resizable_size(h);
  ::SetWindowPos(h, nullptr, 10, 20, size.cx, size.cy, SWP_NOZORDER);
  ASSERT_TRUE(view->bounds.has_value());
  EXPECT_EQ(view->bounds->right - view->bounds->left, size.cx);
  EXPECT_EQ(view->bounds->bottom - view->bounds->top, size.cy);
  window->minimise_main_window();
  EXPECT_TRUE(::IsIconic(h));
  EXPECT_FALSE(view->visible);
  window->restore_main_window();
  EXPECT_FALSE(::IsIconic(h));
  EXPECT_TRUE(view->visible);
  window->hide_main_window();
  EXPECT_FALSE(::IsWindowVisible(h));
  EXPECT_FALSE(view->visible);
  window->restore_main_window();
  EXPECT_TRUE(::IsWindowVisible(h));
  EXPECT_TRUE(view->visible);
}

TEST_F(MainWindowTest, ACommandIsAnsweredOnceWithItsIdOnTheWindowsThreadWhileThePageIsShown) {
  open();
  with_recording_hooks();
  window->load_page();
  from_page(R"({"cmd":"select_server","args":{"id":"eu-1"},"id":7})");
  ASSERT_EQ(calls->commands.size(), 1u);
  EXPECT_EQ(calls->commands[0].cmd, "select_server");
  EXPECT_EQ(calls->commands[0].args, app::CommandArgs(*core::json::parse(R"({"id":"eu-1"})")));
  // The launcher answers on one of its own threads, twice: the page hears the first.
  std::thread([responder = std::move(calls->commands[0].responder)]() mutable {
    responder.answer({true, "null"});
    responder.answer({false, R"("late")"});
  }).join();
  EXPECT_TRUE(view->posted.empty());
  ASSERT_TRUE(pump_until([&] { return !view->posted.empty(); }));
  pump();
  ASSERT_EQ(view->posted.size(), 1u);
  const Reply reply = read_reply(view->posted[0]);
  EXPECT_EQ(reply.id, std::optional<std::string>("7"));
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.value, "null");
}

TEST_F(MainWindowTest, AnAnswerForAPageThatIsNoLongerShownIsDropped) {
  open();
  with_recording_hooks();
  window->load_page();
  from_page(R"({"cmd":"launch","id":1})");
  ASSERT_EQ(calls->commands.size(), 1u);
  view->source = "https://example.com/";
  calls->commands[0].responder.answer({true, "null"});
  pump();
  EXPECT_TRUE(view->posted.empty());
}

TEST_F(MainWindowTest, ACommandBeforeTheLauncherIsReadyIsRefused) {
  open();
  window->load_page();
  from_page(R"({"cmd":"get_snapshot","id":2})");
  ASSERT_TRUE(pump_until([&] { return !view->posted.empty(); }));
  const Reply reply = last_reply();
  EXPECT_EQ(reply.id, std::optional<std::string>("2"));
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.value, quoted("the launcher is not ready"));
}

TEST_F(MainWindowTest, CallsFromAnotherOriginAreRefusedAndReachNothing) {
  open();
  with_recording_hooks();
  window->load_page();
  for (const std::string source : {"https://evil.example/index.html",
                                   "http://kovra.localhost:8080/index.html", "about:blank"}) {
    SCOPED_TRACE(source);
    view->posted.clear();
    from_page(R"({"cmd":"launch","id":3})", source);
    Reply reply = last_reply();
    EXPECT_EQ(reply.id, std::optional<std::string>("3"));
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.value, quoted(app::kCommandsFromPageOnly));
    from_page(R"({"op":"minimize","arg":null,"id":4})", source);
    reply = last_reply();
    EXPECT_EQ(reply.id, std::optional<std::string>("4"));
    EXPECT_EQ(reply.value, quoted(app::kWindowOperationsFromPageOnly));
  }
  EXPECT_TRUE(calls->commands.empty());
  EXPECT_FALSE(::IsIconic(window->handle()));
}

TEST_F(MainWindowTest, ANewScaleTakesTheRectangleTheSystemSuggests) {
  open();
  const HWND h = window->handle();
  const SIZE size = resizable_size(h);
  RECT suggested{40, 30, 40 + size.cx, 30 + size.cy};
  ::SendMessageW(h, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_TRUE(same(window_rect(h), suggested));
  ASSERT_TRUE(view->bounds.has_value());
  EXPECT_EQ(view->bounds->right - view->bounds->left, size.cx);
}

TEST_F(MainWindowTest, CommandsGoThroughTheCommandTableBytesRefusedByName) {
  open();
  asio::io_context tasks;
  std::weak_ptr<app::MainWindow> weak = window;
  window->set_hooks(std::make_unique<TableHooks>(
      app::ShellValues{.c = nullptr,
                       .app = app::window_handle(weak),
                       .state = std::make_shared<app::VoiceNativeState>(),
                       .tasks = tasks.get_executor()}));
  window->load_page();
  const struct {
    const char* message;
    bool ok;
    std::string value;
  } cases[] = {
      {R"({"cmd":"set_tray_language","bytes":true,"id":1})", false,
       quoted("invalid args `language` for command `set_tray_language`: command "
              "set_tray_language expected a value for key language but the IPC call used a "
              "bytes payload")},
      {R"({"cmd":"set_tray_language","args":{"language":"uk"},"id":2})", true, "null"},
      {R"({"cmd":"voice_native_supported","bytes":true,"id":3})", true, "false"},
      {R"({"cmd":"Launch","id":4})", false, quoted("Command Launch not found")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    view->posted.clear();
    from_page(c.message);
    ASSERT_TRUE(pump_until([&] { return !view->posted.empty(); }));
    const Reply reply = last_reply();
    EXPECT_EQ(reply.ok, c.ok);
    EXPECT_EQ(reply.value, c.value);
  }
}

TEST_F(MainWindowTest, WindowOperationsByName) {
  open();
  window->load_page();
  const HWND h = window->handle();
  const RECT before = window_rect(h);

  EXPECT_EQ(window_op("isMaximized").value, "false");
  EXPECT_TRUE(window_op("toggleMaximize").ok);
  EXPECT_TRUE(::IsZoomed(h));
  EXPECT_EQ(window_op("isMaximized").value, "true");
  // Maximised, the frame the system keeps past the monitor's edges lies outside the client area:
  // the page fills the work area exactly.
  RECT client{};
  ::GetClientRect(h, &client);
  ::MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&client), 2);
  EXPECT_TRUE(same(client, work_area(h)))
      << client.left << "," << client.top << "," << client.right << "," << client.bottom;
  EXPECT_TRUE(window_op("toggleMaximize").ok);
  EXPECT_FALSE(::IsZoomed(h));
  EXPECT_TRUE(same(window_rect(h), before));

  // Full screen covers the monitor without the frame's styles, and gives the place back.
  EXPECT_TRUE(window_op("setFullscreen", "true").ok);
  EXPECT_EQ(window_op("isFullscreen").value, "true");
  EXPECT_EQ(window_op("isMaximized").value, "false");
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &monitor);
  EXPECT_TRUE(same(window_rect(h), monitor.rcMonitor));
  EXPECT_EQ(::GetWindowLongPtrW(h, GWL_STYLE) & WS_CAPTION, 0);
  EXPECT_TRUE(window_op("setFullscreen", "false").ok);
  EXPECT_EQ(window_op("isFullscreen").value, "false");
  EXPECT_TRUE(same(window_rect(h), before));
  EXPECT_EQ(::GetWindowLongPtrW(h, GWL_STYLE) & WS_CAPTION, WS_CAPTION);

  // A maximised window comes back maximised from full screen.
  EXPECT_TRUE(window_op("toggleMaximize").ok);
  EXPECT_TRUE(window_op("setFullscreen", "true").ok);
  EXPECT_TRUE(window_op("setFullscreen", "false").ok);
  EXPECT_TRUE(::IsZoomed(h));
  EXPECT_TRUE(window_op("toggleMaximize").ok);

  EXPECT_TRUE(window_op("minimize").ok);
  EXPECT_TRUE(::IsIconic(h));
  window->restore_main_window();
  EXPECT_FALSE(::IsIconic(h));

  EXPECT_FALSE(window_op("setFullscreen", "1").ok);
  EXPECT_FALSE(window_op("startResizeDragging", R"("up")").ok);
  EXPECT_FALSE(window_op("fly").ok);

  // Closing answers first, then ends the window's loop.
  const Reply closed = window_op("close");
  EXPECT_TRUE(closed.ok);
  EXPECT_EQ(closed.id, std::optional<std::string>("9"));
  EXPECT_TRUE(::IsWindow(h));
  EXPECT_EQ(window->run(), 0);
  EXPECT_FALSE(::IsWindow(h));
  EXPECT_TRUE(view->closed);
}

TEST_F(MainWindowTest, DraggingHandsThePointerToTheSystemsMoveOrSizeLoopOnlyWhileAButtonIsHeld) {
  bool held = false;
  open(ViewReady::AtOnce, [&] { return held; });
  window->load_page();
  const HWND h = window->handle();
  Reply reply = window_op("startDragging");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.value, quoted("no button is pressed on the page"));

  held = true;
  const struct {
    const char* op;
    const char* arg;
    WPARAM hit;
  } cases[] = {
      {"startDragging", "null", HTCAPTION},
      {"startResizeDragging", R"("south-east")", HTBOTTOMRIGHT},
      {"startResizeDragging", R"("north")", HTTOP},
      {"startResizeDragging", R"("west")", HTLEFT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    EXPECT_TRUE(window_op(c.op, c.arg).ok);
    // Taken out of the queue here: the system's loop would wait for the button's release.
    MSG message{};
    ASSERT_TRUE(::PeekMessageW(&message, h, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_REMOVE));
    EXPECT_EQ(message.wParam, c.hit);
  }
}

TEST_F(MainWindowTest, EventsReachThePageOnlyWhileItIsShownAndOnlyAsUtf8) {
  open();
  window->emit("snapshot", R"({"seq":1})");
  EXPECT_TRUE(view->posted.empty());
  window->load_page();
  window->emit("snapshot", R"({"seq":2})");
  window->emit("snapshot", "{\"name\":\"\xff\"}");
  window->emit("snapshot", "{\"name\":\"\xc3\xa9\"}");
  EXPECT_EQ(view->posted,
            (std::vector<std::string>{app::event_message("snapshot", R"({"seq":2})"),
                                      app::event_message("snapshot", "{\"name\":\"\xc3\xa9\"}")}));
  view->source = "https://example.com/";
  window->emit("snapshot", R"({"seq":3})");
  EXPECT_EQ(view->posted.size(), 2u);
}

// The window-visibility events posted to the page, as "true" and "false", in order.
std::vector<std::string> sight_told(const FakeWebHostState& view) {
  std::vector<std::string> told;
  for (const std::string& text : view.posted) {
    for (const bool visible : {false, true})
      if (text ==
          app::event_message(app::kWindowVisibilityEvent, app::window_visibility_payload(visible)))
        told.emplace_back(visible ? "true" : "false");
  }
  return told;
}

using Told = std::vector<std::string>;

// WebView2 keeps the page "visible" whenever the window is not minimised: the window tells the
// page itself each time nobody can see it, and each time it comes back.
TEST_F(MainWindowTest, ThePageIsToldWhenTheWindowCannotBeSeenAndWhenItIsBack) {
  open();
  const HWND h = window->handle();
  // Before the page is shown there is nobody to tell.
  window->minimise_main_window();
  window->restore_main_window();
  window->load_page();
  EXPECT_EQ(sight_told(*view), Told{});
  window->minimise_main_window();
  EXPECT_EQ(sight_told(*view), (Told{"false"}));
  window->restore_main_window();
  EXPECT_EQ(sight_told(*view), (Told{"false", "true"}));
  window->hide_main_window();
  EXPECT_EQ(sight_told(*view), (Told{"false", "true", "false"}));
  window->restore_main_window();
  EXPECT_EQ(sight_told(*view), (Told{"false", "true", "false", "true"}));
  // Two reasons at once are told once, and so is the way back.
  ::ShowWindow(h, SW_MINIMIZE);
  ::ShowWindow(h, SW_HIDE);
  window->restore_main_window();
  EXPECT_EQ(sight_told(*view), (Told{"false", "true", "false", "true", "false", "true"}));
  // Moves, resizes and focus tell nothing.
  const SIZE size = resizable_size(h);
  ::SetWindowPos(h, nullptr, 30, 40, size.cx, size.cy, SWP_NOZORDER);
  ::SetActiveWindow(h);
  EXPECT_EQ(sight_told(*view).size(), 6u);
}

// A document that starts while the window is out of sight takes the window as seen: it is told
// before the answer to its first message.
TEST_F(MainWindowTest, APageLoadedOutOfSightIsToldBeforeItsFirstAnswer) {
  open();
  with_recording_hooks();
  window->load_page();
  window->hide_main_window();
  ASSERT_EQ(sight_told(*view), (Told{"false"}));
  window->load_page();
  EXPECT_EQ(sight_told(*view), (Told{"false"}));
  from_page(R"({"id":1,"cmd":"get_snapshot","args":{}})");
  ASSERT_EQ(calls->commands.size(), 1u);
  calls->commands[0].responder.answer({true, "{}"});
  pump_until([&] { return sight_told(*view).size() == 2 && view->posted.size() == 3; });
  EXPECT_EQ(sight_told(*view), (Told{"false", "false"}));
  ASSERT_EQ(view->posted.size(), 3u);
  EXPECT_EQ(view->posted[1],
            app::event_message(app::kWindowVisibilityEvent, app::window_visibility_payload(false)));
  EXPECT_EQ(read_reply(view->posted[2]).id, "1");
  // Its later messages tell it nothing more.
  from_page(R"({"op":"isMaximized","arg":null,"id":2})");
  EXPECT_EQ(sight_told(*view).size(), 2u);
}

TEST_F(MainWindowTest, EveryPathOfThePageIsAnsweredWithThePageAndItsPolicy) {
  open();
  for (const char* uri : {"http://kovra.localhost/index.html", "http://kovra.localhost/",
                          "http://kovra.localhost/settings/support?x=1"}) {
    SCOPED_TRACE(uri);
    auto record = std::make_shared<RecordedResponse>();
    view->events.request({.uri = uri, .method = "GET"}, responder(record));
    ASSERT_EQ(record->answers, 1);
    EXPECT_EQ(record->response->status, 200);
    EXPECT_EQ(record->response->body, kPage);
    const std::vector<std::pair<std::string, std::string>> headers{
        {"Content-Type", "text/html"},
        {"Content-Security-Policy", "the policy"},
        {"X-Content-Type-Options", "nosniff"}};
    EXPECT_EQ(record->response->headers, headers);
  }
  auto other = std::make_shared<RecordedResponse>();
  view->events.request({.uri = "http://kovra.localhost:81/index.html", .method = "GET"},
                       responder(other));
  ASSERT_EQ(other->answers, 1);
  EXPECT_EQ(other->response->status, 404);
  EXPECT_TRUE(other->response->body.empty());
}

TEST_F(MainWindowTest, CoversAreAnsweredLaterOnTheWindowsThread) {
  open();
  auto early = std::make_shared<RecordedResponse>();
  view->events.request({.uri = "http://cover.localhost/abc-0123456789abcdef", .method = "GET"},
                       responder(early));
  // Before the launcher is there: 404 without headers.
  ASSERT_EQ(early->answers, 1);
  EXPECT_EQ(early->response->status, 404);
  EXPECT_TRUE(early->response->headers.empty());

  with_recording_hooks();
  auto record = std::make_shared<RecordedResponse>();
  view->events.request({.uri = "http://cover.localhost/abc-0123456789abcdef?v=2", .method = "GET"},
                       responder(record));
  ASSERT_EQ(calls->covers.size(), 1u);
  EXPECT_EQ(calls->covers[0].first, "/abc-0123456789abcdef");
  EXPECT_EQ(record->answers, 0);
  std::thread([respond = calls->covers[0].second] {
    respond({200,
             {{"X-Content-Type-Options", "nosniff"}, {"Content-Type", "image/jpeg"}},
             "\xff\xd8\xff"});
  }).join();
  EXPECT_EQ(record->answers, 0);
  ASSERT_TRUE(pump_until([&] { return record->answers > 0; }));
  EXPECT_EQ(record->answers, 1);
  EXPECT_EQ(record->thread, ::GetCurrentThreadId());
  EXPECT_EQ(record->response->status, 200);
  EXPECT_EQ(record->response->body, "\xff\xd8\xff");
  EXPECT_EQ(record->response->headers[1].second, "image/jpeg");
}

TEST_F(MainWindowTest, NavigationsNewWindowsAndPermissionsButThePagesMicrophoneAreRefusedAndTold) {
  open();
  window->load_page();
  EXPECT_TRUE(view->events.navigation("http://kovra.localhost/index.html?screen=news"));
  EXPECT_FALSE(view->events.navigation("https://example.com/"));
  EXPECT_FALSE(view->events.navigation("http://cover.localhost/abc-0123456789abcdef"));
  view->events.new_window("https://example.com/popup");
  using app::WebPermission;
  EXPECT_TRUE(view->events.permission(WebPermission::Microphone, "http://kovra.localhost"));
  EXPECT_FALSE(view->events.permission(WebPermission::Camera, "http://kovra.localhost"));
  EXPECT_FALSE(view->events.permission(WebPermission::Other, "http://kovra.localhost"));
  EXPECT_FALSE(view->events.permission(WebPermission::Microphone, "https://evil.example"));
  EXPECT_EQ(refusals, (std::vector<std::string>{
                          "navigation to https://example.com/",
                          "navigation to http://cover.localhost/abc-0123456789abcdef",
                          "new window to https://example.com/popup",
                          "permission camera for http://kovra.localhost",
                          "permission permission for http://kovra.localhost",
                          "permission microphone for https://evil.example",
                      }));
  // Not even the page's own origin has the microphone while another document is shown.
  view->source = "https://example.com/";
  EXPECT_FALSE(view->events.permission(WebPermission::Microphone, "http://kovra.localhost"));
}

TEST_F(MainWindowTest, AFailedWebViewProcessIsToldToWhoeverSetupNamed) {
  open();
  std::vector<std::string> failures;
  window->on_view_failure([&](const std::string& what) { failures.push_back(what); });
  view->events.process_failed(
      {app::WebProcessFailure::Kind::Other, "the web view's GPU process ended"});
  EXPECT_EQ(failures, std::vector<std::string>{"the web view's GPU process ended"});
}

// A failed renderer loses the page, a failed browser the view: each is made well again, told once,
// and the page starts again as at its first load. A renderer that does not answer for the span is
// reloaded too, but that is no failure toward the bound. A page that keeps failing ends the window.
TEST_F(MainWindowTest, AFailedWebViewIsMadeWellAgainBoundedAndToldOnceEach) {
  using Kind = app::WebProcessFailure::Kind;
  open();
  window->load_page();
  std::vector<std::string> failures;
  window->on_view_failure([&](const std::string& what) { failures.push_back(what); });
  const auto page_starts = [this] {
    EXPECT_TRUE(view->events.navigation(std::string(kPageAddress)));
  };

  view->events.process_failed({Kind::RendererExited, "the page's renderer process ended"});
  ASSERT_TRUE(pump_until([&] { return view->reloads == 1; }));
  page_starts();
  // Told again every few seconds while it does not answer: one line as it begins, one reload
  // once the span is out (and nothing more within the span after it).
  for (int report = 0; report < 4; ++report) {
    view->events.process_failed({Kind::RendererUnresponsive, "it hangs"});
    pump();
    EXPECT_EQ(view->reloads, report < 2 ? 1 : 2) << report;
    now += 15s;
  }
  page_starts();
  view->events.process_failed({Kind::BrowserExited, "the web view's browser process ended"});
  ASSERT_TRUE(pump_until([&] { return view->made == 2; }));
  EXPECT_TRUE(view->closed);
  EXPECT_EQ(view->navigations,
            (std::vector<std::string>{std::string(kPageAddress), std::string(kPageAddress)}));
  EXPECT_EQ(failures, (std::vector<std::string>{
                          "the page's renderer process ended; the page is loaded again",
                          "it hangs; the page is given time to answer",
                          "it hangs and has not answered for 30 s; the page is loaded again",
                          "the web view's browser process ended; the web view is made again",
                      }));
  EXPECT_EQ(window->start_failure().words, "");

  // The third failure within the span is made well; the fourth ends the window.
  view->events.process_failed({Kind::RendererExited, "the page's renderer process ended"});
  ASSERT_TRUE(pump_until([&] { return view->reloads == 3; }));
  page_starts();
  const HWND h = window->handle();
  view->events.process_failed({Kind::RendererExited, "the page's renderer process ended"});
  ASSERT_TRUE(pump_until([&] { return !::IsWindow(h); }));
  EXPECT_EQ(window->run(), app::kStartFailed);
  const app::WebHostFailure failed = window->start_failure();
  EXPECT_EQ(failed.words, "the web view failed again and again: the page's renderer process ended");
  EXPECT_EQ(failed.result, HRESULT_FROM_WIN32(ERROR_PROCESS_ABORTED));
  EXPECT_EQ(failed.stage, app::WebHostStage::Running);
  EXPECT_TRUE(failed.window_was_open);
  // The hang within the span was reloaded, which is no failure toward the bound.
  EXPECT_EQ(failed.running, (app::RunningFailures{.process_ended = true, .page_hung = false}));
  EXPECT_EQ(view->reloads, 3);
}

// The episodes of a renderer that does not answer, on the window's clock. A hang that outlasts its
// reload gets a new view, as after a browser that ended; the reloaded page's navigation does not
// end the episode (that would reload it once more instead), a renderer that ended does, and so
// does the page's answer.
TEST_F(MainWindowTest, ARendererThatItsReloadDidNotBringBackGetsANewView) {
  using Kind = app::WebProcessFailure::Kind;
  enum class What : std::uint8_t { Report, RendererExit, PageStarts, PageAnswers };
  struct Event {
    What what;
    std::chrono::seconds at;
    int reloads;  // after the event
    int views;
  };
  constexpr auto R = What::Report;
  const struct {
    const char* name;
    std::vector<Event> events;
  } cases[] = {
      {"the hang outlasts the reload, whose page started",
       {{R, 0s, 0, 1},
        {R, 15s, 0, 1},
        {R, 30s, 1, 1},
        {What::PageStarts, 31s, 1, 1},
        {R, 45s, 1, 1},
        {R, 59s, 1, 1},
        {R, 60s, 1, 2},
        // The new view's renderer: an episode of its own, reloaded before any other view.
        {What::PageStarts, 61s, 1, 2},
        {R, 75s, 1, 2},
        {R, 90s, 1, 2},
        {R, 105s, 2, 2},
        {What::PageStarts, 106s, 2, 2},
        {R, 120s, 2, 2},
        {R, 135s, 2, 3}}},
      {"the renderer ended within the episode: the next hang starts one",
       {{R, 0s, 0, 1},
        {R, 15s, 0, 1},
        {What::RendererExit, 20s, 1, 1},
        {What::PageStarts, 21s, 1, 1},
        {R, 35s, 1, 1},
        {R, 50s, 1, 1},
        {R, 65s, 2, 1},
        {What::PageStarts, 66s, 2, 1},
        {R, 80s, 2, 1},
        {What::RendererExit, 85s, 3, 1},
        {What::PageStarts, 86s, 3, 1},
        {R, 95s, 3, 1},
        {R, 110s, 3, 1},
        {R, 125s, 4, 1}}},
      {"the reloaded page answered: no new view",
       {{R, 0s, 0, 1},
        {R, 15s, 0, 1},
        {R, 30s, 1, 1},
        {What::PageStarts, 31s, 1, 1},
        {What::PageAnswers, 40s, 1, 1},
        {R, 45s, 1, 1},
        {R, 60s, 1, 1},
        {R, 75s, 2, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view = std::make_shared<FakeWebHostState>();
    now = {};
    open();
    window->load_page();
    for (const Event& event : c.events) {
      now = std::chrono::steady_clock::time_point(event.at);
      switch (event.what) {
        case What::Report:
          view->events.process_failed({Kind::RendererUnresponsive, "it hangs"});
          break;
        case What::RendererExit:
          view->events.process_failed({Kind::RendererExited, "the renderer ended"});
          break;
        case What::PageStarts:
          EXPECT_TRUE(view->events.navigation(std::string(kPageAddress)));
          break;
        case What::PageAnswers:
          from_page(R"({"op":"isMaximized","arg":null,"id":1})");
          break;
      }
      pump();
      EXPECT_EQ(view->reloads, event.reloads) << event.at.count() << " s";
      EXPECT_EQ(view->made, event.views) << event.at.count() << " s";
    }
    EXPECT_EQ(window->start_failure().words, "");
    window.reset();
    pump();
  }
}

// A new view for a page that hangs is a failure toward the bound, with the other failures: one
// whose hang outlasts every new view ends the window as a failed start, not as a frozen window.
TEST_F(MainWindowTest, APageThatHangsThroughEveryNewViewEndsTheWindow) {
  using Kind = app::WebProcessFailure::Kind;
  open();
  window->load_page();
  std::vector<std::string> failures;
  window->on_view_failure([&](const std::string& what) { failures.push_back(what); });
  // Reported from `from` on, every 15 s, until its reload and past it for the span.
  const auto hang = [&](std::chrono::seconds from) {
    for (int report = 0; report < 5; ++report) {
      now = std::chrono::steady_clock::time_point(from + report * 15s);
      view->events.process_failed({Kind::RendererUnresponsive, "it hangs"});
      pump();
      if (report == 2)
        EXPECT_TRUE(view->events.navigation(std::string(kPageAddress)));
    }
  };
  view->events.process_failed({Kind::RendererExited, "the renderer ended"});
  pump();
  hang(10s);
  ASSERT_EQ(view->made, 2);
  EXPECT_TRUE(view->closed);
  EXPECT_EQ(view->navigations,
            (std::vector<std::string>{std::string(kPageAddress), std::string(kPageAddress)}));
  hang(100s);
  EXPECT_EQ(view->made, 3);
  EXPECT_EQ(failures,
            (std::vector<std::string>{
                "the renderer ended; the page is loaded again",
                "it hangs; the page is given time to answer",
                "it hangs and has not answered for 30 s; the page is loaded again",
                "it hangs and has not answered for 30 s since its reload; the web view is made "
                "again",
                "it hangs; the page is given time to answer",
                "it hangs and has not answered for 30 s; the page is loaded again",
                "it hangs and has not answered for 30 s since its reload; the web view is made "
                "again",
            }));
  EXPECT_EQ(view->reloads, 3);

  const HWND h = window->handle();
  hang(200s);
  ASSERT_TRUE(pump_until([&] { return !::IsWindow(h); }));
  EXPECT_EQ(window->run(), app::kStartFailed);
  EXPECT_EQ(view->made, 3);
  EXPECT_EQ(view->reloads, 4);
  const app::WebHostFailure failed = window->start_failure();
  EXPECT_EQ(failed.words,
            "the web view failed again and again: it hangs and has not answered for 30 s since "
            "its reload");
  EXPECT_EQ(failed.result, HRESULT_FROM_WIN32(ERROR_PROCESS_ABORTED));
  EXPECT_EQ(failed.stage, app::WebHostStage::Running);
  EXPECT_TRUE(failed.window_was_open);
  // The renderer that ended first is among the failures within the span.
  EXPECT_EQ(failed.running, (app::RunningFailures{.process_ended = true, .page_hung = true}));
}

// A view whose controller could not be made is made once more, from a new environment, before
// the window gives up: at the start and as the view is made again after its browser ended.
TEST_F(MainWindowTest, AViewWhoseControllerCouldNotBeMadeIsMadeOnceMore) {
  using Kind = app::WebProcessFailure::Kind;
  const app::WebHostFailure no_controller{.result = E_FAIL,
                                          .stage = app::WebHostStage::Controller,
                                          .folder = "C:\\profile\\webview",
                                          .words = "no controller"};
  open(ViewReady::Later);
  window->load_page();
  std::vector<std::string> failures;
  window->on_view_failure([&](const std::string& what) { failures.push_back(what); });
  make_view(view, no_controller);
  EXPECT_EQ(view->made, 2);
  make_view(view);
  EXPECT_EQ(view->navigations, std::vector<std::string>{std::string(kPageAddress)});
  EXPECT_EQ(failures, std::vector<std::string>{"the web view could not be made: no controller; it "
                                               "is made again from a new environment"});

  view->events.process_failed({Kind::BrowserExited, "the web view's browser process ended"});
  ASSERT_TRUE(pump_until([&] { return view->made == 3; }));
  // Made once more after a view was made: the count starts again.
  make_view(view, no_controller);
  EXPECT_EQ(view->made, 4);
  const HWND h = window->handle();
  window->post([&] { make_view(view, no_controller); });
  EXPECT_EQ(window->run(), app::kStartFailed);
  EXPECT_FALSE(::IsWindow(h));
  EXPECT_EQ(view->made, 4);
  const app::WebHostFailure failed = window->start_failure();
  EXPECT_EQ(failed.words, "the web view could not be made: no controller");
  // A view had been made: the window had been open.
  EXPECT_TRUE(failed.window_was_open);
  EXPECT_EQ(failed.stage, app::WebHostStage::Controller);
}

TEST_F(MainWindowTest, EveryMoveOfTheWindowIsToldToTheView) {
  open();
  const HWND h = window->handle();
  const RECT before = window_rect(h);
  const int moves = view->parent_moves;
  ::SetWindowPos(h, nullptr, before.left + 40, before.top + 30, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(view->parent_moves, moves + 1);
  ::SetWindowPos(h, nullptr, before.left + 10, before.top + 10, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(view->parent_moves, moves + 2);
}

TEST_F(MainWindowTest, FocusChangesReachTheLauncherOnceItIsThere) {
  open();
  const HWND h = window->handle();
  ::SendMessageW(h, WM_ACTIVATE, WA_INACTIVE, 0);
  with_recording_hooks();
  const int focused_before = view->focused;
  ::SendMessageW(h, WM_ACTIVATE, WA_ACTIVE, 0);
  ::SendMessageW(h, WM_ACTIVATE, WA_INACTIVE, 0);
  ::SendMessageW(h, WM_ACTIVATE, WA_CLICKACTIVE, 0);
  EXPECT_EQ(calls->focus, (std::vector<bool>{true, false, true}));
  // The keys go to the page whenever the window takes the focus.
  EXPECT_EQ(view->focused, focused_before + 2);
}

TEST_F(MainWindowTest, AViewThatCannotBeMadeEndsTheWindowAsAFailedStart) {
  open(ViewReady::Later);
  const HWND h = window->handle();
  // Made once more from a new environment, where it fails again.
  window->post([this] {
    for (int making = 0; making < 2; ++making)
      make_view(view, app::WebHostFailure{.result = E_ACCESSDENIED,
                                          .stage = app::WebHostStage::Controller,
                                          .folder = "C:\\profile",
                                          .words = "no room to draw it"});
  });
  EXPECT_EQ(window->run(), app::kStartFailed);
  EXPECT_FALSE(::IsWindow(h));
  const app::WebHostFailure failure = window->start_failure();
  EXPECT_EQ(failure.words, "the web view could not be made: no room to draw it");
  EXPECT_EQ(failure.result, E_ACCESSDENIED);
  EXPECT_EQ(failure.stage, app::WebHostStage::Controller);
  EXPECT_EQ(failure.folder, std::filesystem::path("C:\\profile"));
  EXPECT_FALSE(failure.window_was_open);
}

TEST_F(MainWindowTest, JobsPostedFromManyThreadsRunInOrderAndNoneAfterTheWindowIsGone) {
  open();
  std::vector<int> seen;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i)
        window->post([&seen, t, i] { seen.push_back(t * 1000 + i); });
    });
  for (auto& thread : threads)
    thread.join();
  ASSERT_TRUE(pump_until([&] { return seen.size() == 800; }));
  for (int t = 0; t < 4; ++t) {
    int last = -1;
    for (const int s : seen)
      if (s / 1000 == t) {
        EXPECT_GT(s % 1000, last);
        last = s % 1000;
      }
  }
  window->quit();
  EXPECT_EQ(window->run(), 0);
  bool ran = false;
  window->post([&] { ran = true; });
  pump();
  EXPECT_FALSE(ran);
}

TEST_F(MainWindowTest, AWindowDroppedOnAnotherThreadEndsOnItsOwnThread) {
  open();
  const HWND h = window->handle();
  std::thread([w = std::move(window)]() mutable { w.reset(); }).join();
  EXPECT_TRUE(::IsWindow(h));
  EXPECT_TRUE(pump_until([&] { return !::IsWindow(h); }));
  EXPECT_TRUE(view->closed);
}

}  // namespace
}  // namespace kovra::test
