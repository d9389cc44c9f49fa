// The tray on Windows: what each notification of the icon does, its menu in the page's
// languages, and the icon with a taskbar of the test's own (a window of the notification area's
// class that takes this process's icons): added when the taskbar comes after the launcher and
// again after the taskbar restarts. Without a taskbar (Wine's null graphics driver has none) the
// tray waits, and the follow-up of a launched game minimises the window instead of hiding it. The
// clicks are the notifications the taskbar would send, not a pointer's.

#include "app/win32/tray.h"
#include "app/shell/main_window_port.h"
#include "app/win32/main_window.h"
#include "app/win32/png_icons.h"
#include "core/snapshot/snapshot.h"
#include "tests/app/win32/fake_web_host.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <vector>

namespace kovra::test {
namespace {

using app::TrayAction;

TEST(Tray, TheLeftClickAtItsReleaseOrADoubleClickOpensTheRightClickShowsTheMenu) {
  const std::pair<UINT, TrayAction> cases[] = {
      {NIN_SELECT, TrayAction::Open},
      {NIN_KEYSELECT, TrayAction::Open},
      {WM_LBUTTONDBLCLK, TrayAction::Open},
      {WM_CONTEXTMENU, TrayAction::Menu},
      // The release of the left button comes again as NIN_SELECT: it opens once.
      {WM_LBUTTONUP, TrayAction::Nothing},
      {WM_LBUTTONDOWN, TrayAction::Nothing},
      {WM_RBUTTONDOWN, TrayAction::Nothing},
      {WM_RBUTTONUP, TrayAction::Nothing},
      {WM_MBUTTONDOWN, TrayAction::Nothing},
      {WM_MBUTTONUP, TrayAction::Nothing},
      {WM_MBUTTONDBLCLK, TrayAction::Nothing},
      {WM_RBUTTONDBLCLK, TrayAction::Nothing},
      {WM_MOUSEMOVE, TrayAction::Nothing},
      {NIN_POPUPOPEN, TrayAction::Nothing},
      {NIN_POPUPCLOSE, TrayAction::Nothing},
  };
  for (const auto& [event, action] : cases)
    EXPECT_EQ(app::tray_action(event), action) << std::hex << event;
}

TEST(Tray, TheMenuIsOpenThenQuitInEnglishAndFollowsThePagesLanguage) {
  app::TrayMenu menu;
  ASSERT_TRUE(menu.made());
  EXPECT_EQ(::GetMenuItemCount(menu.handle()), 2);
  EXPECT_EQ(::GetMenuItemID(menu.handle(), 0), app::TrayMenu::kOpen);
  EXPECT_EQ(::GetMenuItemID(menu.handle(), 1), app::TrayMenu::kQuit);
  EXPECT_EQ(menu.text(app::TrayMenu::kOpen), "Open launcher");
  EXPECT_EQ(menu.text(app::TrayMenu::kQuit), "Quit");
  menu.set_language(core::Language::Uk);
  EXPECT_EQ(menu.text(app::TrayMenu::kOpen), "Відкрити лаунчер");
  EXPECT_EQ(menu.text(app::TrayMenu::kQuit), "Вийти");
  menu.set_language(core::Language::De);
  EXPECT_EQ(menu.text(app::TrayMenu::kOpen), "Launcher öffnen");
  EXPECT_EQ(menu.text(app::TrayMenu::kQuit), "Beenden");
  // Plain, enabled items.
  for (const UINT id : {app::TrayMenu::kOpen, app::TrayMenu::kQuit})
    EXPECT_EQ(::GetMenuState(menu.handle(), id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED), 0u);
}

TEST(Tray, TheIconIsTheProgramsOwnPictureAtTheSizeAsked) {
  for (const int size : {16, 20, 32, 48}) {
    SCOPED_TRACE(size);
    const HICON icon = app::embedded_icon(size);
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(icon, &info));
    BITMAP picture{};
    ::GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof picture, &picture);
    EXPECT_EQ(picture.bmWidth, size);
    if (info.hbmColor)
      ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    ::DestroyIcon(icon);
  }
}

