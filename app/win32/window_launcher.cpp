#include "app/win32/window_launcher.h"

#include "app/app_identity.h"
#include "app/data_folder.h"
#include "app/embedded.h"
#include "app/shell/page_interface.h"
#include "app/shell/page_policy.h"
#include "app/shell/setup.h"
#include "app/update/after_update.h"
#include "app/win32/main_window.h"
#include "app/win32/single_instance.h"
#include "app/win32/start_failure.h"
#include "app/win32/view_recovery.h"
#include "page_script_hash.h"
#include "platform/context/context.h"

#include <objbase.h>
#include <shlobj.h>

#include <fmt/format.h>

#include <cstdio>
#include <memory>
#include <utility>

namespace kovra::app {

namespace {

// Told on standard error, for whoever started the program with one, in the log, and to the
// player in the box, which says what to do.
int start_failed(const std::optional<std::filesystem::path>& data_dir, std::string_view why,
                 const StartFailure& told) {
  const std::string_view what = told.window_was_open ? "stopped working" : "could not start";
  std::fprintf(stderr, "KOVRA: the window %.*s: %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(why.size()), why.data());
  if (data_dir)
    log_start_line(*data_dir, fmt::format("window: {}: {}", what, why));
  const auto language = box_language(chosen_language(data_dir), ::GetUserDefaultUILanguage());
  show_start_problem(start_problem_box(told, language), kMessageBoxLimit);
  return kStartFailed;
}

// A failure the box names in the launcher's own words.
int start_failed(const std::optional<std::filesystem::path>& data_dir, const std::string& why) {
  return start_failed(data_dir, why, {.problem = StartProblem::Other, .folder = {}, .error = why});
}

int runtime_missing(const std::optional<std::filesystem::path>& data_dir,
                    const Webview2RuntimeFailure& failure) {
  const bool none = failure.kind == Webview2RuntimeFailure::Kind::NoRuntime;
  const std::string why =
      none ? fmt::format("the Microsoft Edge WebView2 Runtime is not installed ({})", failure.words)
           : fmt::format("the WebView2 loader failed ({})", failure.words);
  return start_failed(data_dir, why,
                      {.problem = none ? StartProblem::NoRuntime : StartProblem::BrokenInstall,
                       .folder = {},
                       .error = {}});
}

int web_view_failed(const std::optional<std::filesystem::path>& data_dir,
                    const WebHostFailure& failure) {
  return start_failed(data_dir, failure.words, web_view_start_failure(failure));
}

}  // namespace

std::optional<std::filesystem::path> web_view_profile_folder() {
  PWSTR found = nullptr;
  std::optional<std::filesystem::path> folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &found)) &&
      found != nullptr && found[0] != L'\0')
    folder = std::filesystem::path(found) / kAppId / kWebViewFolder;
  ::CoTaskMemFree(found);
  return folder;
}

int run_window_launcher(const InstalledWebView& web_view) {
  // This thread becomes the window's: a single-threaded COM apartment before anything else, as
  // WebView2 requires. Nothing else makes one for certain: a window shown and focused gets one
  // from the input method by the way, a start without activation (a shortcut set to run
  // minimised) does not. The web view refuses to start outside one, and says so.
  (void)::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Before anything else of the launcher: a second start hands its turn to the running launcher
  // and ends. The guard is taken on this thread, which becomes the window's and lives as long as
  // the process.
  const InstanceStart instance = take_or_hand_over(kAppId);
  if (instance.instance == Instance::HandedOver || instance.instance == Instance::NoAnswer)
    return 0;
  // The window comes later; a hand-over before it exists has nothing to bring forward.
  std::weak_ptr<MainWindow> shown;
  std::unique_ptr<InstanceReceiver> receiver;
  std::string guard_failure;
  if (instance.instance == Instance::First) {
    remove_kept_programs(kAppId);
    // The box of a start that failed comes forward as the window would.
    auto made = InstanceReceiver::create(instance.names, [&shown] {
      on_second_instance(shown);
      bring_start_problem_forward();
    });
    if (made)
      receiver = std::move(*made);
    else
      guard_failure = "the hand-over receiver could not be made: " + made.error();
  } else {
    guard_failure = "the single-instance guard could not be made: " + instance.detail;
  }

  const auto resolved = resolve_data_dir();
  const std::optional<std::filesystem::path> data_dir =
      resolved ? std::optional(*resolved) : std::nullopt;
  if (!guard_failure.empty() && data_dir)
    log_start_line(*data_dir, "window: " + guard_failure);

  // Before any window exists: without the runtime the player gets a box that says where to get
  // it, not a window that stays empty.
  if (auto runtime = web_view.runtime(); !runtime)
    return runtime_missing(data_dir, runtime.error());
  if (!resolved)
    return start_failed(data_dir, resolved.error());
  const auto profile = web_view_profile_folder();
  if (!profile)
    return start_failed(data_dir, "the system names no local application data folder");

  auto window = Win32MainWindow::create({
      .web_host = web_view.factory,
      .user_data_folder = *profile,
      .page = embedded_page(),
      .policy = served_page_policy(kWindowsPageSite, kPageScriptHashes, kVoiceOrigin),
      .page_script = page_interface_script({.transport = PageTransport::WebView2,
                                            .origin = kWindowsPageSite.origin,
                                            .cover_base = kWindowsPageSite.cover_base,
                                            .graphics = std::nullopt}),
      .button_held = nullptr,
      .now = test_window_clock(),
  });
  if (!window)
    return start_failed(data_dir, window.error());
  // A view that failed within its making has ended the window already: nothing to set up.
  if ((*window)->handle() == nullptr)
    return web_view_failed(data_dir, (*window)->start_failure());
  std::weak_ptr<Win32MainWindow> weak = *window;
  shown = weak;
  auto setup = setup_app(*window, *data_dir, [weak] {
    if (auto w = weak.lock())
      w->quit();
  });
  if (!setup)
    return start_failed(data_dir, setup.error());
  // Commands come from the page only, so setup is complete before the first one.
  (*window)->load_page();
  const int code = (*window)->run();
  if (code == kStartFailed)
    return web_view_failed(data_dir, (*window)->start_failure());
  return code;
}

}  // namespace kovra::app
