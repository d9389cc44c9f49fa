#include "app/win32/main_window.h"

#include "app/app_identity.h"
#include "app/shell/invoke_handler.h"
#include "app/shell/page_interface.h"
#include "app/shell/page_policy.h"
#include "app/shell/window_sight.h"
#include "app/win32/page_requests.h"
#include "app/win32/png_icons.h"
#include "app/win32/tray.h"
#include "app/win32/view_recovery.h"
#include "app/win32/window_geometry.h"
#include "app/win32/window_jobs.h"
#include "app/win32/window_state.h"
#include "core/encoding/utf8.h"
#include "platform/base/win32/utf16.h"

#include <dwmapi.h>

#include <fmt/format.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

namespace kovra::app {

namespace {

constexpr wchar_t kMainWindowClass[] = L"KovraMain";
constexpr COLORREF kBackground = RGB(kBackgroundRed, kBackgroundGreen, kBackgroundBlue);

HBRUSH background_brush() {
  static const HBRUSH brush = ::CreateSolidBrush(kBackground);  // lives as long as the process
  return brush;
}

bool primary_button_down() {
  const int button = ::GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  return (::GetAsyncKeyState(button) & 0x8000) != 0;
}

// The work area of the window's monitor, in physical pixels.
RECT work_area_of(HWND window) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &info);
  return info.rcWork;
}

RECT monitor_of(HWND window) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
  return info.rcMonitor;
}

// The width of the band in which a frame resizes the window.
int resize_band(HWND window) {
  const UINT dpi = ::GetDpiForWindow(window);
  return ::GetSystemMetricsForDpi(SM_CXSIZEFRAME, dpi) +
         ::GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
}

// The first show of the window: the one the program's starter gave in its startup information, else
// a normal one.
int first_show() {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  ::GetStartupInfoW(&startup);
  return (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : SW_SHOWNORMAL;
}

bool activating_show(int command) {
  switch (command) {
    case SW_SHOWNORMAL:
    case SW_SHOWMAXIMIZED:
    case SW_SHOW:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      return true;
    default:
      return false;
  }
}

LPARAM screen_point(POINT point) {
  return MAKELPARAM(static_cast<WORD>(static_cast<short>(point.x)),
                    static_cast<WORD>(static_cast<short>(point.y)));
}

}  // namespace

// What the handle and the window share: the jobs to the window's thread, and what any thread may
// read. `frame` is the window's state, touched on the window's thread only.
struct Win32MainWindow::Shared {
  WindowJobs jobs;
  DWORD thread = ::GetCurrentThreadId();
  Frame* frame = nullptr;
  std::atomic<bool> tray_shown{false};
  bool looping = false;
  int exit_code = 0;
  WebHostFailure start_failure;
};

class Win32MainWindow::Frame final : public WindowControls {
 public:
  Frame(std::shared_ptr<Shared> shared, Win32WindowOptions options)
      : shared_(std::move(shared)), options_(std::move(options)) {}

  [[nodiscard]] std::expected<void, std::string> open();

  void minimize() override { ::ShowWindow(window_, SW_MINIMIZE); }
  void toggle_maximize() override;
  void set_fullscreen(bool on) override;
  [[nodiscard]] bool is_maximized() const override {
    return !fullscreen_ && ::IsZoomed(window_) != FALSE;
  }
  [[nodiscard]] bool is_fullscreen() const override { return fullscreen_; }
  void close() override { ::PostMessageW(window_, WM_CLOSE, 0, 0); }
  [[nodiscard]] std::expected<void, std::string> start_dragging() override;
  [[nodiscard]] std::expected<void, std::string> start_resize_dragging(ResizeEdge edge) override;