// The notification area of a taskbar that takes every icon of this process while it lives (and
// none of other processes, whose tests are not this one's): the window of the class that
// Shell_NotifyIcon sends its icons to.
class StandInTaskbar {
 public:
  explicit StandInTaskbar(bool takes = true) : takes_(takes) {
    static const ATOM registered = [] {
      WNDCLASSEXW c{};
      c.cbSize = sizeof c;
      c.lpfnWndProc = &StandInTaskbar::procedure;
      c.hInstance = ::GetModuleHandleW(nullptr);
      c.lpszClassName = L"Shell_TrayWnd";
      return ::RegisterClassExW(&c);
    }();
    EXPECT_NE(registered, 0);
    // Above every other window of its class: the first one found is the one that is asked.
    window_ = ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"Shell_TrayWnd", L"", WS_POPUP,
                                0, 0, 0, 0, nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
    EXPECT_NE(window_, nullptr);
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  StandInTaskbar(const StandInTaskbar&) = delete;
  StandInTaskbar& operator=(const StandInTaskbar&) = delete;
  ~StandInTaskbar() { ::DestroyWindow(window_); }

  // The icons' messages it was sent.
  [[nodiscard]] int asked() const { return asked_; }

  // What Explorer tells every top-level window once its taskbar is there; told to this
  // process's.
  static void announce() {
    const UINT created = ::RegisterWindowMessageW(L"TaskbarCreated");
    ::EnumWindows(
        [](HWND window, LPARAM message) {
          DWORD process = 0;
          ::GetWindowThreadProcessId(window, &process);
          if (process == ::GetCurrentProcessId())
            ::SendMessageW(window, static_cast<UINT>(message), 0, 0);
          return TRUE;
        },
        static_cast<LPARAM>(created));
  }

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<StandInTaskbar*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message != WM_COPYDATA || self == nullptr)
      return ::DefWindowProcW(window, message, w, l);
    DWORD sender = 0;
    ::GetWindowThreadProcessId(reinterpret_cast<HWND>(w), &sender);
    if (sender != ::GetCurrentProcessId())
      return FALSE;
    ++self->asked_;
    return self->takes_ ? TRUE : FALSE;
  }

  bool takes_;
  HWND window_ = nullptr;
  int asked_ = 0;
};

// The notification the tray host sends for `event` on the icon (NOTIFYICON_VERSION_4).
void notify(const app::LauncherTray& tray, UINT event) {
  ::SendMessageW(tray.window(), app::LauncherTray::kCallbackMessage, MAKEWPARAM(20, 20),
                 MAKELPARAM(event, app::LauncherTray::kIconId));
}

TEST(Tray, WithATaskbarTheIconOpensTheWindowShowsItsMenuAndComesBackWithANewTaskbar) {
  int opened = 0;
  int quit = 0;
  std::vector<bool> shown;
  auto taskbar = std::make_unique<StandInTaskbar>();
  auto tray = app::LauncherTray::build({.open = [&] { ++opened; }, .quit = [&] { ++quit; }},
                                       [&](bool on) { shown.push_back(on); });
  ASSERT_TRUE(tray.has_value()) << tray.error();
  EXPECT_EQ(shown, std::vector<bool>{true});
  EXPECT_GT(taskbar->asked(), 0);

  notify(**tray, WM_LBUTTONDOWN);
  notify(**tray, WM_LBUTTONUP);
  EXPECT_EQ(opened, 0);
  notify(**tray, NIN_SELECT);
  EXPECT_EQ(opened, 1);
  notify(**tray, WM_LBUTTONDBLCLK);
  EXPECT_EQ(opened, 2);
  notify(**tray, WM_MBUTTONUP);
  notify(**tray, WM_RBUTTONUP);
  EXPECT_EQ(opened, 2);

  // The menu opens on the right click; closed without a choice, it does nothing.
  ::SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    ::EndMenu();
  });
  notify(**tray, WM_CONTEXTMENU);
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(quit, 0);

  // Explorer started again: its new taskbar has none of the old one's icons; the icon is added.
  taskbar = std::make_unique<StandInTaskbar>();
  StandInTaskbar::announce();
  EXPECT_EQ(shown, (std::vector<bool>{true, true}));
  EXPECT_GT(taskbar->asked(), 0);
  (*tray)->set_language(core::Language::Pl);
  EXPECT_EQ((*tray)->menu().text(app::TrayMenu::kOpen), "Otwórz launcher");
  EXPECT_EQ((*tray)->menu().text(app::TrayMenu::kQuit), "Zakończ");
}

