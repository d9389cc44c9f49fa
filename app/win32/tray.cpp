#include "app/win32/tray.h"

#include "app/shell/tray_texts.h"
#include "app/win32/png_icons.h"
#include "platform/base/win32/utf16.h"

#include <shellapi.h>
#include <windowsx.h>

#include <fmt/format.h>

#include <cwchar>
#include <iterator>
#include <utility>

namespace kovra::app {

namespace {

constexpr wchar_t kTrayWindowClass[] = L"KovraTray";

bool register_class(WNDPROC procedure) {
  static const bool registered = [procedure] {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = procedure;
    c.hInstance = ::GetModuleHandleW(nullptr);
    c.lpszClassName = kTrayWindowClass;
    return ::RegisterClassExW(&c) != 0;
  }();
  return registered;
}

void set_item_text(HMENU menu, UINT id, std::string_view text) {
  std::wstring wide = platform::to_utf16(text);
  MENUITEMINFOW item{};
  item.cbSize = sizeof item;
  item.fMask = MIIM_STRING;
  item.dwTypeData = wide.data();
  ::SetMenuItemInfoW(menu, id, FALSE, &item);
}

NOTIFYICONDATAW icon_data(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = LauncherTray::kIconId;
  return data;
}

}  // namespace

struct LauncherTray::Token {};

TrayAction tray_action(UINT event) {
  switch (event) {
    // The left button's click, given once it is released, and the keyboard's choice.
    case NIN_SELECT:
    case NIN_KEYSELECT:
    case WM_LBUTTONDBLCLK:
      return TrayAction::Open;
    // The right button's release, or the menu key, on the icon.
    case WM_CONTEXTMENU:
      return TrayAction::Menu;
    default:
      return TrayAction::Nothing;
  }
}

TrayMenu::TrayMenu() : menu_(::CreatePopupMenu()) {
  if (!menu_)
    return;
  const TrayTexts texts = tray_texts(core::Language::En);
  for (const auto& [id, text] : {std::pair{kOpen, texts.open}, std::pair{kQuit, texts.quit}}) {
    const std::wstring wide = platform::to_utf16(text);
    if (::AppendMenuW(menu_, MF_STRING, id, wide.c_str()) != FALSE)
      ++items_;
  }
}

TrayMenu::~TrayMenu() {
  if (menu_)
    ::DestroyMenu(menu_);
}

void TrayMenu::set_language(core::Language language) {
  if (!menu_)
    return;
  const TrayTexts texts = tray_texts(language);
  set_item_text(menu_, kOpen, texts.open);
  set_item_text(menu_, kQuit, texts.quit);
}

std::string TrayMenu::text(UINT id) const {
  if (!menu_)
    return {};
  wchar_t buffer[128] = {};
  MENUITEMINFOW item{};
  item.cbSize = sizeof item;
  item.fMask = MIIM_STRING;
  item.dwTypeData = buffer;
  item.cch = static_cast<UINT>(std::size(buffer));
  if (::GetMenuItemInfoW(menu_, id, FALSE, &item) == FALSE)
    return {};
  return platform::to_utf8(buffer);
}

std::expected<std::unique_ptr<LauncherTray>, std::string> LauncherTray::build(
    TrayActions actions, std::function<void(bool)> shown) {
  auto tray = std::make_unique<LauncherTray>(Token{}, std::move(actions), std::move(shown));
  if (!tray->menu_.made())
    return std::unexpected("the tray menu could not be made");
  if (!register_class(&procedure))
    return std::unexpected("the tray's window class could not be registered");
  // A hidden top-level window of its own: the notification area's messages and the broadcast of
  // a restarted taskbar reach it, neither of which a message-only window receives.
  tray->window_ =
      ::CreateWindowExW(WS_EX_TOOLWINDOW, kTrayWindowClass, L"KOVRA tray", WS_POPUP, 0, 0, 0, 0,
                        nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (!tray->window_)
    return std::unexpected(
        fmt::format("the tray's window could not be made (error {})", ::GetLastError()));
  ::SetWindowLongPtrW(tray->window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(tray.get()));
  tray->taskbar_created_ = ::RegisterWindowMessageW(L"TaskbarCreated");
  // A launcher run as administrator still hears the taskbar of the user's own Explorer.
  if (tray->taskbar_created_ != 0)
    ::ChangeWindowMessageFilterEx(tray->window_, tray->taskbar_created_, MSGFLT_ALLOW, nullptr);
  tray->icon_ = embedded_icon(::GetSystemMetrics(SM_CXSMICON));
  // A launcher started with the session may come before the taskbar, which then announces itself
  // with "TaskbarCreated": the tray waits for it, and the window knows meanwhile that it has none.
  const bool added = tray->add();
  if (tray->shown_)
    tray->shown_(added);
  return tray;
}

LauncherTray::LauncherTray(const Token&, TrayActions actions, std::function<void(bool)> shown)
    : actions_(std::move(actions)), shown_(std::move(shown)) {}

LauncherTray::~LauncherTray() {
  if (window_) {
    NOTIFYICONDATAW data = icon_data(window_);
    ::Shell_NotifyIconW(NIM_DELETE, &data);
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
  }
  if (icon_)
    ::DestroyIcon(icon_);
}

bool LauncherTray::add() {
  NOTIFYICONDATAW data = icon_data(window_);
  data.uFlags = NIF_MESSAGE | NIF_TIP | NIF_SHOWTIP | (icon_ ? NIF_ICON : 0U);
  data.uCallbackMessage = kCallbackMessage;
  data.hIcon = icon_;
  static constexpr wchar_t kTip[] = L"KOVRA";
  std::wmemcpy(data.szTip, kTip, std::size(kTip));
  if (::Shell_NotifyIconW(NIM_ADD, &data) == FALSE)
    return false;
  // Version 4: a left click arrives as NIN_SELECT once the button is released, the right
  // button's as WM_CONTEXTMENU, each with the point in wParam.
  data.uVersion = NOTIFYICON_VERSION_4;
  ::Shell_NotifyIconW(NIM_SETVERSION, &data);
  return true;
}

void LauncherTray::set_language(core::Language language) {
  menu_.set_language(language);
}

LRESULT CALLBACK LauncherTray::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* tray = reinterpret_cast<LauncherTray*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (tray && message == kCallbackMessage && HIWORD(l) == kIconId) {
    tray->on_notification(LOWORD(l), {GET_X_LPARAM(w), GET_Y_LPARAM(w)});
    return 0;
  }
  if (tray && tray->taskbar_created_ != 0 && message == tray->taskbar_created_) {
    // A new taskbar has none of the old one's icons; one whose scale changed may still hold it.
    NOTIFYICONDATAW data = icon_data(window);
    ::Shell_NotifyIconW(NIM_DELETE, &data);
    const bool added = tray->add();
    if (tray->shown_)
      tray->shown_(added);
    return 0;
  }
  return ::DefWindowProcW(window, message, w, l);
}

void LauncherTray::on_notification(UINT event, POINT anchor) {
  // Each action comes last: it may end the window and with it this tray.
  switch (tray_action(event)) {
    case TrayAction::Open:
      if (actions_.open)
        actions_.open();
      return;
    case TrayAction::Menu:
      return show_menu(anchor);
    case TrayAction::Nothing:
      return;
  }
}

void LauncherTray::show_menu(POINT at) {
  // The menu closes when the user clicks elsewhere only while its owner is in the foreground.
  ::SetForegroundWindow(window_);
  const UINT flags = TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON |
                     (::GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN);
  const auto chosen =
      static_cast<UINT>(::TrackPopupMenuEx(menu_.handle(), flags, at.x, at.y, window_, nullptr));
  ::PostMessageW(window_, WM_NULL, 0, 0);
  if (chosen == TrayMenu::kOpen && actions_.open)
    actions_.open();
  else if (chosen == TrayMenu::kQuit && actions_.quit)
    actions_.quit();
}

}  // namespace kovra::app