  [[nodiscard]] HWND window() const { return window_; }
  void set_hooks(std::unique_ptr<LauncherHooks> hooks) { hooks_ = std::move(hooks); }
  void on_refusal(std::function<void(const std::string&)> report) { refused_ = std::move(report); }
  void on_view_failure(std::function<void(const std::string&)> report) {
    view_failed_ = std::move(report);
  }
  // A windowed program's standard error reaches nobody: the failure goes to the log once setup
  // has said where.
  void view_failed(const std::string& what) const {
    if (view_failed_)
      view_failed_(what);
    else
      std::fprintf(stderr, "window: the web view failed: %s\n", what.c_str());
  }
  void load_page();
  [[nodiscard]] std::expected<void, std::string> build_tray(TrayActions actions);
  void set_tray_language(core::Language language) {
    if (tray_)
      tray_->set_language(language);
  }
  void restore();
  // A window hidden while the tray showed the icon has no way back through it now: it waits
  // minimised in the taskbar instead.
  void on_tray_gone() {
    if (::IsWindowVisible(window_) == FALSE)
      ::ShowWindow(window_, SW_SHOWMINNOACTIVE);
  }
  void emit(std::string_view event, const std::string& json);

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  static void CALLBACK on_cloaking(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG, DWORD,
                                   DWORD);
  // Tells the page whether the window can be seen, when that changed.
  void update_sight();
  void tell_sight(std::optional<std::string> payload);
  LRESULT handle(UINT message, WPARAM w, LPARAM l);
  void on_destroy();

  void start_web_host();
  void on_web_host(std::expected<std::unique_ptr<WebHost>, WebHostFailure> made);
  void on_process_failed(const WebProcessFailure& failure);
  void on_unresponsive(const WebProcessFailure& failure);
  // How a view is made well again: its page loaded again, or the view made anew.
  enum class Recovery : std::uint8_t { Reload, Rebuild };
  void recover_within_bound(Recovery how, ViewFailure failure, const std::string& words);
  void recover_later(Recovery how);
  void recover(Recovery how);
  [[nodiscard]] ViewRecovery::Clock::time_point now() const {
    return options_.now ? options_.now() : ViewRecovery::Clock::now();
  }
  void fail_start(WebHostFailure failure);
  [[nodiscard]] bool on_page() const;
  void refuse(const std::string& what) const;
  void on_message(const std::string& source, const std::string& message);
  void on_request(WebRequest request, std::shared_ptr<WebResponder> responder);
  bool on_navigation(const std::string& uri);
  bool on_permission(WebPermission permission, const std::string& origin);
  void fit_web_host();
  void post_to_page(const std::string& text);
  [[nodiscard]] std::expected<void, std::string> start_frame_drag(LRESULT hit);

  std::shared_ptr<Shared> shared_;
  Win32WindowOptions options_;
  HWND window_ = nullptr;
  std::unique_ptr<WebHost> host_;
  std::unique_ptr<LauncherHooks> hooks_;
  std::function<void(const std::string&)> refused_;
  std::function<void(const std::string&)> view_failed_;
  std::unique_ptr<LauncherTray> tray_;
  HICON big_icon_ = nullptr;
  HICON small_icon_ = nullptr;
  bool page_requested_ = false;
  bool fullscreen_ = false;
  LONG_PTR windowed_style_ = 0;
  WINDOWPLACEMENT windowed_placement_{};
  WindowSight sight_;
  HWINEVENTHOOK cloaking_ = nullptr;
  ViewRecovery recovery_{kViewRecoveryLimit, kViewRecoverySpan};
  UnresponsiveEpisodes unresponsive_{kUnresponsiveSpan, kUnresponsiveQuiet};
  // The view's making failed at its controller once, and it is being made again.
  bool made_again_ = false;
  // A view was made in this window: one that cannot be made now ends a window that had been open.
  bool view_made_ = false;
};

namespace {

// The window's state on the window's thread, while the window exists.
Win32MainWindow::Frame* frame_of(const std::weak_ptr<Win32MainWindow::Shared>& weak) {
  auto shared = weak.lock();
  return shared ? shared->frame : nullptr;
}

}  // namespace