// A launcher started with the session, before the taskbar: it keeps its tray, and the window
// minimises for a game (nothing would bring a hidden one back) until the taskbar comes and takes
// the icon; then it hides. A new taskbar that does not take the icon brings a hidden window back
// to the taskbar, minimised.
TEST(Tray, TheIconComesWithATaskbarThatStartsAfterTheLauncherAndTheWindowFollowsIt) {
  auto view = std::make_shared<FakeWebHostState>();
  auto made = app::Win32MainWindow::create({.web_host = fake_web_host_factory(view),
                                            .user_data_folder = "C:\\profile",
                                            .page = "",
                                            .policy = "",
                                            .page_script = "",
                                            .button_held = nullptr,
                                            .now = nullptr});
  ASSERT_TRUE(made.has_value()) << made.error();
  std::shared_ptr<app::Win32MainWindow> window = *made;
  const HWND h = window->handle();
  int focus_lost = 0;
  auto port = std::make_shared<app::MainWindowPort>(window, [&] { ++focus_lost; });
  runtime::WindowFollowState state;
  const auto game = [&](bool running) {
    port->follow_game_window(state,
                             {.game_running = false, .launching = running, .launch_failed = false});
    port->follow_game_window(state,
                             {.game_running = running, .launching = false, .launch_failed = false});
  };

  bool opened = false;
  ASSERT_TRUE(window->build_tray({.open = [&] { opened = true; }, .quit = [] {}}).has_value());
  EXPECT_FALSE(window->tray_shown());
  // The page's language relabels the tray, and changes nothing else.
  window->set_tray_language(core::Language::Ru);
  game(true);
  ASSERT_TRUE(pump_until([&] { return ::IsIconic(h) != FALSE; }));
  EXPECT_TRUE(::IsWindowVisible(h));
  EXPECT_EQ(focus_lost, 1);
  game(false);
  ASSERT_TRUE(pump_until([&] { return ::IsIconic(h) == FALSE && ::IsWindowVisible(h) != FALSE; }));

  auto taskbar = std::make_unique<StandInTaskbar>();
  StandInTaskbar::announce();
  EXPECT_TRUE(window->tray_shown());
  EXPECT_GT(taskbar->asked(), 0);
  game(true);
  ASSERT_TRUE(pump_until([&] { return ::IsWindowVisible(h) == FALSE; }));
  EXPECT_FALSE(::IsIconic(h));

  // Restarted: the new taskbar takes the icon too.
  taskbar = std::make_unique<StandInTaskbar>();
  StandInTaskbar::announce();
  EXPECT_TRUE(window->tray_shown());
  EXPECT_GT(taskbar->asked(), 0);
  EXPECT_FALSE(::IsWindowVisible(h));

  // Restarted again, and this one refuses it.
  taskbar = std::make_unique<StandInTaskbar>(false);
  StandInTaskbar::announce();
  EXPECT_FALSE(window->tray_shown());
  EXPECT_TRUE(::IsWindowVisible(h));
  EXPECT_TRUE(::IsIconic(h));
  game(false);
  ASSERT_TRUE(pump_until([&] { return ::IsIconic(h) == FALSE && ::IsWindowVisible(h) != FALSE; }));
  EXPECT_FALSE(opened);
  taskbar.reset();
  window.reset();
  pump();
}

}  // namespace
}  // namespace kovra::test
