// The tray on Windows: what each notification of the icon does, its menu in the page's
// languages, and a session without a tray host (Wine's null graphics driver has none), where the
// window has no tray and the follow-up of a launched game minimises it instead of hiding it. The
// icon with a tray host runs where there is one (Wine on an X display: run the program under
// xvfb-run with a prefix whose graphics driver is not the null one) and is skipped elsewhere; the
// clicks there are the notifications the host would send, not a pointer's.

#include "app/shell/main_window_port.h"
#include "app/win32/main_window.h"
#include "app/win32/png_icons.h"
#include "app/win32/tray.h"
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

// The notification the tray host sends for `event` on the icon (NOTIFYICON_VERSION_4).
void notify(const app::LauncherTray& tray, UINT event) {
  ::SendMessageW(tray.window(), app::LauncherTray::kCallbackMessage, MAKEWPARAM(20, 20),
                 MAKELPARAM(event, app::LauncherTray::kIconId));
}

TEST(Tray, WithATrayHostTheIconOpensTheWindowShowsItsMenuAndComesBackWithANewTaskbar) {
  int opened = 0;
  int quit = 0;
  std::vector<bool> shown;
  auto tray = app::LauncherTray::build({.open = [&] { ++opened; }, .quit = [&] { ++quit; }},
                                       [&](bool on) { shown.push_back(on); });
  if (!tray)
    GTEST_SKIP() << "no tray host in this session: " << tray.error();
  EXPECT_EQ(shown, std::vector<bool>{true});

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

  // Explorer started again: the icon is added to the new taskbar.
  ::SendMessageW((*tray)->window(), ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_EQ(shown, (std::vector<bool>{true, true}));
  (*tray)->set_language(core::Language::Pl);
  EXPECT_EQ((*tray)->menu().text(app::TrayMenu::kOpen), "Otwórz launcher");
  EXPECT_EQ((*tray)->menu().text(app::TrayMenu::kQuit), "Zakończ");
}

// Without a tray host (Wine's null driver) the window has no tray, and the snapshot forwarder's
// follow-up of a launched game minimises the window instead of hiding it: nothing would bring a
// hidden one back. With a host the window hides.
TEST(Tray, TheFollowUpOfAGameMinimisesTheWindowWithoutATrayAndHidesItWithOne) {
  auto view = std::make_shared<FakeWebHostState>();
  auto made = app::Win32MainWindow::create({.web_host = fake_web_host_factory(view),
                                            .user_data_folder = "C:\\profile",
                                            .page = "",
                                            .policy = "",
                                            .page_script = "",
                                            .button_held = nullptr});
  ASSERT_TRUE(made.has_value()) << made.error();
  std::shared_ptr<app::Win32MainWindow> window = *made;
  bool opened = false;
  auto tray = window->build_tray({.open = [&] { opened = true; }, .quit = [] {}});
  const bool with_tray = tray.has_value();
  if (!with_tray)
    EXPECT_EQ(tray.error(), "no tray host took the icon");
  EXPECT_EQ(window->tray_shown(), with_tray);
  // The page's language relabels the tray when there is one, and changes nothing else.
  window->set_tray_language(core::Language::Ru);

  // A launch, then the game up; then the game gone.
  bool focus_lost = false;
  auto port = std::make_shared<app::MainWindowPort>(window, [&] { focus_lost = true; });
  runtime::WindowFollowState state;
  const HWND h = window->handle();
  port->follow_game_window(state,
                           {.game_running = false, .launching = true, .launch_failed = false});
  port->follow_game_window(state,
                           {.game_running = true, .launching = false, .launch_failed = false});
  if (with_tray) {
    ASSERT_TRUE(pump_until([&] { return ::IsWindowVisible(h) == FALSE; }));
  } else {
    ASSERT_TRUE(pump_until([&] { return ::IsIconic(h) != FALSE; }));
    EXPECT_TRUE(::IsWindowVisible(h));
  }
  EXPECT_TRUE(focus_lost);
  port->follow_game_window(state,
                           {.game_running = false, .launching = false, .launch_failed = false});
  ASSERT_TRUE(pump_until([&] { return ::IsIconic(h) == FALSE && ::IsWindowVisible(h) != FALSE; }));
  EXPECT_FALSE(opened);
  window.reset();
  pump();
}

}  // namespace
}  // namespace kovra::test