std::expected<void, std::string> Win32MainWindow::Frame::open() {
  static const ATOM registered = [] {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.style = CS_HREDRAW | CS_VREDRAW;
    c.lpfnWndProc = &Frame::procedure;
    c.hInstance = ::GetModuleHandleW(nullptr);
    c.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // All the window shows before the page has painted, and never white.
    c.hbrBackground = background_brush();
    c.lpszClassName = kMainWindowClass;
    return ::RegisterClassExW(&c);
  }();
  if (registered == 0)
    return std::unexpected("the window class could not be registered");

  // The system's frame styles keep its shadow, snapping, minimising and maximising; the frame
  // itself is taken away by WM_NCCALCSIZE. Made hidden on the primary monitor, sized for its
  // scale, then shown.
  MONITORINFO primary{};
  primary.cbSize = sizeof primary;
  ::GetMonitorInfoW(::MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &primary);
  const std::wstring title = platform::to_utf16(kWindowTitle);
  constexpr DWORD kStyle = WS_POPUP | WS_THICKFRAME | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                           WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
  const RECT first = opening_rect(primary.rcWork, USER_DEFAULT_SCREEN_DPI);
  window_ = ::CreateWindowExW(WS_EX_APPWINDOW, kMainWindowClass, title.c_str(), kStyle, first.left,
                              first.top, first.right - first.left, first.bottom - first.top,
                              nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (!window_)
    return std::unexpected(
        fmt::format("the window could not be made (error {})", ::GetLastError()));
  // From here on the window owns this state and ends it with itself (WM_NCDESTROY); the frame is
  // taken away below, by SWP_FRAMECHANGED.
  ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  shared_->jobs.attach(window_);
  // No message tells a window that the shell cloaked it for another virtual desktop.
  cloaking_ =
      ::SetWinEventHook(EVENT_OBJECT_CLOAKED, EVENT_OBJECT_UNCLOAKED, nullptr, &Frame::on_cloaking,
                        ::GetCurrentProcessId(), ::GetCurrentThreadId(), WINEVENT_OUTOFCONTEXT);

  big_icon_ = embedded_icon(::GetSystemMetrics(SM_CXICON));
  small_icon_ = embedded_icon(::GetSystemMetrics(SM_CXSMICON));
  if (big_icon_)
    ::SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_icon_));
  if (small_icon_)
    ::SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon_));

  // The shadow of a window without a frame is drawn by the desktop compositor for an extended
  // frame; the page covers the one-pixel band.
  const MARGINS shadow{1, 1, 1, 1};
  ::DwmExtendFrameIntoClientArea(window_, &shadow);

  const UINT dpi = ::GetDpiForWindow(window_);
  const RECT rect = opening_rect(work_area_of(window_), dpi == 0 ? USER_DEFAULT_SCREEN_DPI : dpi);
  ::SetWindowPos(window_, nullptr, rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  // Shown as whoever started the program asked (a shortcut set to run minimised hands
  // SW_SHOWMINNOACTIVE on): Windows applies that to a first ShowWindow by itself, Wine only when
  // told. A start that does not activate leaves the foreground where it is.
  const int shown = first_show();
  ::ShowWindow(window_, shown);
  ::UpdateWindow(window_);
  if (activating_show(shown))
    ::SetForegroundWindow(window_);
  start_web_host();
  return {};
}

void Win32MainWindow::Frame::start_web_host() {
  std::weak_ptr<Shared> weak = shared_;
  WebHostOptions web_options{
      .parent = window_,
      .user_data_folder = options_.user_data_folder,
      .served_hosts = {"kovra.localhost", "cover.localhost"},
      .background = kBackground,
      .post =
          [weak](std::function<void()> job) {
            if (auto shared = weak.lock())
              shared->jobs.post(std::move(job));
          },
  };
  WebHostEvents events{
      .message =
          [weak](const std::string& source, const std::string& message) {
            if (Frame* f = frame_of(weak))
              f->on_message(source, message);
          },
      .request =
          [weak](WebRequest request, std::shared_ptr<WebResponder> responder) {
            if (Frame* f = frame_of(weak))
              f->on_request(std::move(request), std::move(responder));
            else
              responder->respond(not_served());
          },
      .navigation =
          [weak](const std::string& uri) {
            Frame* f = frame_of(weak);
            return f && f->on_navigation(uri);
          },
      .new_window =
          [weak](const std::string& uri) {
            if (Frame* f = frame_of(weak))
              f->refuse(fmt::format("new window to {}", uri));
          },
      .permission =
          [weak](WebPermission permission, const std::string& origin) {
            Frame* f = frame_of(weak);
            return f && f->on_permission(permission, origin);
          },
      .process_failed =
          [weak](const WebProcessFailure& failure) {
            if (Frame* f = frame_of(weak))
              f->on_process_failed(failure);
          },
  };
  // Held here: a view that fails at once ends the window, and this state, within the call.
  const WebHostFactory factory = options_.web_host;
  factory(std::move(web_options), std::move(events),
          [weak](std::expected<std::unique_ptr<WebHost>, WebHostFailure> made) {
            if (Frame* f = frame_of(weak))
              f->on_web_host(std::move(made));
            else if (made)
              (*made)->close();
          });
}

