// The tray on Windows: what each notification of the icon does, its menu in the page's
// languages, and a session without a tray host (Wine's null graphics driver has none), where the
// window has no tray and the follow-up of a launched game minimises it instead of hiding it.
// The icon on a real taskbar (its clicks, its menu on screen, Explorer restarting) needs a tray
// host, which no test here has.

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

TEST(Tray, WithoutATrayHostTheWindowHasNoTrayAndTheFollowUpMinimisesIt) {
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
  ASSERT_FALSE(tray.has_value());
  EXPECT_EQ(tray.error(), "no tray host took the icon");
  EXPECT_FALSE(window->tray_shown());
  // The page's language changes nothing without a tray.
  window->set_tray_language(core::Language::Ru);

  // The snapshot forwarder's window: a launch, then the game up. Without a tray the window is
  // minimised, never hidden (nothing would bring it back), and comes back once the game is gone.
  bool focus_lost = false;
  auto port = std::make_shared<app::MainWindowPort>(window, [&] { focus_lost = true; });
  runtime::WindowFollowState state;
  const HWND h = window->handle();
  port->follow_game_window(state,
                           {.game_running = false, .launching = true, .launch_failed = false});
  port->follow_game_window(state,
                           {.game_running = true, .launching = false, .launch_failed = false});
  ASSERT_TRUE(pump_until([&] { return ::IsIconic(h) != FALSE; }));
  EXPECT_TRUE(::IsWindowVisible(h));
  EXPECT_TRUE(focus_lost);
  port->follow_game_window(state,
                           {.game_running = false, .launching = false, .launch_failed = false});
  ASSERT_TRUE(pump_until([&] { return ::IsIconic(h) == FALSE; }));
  EXPECT_TRUE(::IsWindowVisible(h));
  EXPECT_FALSE(opened);
  window.reset();
  pump();
}

}  // namespace
}  // namespace kovra::test