void Win32MainWindow::Frame::on_web_host(
    std::expected<std::unique_ptr<WebHost>, WebHostFailure> made) {
  if (!made) {
    made.error().words = "the web view could not be made: " + made.error().words;
    // A view whose controller could not be made is made once more from a new environment, as
    // WebView2 advises: the browser process it had may have ended as it started.
    if (made.error().stage == WebHostStage::Controller && !std::exchange(made_again_, true)) {
      view_failed(made.error().words + "; it is made again from a new environment");
      return start_web_host();
    }
    made.error().window_was_open = view_made_;
    return fail_start(std::move(made.error()));
  }
  made_again_ = false;
  view_made_ = true;
  host_ = std::move(*made);
  host_->add_document_script(options_.page_script);
  fit_web_host();
  if (::GetForegroundWindow() == window_)
    host_->focus();
  if (page_requested_)
    host_->navigate(std::string(kWindowsPageSite.address));
}

void Win32MainWindow::Frame::on_process_failed(const WebProcessFailure& failure) {
  using Kind = WebProcessFailure::Kind;
  // WebView2 replaces a helper process by itself.
  if (failure.kind == Kind::Other)
    return view_failed(failure.words);
  if (failure.kind == Kind::RendererUnresponsive)
    return on_unresponsive(failure);
  // The renderer that did not answer has gone with its process.
  unresponsive_.answered();
  recover_within_bound(failure.kind == Kind::BrowserExited ? Recovery::Rebuild : Recovery::Reload,
                       ViewFailure::ProcessEnded, failure.words);
}

// A page that is only slow is left to answer: it is loaded again once an episode, when its
// renderer has not answered for a while, and that reload is no failure toward the bound. A
// renderer that the reload did not bring back leaves the window frozen, its buttons drawn by the
// page: the view is made anew, as a failure toward the bound, so that a page that never answers
// ends the window.
void Win32MainWindow::Frame::on_unresponsive(const WebProcessFailure& failure) {
  switch (unresponsive_.report(now())) {
    case UnresponsiveEpisodes::Step::Began:
      return view_failed(failure.words + "; the page is given time to answer");
    case UnresponsiveEpisodes::Step::Waiting:
      return;
    case UnresponsiveEpisodes::Step::Reload:
      view_failed(fmt::format("{} and has not answered for {} s; the page is loaded again",
                              failure.words, kUnresponsiveSpan.count()));
      return recover_later(Recovery::Reload);
    case UnresponsiveEpisodes::Step::Rebuild:
      return recover_within_bound(Recovery::Rebuild, ViewFailure::PageHung,
                                  fmt::format("{} and has not answered for {} s since its reload",
                                              failure.words, kUnresponsiveSpan.count()));
  }
}

// Made well again while within the bound, else the window ends with the failure told.
void Win32MainWindow::Frame::recover_within_bound(Recovery how, ViewFailure failure,
                                                  const std::string& words) {
  if (!recovery_.allow(now(), failure)) {
    std::weak_ptr<Shared> weak = shared_;
    shared_->jobs.post([weak, words, running = recovery_.recent()] {
      if (Frame* f = frame_of(weak))
        f->fail_start({.result = HRESULT_FROM_WIN32(ERROR_PROCESS_ABORTED),
                       .stage = WebHostStage::Running,
                       .folder = f->options_.user_data_folder,
                       .words = "the web view failed again and again: " + words,
                       .window_was_open = true,
                       .running = running});
    });
    return;
  }
  view_failed(words + (how == Recovery::Rebuild ? "; the web view is made again"
                                                : "; the page is loaded again"));
  recover_later(how);
}

// Outside the view's own call, which the view may not outlive.
void Win32MainWindow::Frame::recover_later(Recovery how) {
  std::weak_ptr<Shared> weak = shared_;
  shared_->jobs.post([weak, how] {
    if (Frame* f = frame_of(weak))
      f->recover(how);
  });
}

// The page starts again as at its first load, and asks for the state anew.
void Win32MainWindow::Frame::recover(Recovery how) {
  if (!host_)
    return;
  if (how == Recovery::Reload)
    return host_->reload();
  // A new environment and view take the place of the old one, which WebView2 closed with its
  // browser, or whose renderer its reload did not bring back.
  host_->close();
  host_.reset();
  start_web_host();
}

void Win32MainWindow::Frame::fail_start(WebHostFailure failure) {
  shared_->exit_code = kStartFailed;
  shared_->start_failure = std::move(failure);
  ::DestroyWindow(window_);
}

void Win32MainWindow::Frame::fit_web_host() {
  if (!host_)
    return;
  const bool shown = ::IsWindowVisible(window_) != FALSE && ::IsIconic(window_) == FALSE;
  if (shown) {
    RECT client{};
    ::GetClientRect(window_, &client);
    host_->set_bounds(client);
  }
  // A view that cannot be seen stops drawing.
  host_->set_visible(shown);
}

void Win32MainWindow::Frame::load_page() {
  page_requested_ = true;
  if (host_)
    host_->navigate(std::string(kWindowsPageSite.address));
}

bool Win32MainWindow::Frame::on_page() const {
  return host_ && is_app_page(host_->source(), kWindowsPageSite.origin);
}

void Win32MainWindow::Frame::refuse(const std::string& what) const {
  if (refused_)
    refused_(what);
}

void Win32MainWindow::Frame::post_to_page(const std::string& text) {
  if (on_page())
    host_->post_text(text);
}

void Win32MainWindow::Frame::emit(std::string_view event, const std::string& json) {
  if (!core::utf8_valid(json))
    return;
  post_to_page(event_message(event, json));
}

void Win32MainWindow::Frame::update_sight() {
  tell_sight(sight_.update(window_sight_facts(window_), on_page()));
}

void Win32MainWindow::Frame::tell_sight(std::optional<std::string> payload) {
  if (payload)
    emit(kWindowVisibilityEvent, *payload);
}

void Win32MainWindow::Frame::on_message(const std::string& source, const std::string& message) {
  const PageMessageKind kind = page_message_kind(message);
  // The page's commands reach the whole launcher: nothing but the page may send them. The
  // refusal goes back to the sender, as a reply would.
  if (!is_app_page(source, kWindowsPageSite.origin)) {
    if (host_)
      host_->post_text(refusal_reply(message, kind == PageMessageKind::Command
                                                  ? kCommandsFromPageOnly
                                                  : kWindowOperationsFromPageOnly));
    return;
  }
  // The page's script ran: its renderer answers.
  unresponsive_.answered();
  // The page listens to the window's sight before it sends its first message.
  tell_sight(sight_.retell(on_page()));
  if (kind == PageMessageKind::WindowOperation)
    return post_to_page(run_window_operation(*this, message));
  std::weak_ptr<Shared> weak = shared_;
  invoke_handler(hooks_.get(), message, [weak](std::string reply) {
    // The launcher answers on any thread; the answer reaches the page on the window's, and only
    // while the page is shown.
    if (auto shared = weak.lock())
      shared->jobs.post([weak, reply = std::move(reply)] {
        if (Frame* f = frame_of(weak))
          f->post_to_page(reply);
      });
  });
}

void Win32MainWindow::Frame::on_request(WebRequest request,
                                        std::shared_ptr<WebResponder> responder) {
  switch (served_host(request.uri)) {
    case ServedHost::Page:
      return responder->respond(page_response(options_.page, options_.policy));
    case ServedHost::Cover:
      break;
    case ServedHost::Other:
      return responder->respond(not_served());
  }
  if (!hooks_)
    return responder->respond(cover_web_response(CoverResponse{}));
  std::weak_ptr<Shared> weak = shared_;
  hooks_->serve_cover(cover_request_path(request.uri),
                      [weak, responder = std::move(responder)](CoverResponse cover) {
                        // Answered on the window's thread; a window gone meanwhile drops it.
                        if (auto shared = weak.lock())
                          shared->jobs.post([responder, cover = std::move(cover)]() mutable {
                            responder->respond(cover_web_response(std::move(cover)));
                          });
                      });
}

bool Win32MainWindow::Frame::on_navigation(const std::string& uri) {
  // The view never shows anything but the page.
  if (is_app_page(uri, kWindowsPageSite.origin)) {
    sight_.page_started();
    return true;
  }
  refuse(fmt::format("navigation to {}", uri));
  return false;
}

bool Win32MainWindow::Frame::on_permission(WebPermission permission, const std::string& origin) {
  const bool from_page =
      origin == kWindowsPageSite.origin || is_app_page(origin, kWindowsPageSite.origin);
  // The voice channels use the microphone; nothing else is ever granted.
  if (permission == WebPermission::Microphone && from_page && on_page())
    return true;
  const std::string_view name = permission == WebPermission::Microphone ? "microphone"
                                : permission == WebPermission::Camera   ? "camera"
                                                                        : "permission";
  refuse(fmt::format("permission {} for {}", name, origin));
  return false;
}

std::expected<void, std::string> Win32MainWindow::Frame::build_tray(TrayActions actions) {
  std::weak_ptr<Shared> weak = shared_;
  auto tray = LauncherTray::build(std::move(actions), [weak](bool shown) {
    if (auto shared = weak.lock())
      shared->tray_shown.store(shown);
    if (Frame* f = frame_of(weak); f && !shown)
      f->on_tray_gone();
  });
  if (!tray)
    return std::unexpected(tray.error());
  tray_ = std::move(*tray);
  return {};
}

void Win32MainWindow::Frame::restore() {
  // Each step is asked for even when one before it did nothing.
  if (::IsIconic(window_))
    ::ShowWindow(window_, SW_RESTORE);
  ::ShowWindow(window_, SW_SHOW);
  ::SetForegroundWindow(window_);
}

void Win32MainWindow::Frame::toggle_maximize() {
  if (fullscreen_)
    return set_fullscreen(false);
  ::ShowWindow(window_, ::IsZoomed(window_) ? SW_RESTORE : SW_MAXIMIZE);
}

void Win32MainWindow::Frame::set_fullscreen(bool on) {
  if (on == fullscreen_)
    return;
  if (on) {
    // The window's place and style before, maximised or not, to return to.
    windowed_placement_.length = sizeof windowed_placement_;
    ::GetWindowPlacement(window_, &windowed_placement_);
    windowed_style_ = ::GetWindowLongPtrW(window_, GWL_STYLE);
    const RECT monitor = monitor_of(window_);
    fullscreen_ = true;
    ::SetWindowLongPtrW(window_, GWL_STYLE,
                        windowed_style_ & ~static_cast<LONG_PTR>(WS_CAPTION | WS_THICKFRAME));
    ::SetWindowPos(window_, HWND_TOP, monitor.left, monitor.top, monitor.right - monitor.left,
                   monitor.bottom - monitor.top, SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  } else {
    fullscreen_ = false;
    ::SetWindowLongPtrW(window_, GWL_STYLE, windowed_style_);
    ::SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    ::SetWindowPlacement(window_, &windowed_placement_);
  }
}

std::expected<void, std::string> Win32MainWindow::Frame::start_frame_drag(LRESULT hit) {
  const bool held = options_.button_held ? options_.button_held() : primary_button_down();
  if (!held)
    return std::unexpected("no button is pressed on the page");
  if (fullscreen_)
    return {};
  // The view's window holds the pointer; once released, the system's own move or size loop
  // takes it, as for a press on the frame (snapping included).
  POINT at{};
  ::GetCursorPos(&at);
  ::ReleaseCapture();
  ::PostMessageW(window_, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), screen_point(at));
  return {};
}

std::expected<void, std::string> Win32MainWindow::Frame::start_dragging() {
  return start_frame_drag(HTCAPTION);
}

std::expected<void, std::string> Win32MainWindow::Frame::start_resize_dragging(ResizeEdge edge) {
  return start_frame_drag(resize_hit_code(edge));
}

LRESULT CALLBACK Win32MainWindow::Frame::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* frame = reinterpret_cast<Frame*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!frame)
    return ::DefWindowProcW(window, message, w, l);
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    frame->shared_->frame = nullptr;
    delete frame;
    return ::DefWindowProcW(window, message, w, l);
  }
  return frame->handle(message, w, l);
}

void CALLBACK Win32MainWindow::Frame::on_cloaking(HWINEVENTHOOK, DWORD, HWND window, LONG object,
                                                  LONG, DWORD, DWORD) {
  if (object != OBJID_WINDOW || !window)
    return;
  // Only this class's windows carry a frame in their user data.
  wchar_t name[std::size(kMainWindowClass)]{};
  if (::GetClassNameW(window, name, static_cast<int>(std::size(name))) == 0 ||
      std::wstring_view(name) != kMainWindowClass)
    return;
  if (auto* frame = reinterpret_cast<Frame*>(::GetWindowLongPtrW(window, GWLP_USERDATA)))
    frame->update_sight();
}

LRESULT Win32MainWindow::Frame::handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WindowJobs::kMessage: {
      // A job may end the window, and this state with it.
      const std::shared_ptr<Shared> shared = shared_;
      shared->jobs.run();
      return 0;
    }
    case WM_NCCALCSIZE:
      if (w == FALSE)
        break;
      // The whole window is client area; a maximised window reaches past its monitor by its
      // frame's width, which stays outside the client.
      if (::IsZoomed(window_) && !fullscreen_) {
        const UINT dpi = ::GetDpiForWindow(window_);
        const int x = ::GetSystemMetricsForDpi(SM_CXFRAME, dpi) +
                      ::GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
        const int y = ::GetSystemMetricsForDpi(SM_CYFRAME, dpi) +
                      ::GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
        RECT& client = reinterpret_cast<NCCALCSIZE_PARAMS*>(l)->rgrc[0];
        client.left += x;
        client.top += y;
        client.right -= x;
        client.bottom -= y;
      }
      return 0;
    case WM_NCHITTEST: {
      RECT rect{};
      ::GetWindowRect(window_, &rect);
      const bool framed = !fullscreen_ && ::IsZoomed(window_) == FALSE;
      return frame_hit({static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))}, rect,
                       framed ? resize_band(window_) : 0);
    }
    case WM_GETMINMAXINFO: {
      const UINT dpi = ::GetDpiForWindow(window_);
      const SIZE least =
          minimum_size(work_area_of(window_), dpi == 0 ? USER_DEFAULT_SCREEN_DPI : dpi);
      reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = {least.cx, least.cy};
      return 0;
    }
    case WM_DPICHANGED: {
      const RECT& suggested = *reinterpret_cast<const RECT*>(l);
      ::SetWindowPos(window_, nullptr, suggested.left, suggested.top,
                     suggested.right - suggested.left, suggested.bottom - suggested.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_ERASEBKGND: {
      RECT client{};
      ::GetClientRect(window_, &client);
      ::FillRect(reinterpret_cast<HDC>(w), &client, background_brush());
      return 1;
    }
    case WM_SIZE:
      fit_web_host();
      update_sight();
      return 0;
    case WM_WINDOWPOSCHANGED:
      // Shown and hidden; the system's own handling sends WM_SIZE and WM_MOVE.
      update_sight();
      break;
    case WM_MOVE:
      // The view's popups, the input method's window and what accessibility tools see follow.
      if (host_)
        host_->parent_moved();
      return 0;
    case WM_SHOWWINDOW:
      if (host_)
        host_->set_visible(w != FALSE && ::IsIconic(window_) == FALSE);
      break;
    case WM_ACTIVATE: {
      const LRESULT result = ::DefWindowProcW(window_, message, w, l);
      const bool focused = LOWORD(w) != WA_INACTIVE;
      on_main_window_event({.label = kMainWindowLabel, .focused = focused}, hooks_.get());
      update_sight();
      // The keys go to the page.
      if (focused && host_)
        host_->focus();
      return result;
    }
    case WM_DESTROY:
      on_destroy();
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, w, l);
}

void Win32MainWindow::Frame::on_destroy() {
  shared_->jobs.close();
  if (cloaking_)
    ::UnhookWinEvent(std::exchange(cloaking_, nullptr));
  tray_.reset();
  shared_->tray_shown.store(false);
  // The view's browser process writes the page's storage as it ends.
  if (host_) {
    host_->close();
    host_.reset();
  }
  hooks_.reset();
  if (big_icon_)
    ::DestroyIcon(big_icon_);
  if (small_icon_)
    ::DestroyIcon(small_icon_);
  if (shared_->looping)
    ::PostQuitMessage(shared_->exit_code);
}

std::expected<std::shared_ptr<Win32MainWindow>, std::string> Win32MainWindow::create(
    Win32WindowOptions options) {
  auto shared = std::make_shared<Shared>();
  auto* frame = new Frame(shared, std::move(options));
  shared->frame = frame;
  auto opened = frame->open();
  if (!opened) {
    // No window was made, so nothing else owns the state.
    shared->frame = nullptr;
    delete frame;
    return std::unexpected(opened.error());
  }
  return std::make_shared<Win32MainWindow>(std::move(shared));
}

Win32MainWindow::Win32MainWindow(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

Win32MainWindow::~Win32MainWindow() {
  if (::GetCurrentThreadId() == shared_->thread) {
    if (shared_->frame)
      ::DestroyWindow(shared_->frame->window());
    return;
  }
  // Dropped on another thread: the window ends on its own.
  quit();
}

void Win32MainWindow::post(std::function<void()> job) {
  shared_->jobs.post(std::move(job));
}

void Win32MainWindow::set_hooks(std::unique_ptr<LauncherHooks> hooks) {
  if (shared_->frame)
    shared_->frame->set_hooks(std::move(hooks));
}

void Win32MainWindow::on_refusal(std::function<void(const std::string&)> report) {
  if (shared_->frame)
    shared_->frame->on_refusal(std::move(report));
}

void Win32MainWindow::on_view_failure(std::function<void(const std::string&)> report) {
  if (shared_->frame)
    shared_->frame->on_view_failure(std::move(report));
}

void Win32MainWindow::load_page() {
  if (shared_->frame)
    shared_->frame->load_page();
}

std::expected<void, std::string> Win32MainWindow::build_tray(TrayActions actions) {
  if (!shared_->frame)
    return std::unexpected("the window is gone");
  return shared_->frame->build_tray(std::move(actions));
}

void Win32MainWindow::set_tray_language(core::Language language) {
  if (shared_->frame)
    shared_->frame->set_tray_language(language);
}

bool Win32MainWindow::tray_shown() const {
  return shared_->tray_shown.load();
}

void Win32MainWindow::restore_main_window() {
  if (shared_->frame)
    shared_->frame->restore();
}

void Win32MainWindow::hide_main_window() {
  if (shared_->frame)
    ::ShowWindow(shared_->frame->window(), SW_HIDE);
}

void Win32MainWindow::minimise_main_window() {
  if (shared_->frame)
    ::ShowWindow(shared_->frame->window(), SW_MINIMIZE);
}

void Win32MainWindow::emit(std::string_view event, const std::string& json) {
  if (shared_->frame)
    shared_->frame->emit(event, json);
}

int Win32MainWindow::run() {
  if (!shared_->frame)
    return shared_->exit_code;
  shared_->looping = true;
  MSG message{};
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  shared_->looping = false;
  return shared_->exit_code;
}

void Win32MainWindow::quit() {
  std::weak_ptr<Shared> weak = shared_;
  shared_->jobs.post([weak] {
    if (Frame* f = frame_of(weak))
      ::DestroyWindow(f->window());
  });
}

WebHostFailure Win32MainWindow::start_failure() const {
  return shared_->start_failure;
}

HWND Win32MainWindow::handle() const {
  return shared_->frame ? shared_->frame->window() : nullptr;
}

WindowControls* Win32MainWindow::controls() const {
  return shared_->frame;
}

}  // namespace kovra::app
