#include "app/win32/webview2/webview2_host.h"

#include "platform/os/os_services.h"
#include "tests/support/admin_tool.h"
#include "tests/support/scoped_env_win32.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kovra::app {
namespace {

// The window's thread as the shell runs it: a single-threaded COM apartment, a window, and jobs
// carried to the message loop by thread messages.
class WindowThread {
 public:
  // `apartment`: how the thread enters COM (COINIT_APARTMENTTHREADED as the window's thread does),
  // or none at all.
  explicit WindowThread(std::optional<DWORD> apartment = COINIT_APARTMENTTHREADED)
      : com_(apartment ? ::CoInitializeEx(nullptr, *apartment) : E_FAIL) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = ::DefWindowProcW;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.lpszClassName = class_name;
    ::RegisterClassExW(&window_class);
    window_ = ::CreateWindowExW(0, class_name, L"KOVRA", WS_OVERLAPPEDWINDOW, 0, 0, 1600, 900,
                                nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  }
  WindowThread(const WindowThread&) = delete;
  WindowThread& operator=(const WindowThread&) = delete;
  ~WindowThread() {
    ::DestroyWindow(window_);
    ::UnregisterClassW(class_name, ::GetModuleHandleW(nullptr));
    if (SUCCEEDED(com_))
      ::CoUninitialize();
  }

  [[nodiscard]] HWND window() const { return window_; }

  [[nodiscard]] std::function<void(std::function<void()>)> post() {
    return [this](std::function<void()> job) {
      {
        const std::scoped_lock lock(mutex_);
        jobs_.push_back(std::move(job));
      }
      ::PostThreadMessageW(thread_, WM_APP, 0, 0);
    };
  }

  // Runs the message loop and the jobs until `done`, for two minutes at most.
  [[nodiscard]] bool run_until(const std::function<bool()>& done) {
    const UINT_PTR limit = ::SetTimer(nullptr, 0, 120'000, nullptr);
    MSG message;
    while (!done() && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (message.hwnd == nullptr && message.message == WM_TIMER && message.wParam == limit)
        break;
      if (message.hwnd == nullptr && message.message == WM_APP) {
        run_jobs();
        continue;
      }
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    ::KillTimer(nullptr, limit);
    return done();
  }

  // Runs everything posted so far.
  [[nodiscard]] bool drain() {
    bool reached = false;
    post()([&reached] { reached = true; });
    return run_until([&reached] { return reached; });
  }

 private:
  static constexpr const wchar_t* class_name = L"KovraWebview2TestWindow";

  void run_jobs() {
    std::vector<std::function<void()>> taken;
    {
      const std::scoped_lock lock(mutex_);
      taken.swap(jobs_);
    }
    for (auto& job : taken)
      job();
  }

  HRESULT com_;
  DWORD thread_ = ::GetCurrentThreadId();
  HWND window_ = nullptr;
  std::mutex mutex_;
  std::vector<std::function<void()>> jobs_;
};

struct Readiness {
  int calls = 0;
  DWORD thread = 0;
  std::unique_ptr<WebHost> host;
  std::optional<WebHostFailure> failure;

  WebHostReady ready() {
    return [this](std::expected<std::unique_ptr<WebHost>, WebHostFailure> result) {
      ++calls;
      thread = ::GetCurrentThreadId();
      if (result)
        host = std::move(*result);
      else
        failure = result.error();
    };
  }
};

WebHostOptions options_for(WindowThread& thread, std::filesystem::path profile) {
  return WebHostOptions{.parent = thread.window(),
                        .user_data_folder = std::move(profile),
                        .served_hosts = {"kovra.localhost", "cover.localhost"},
                        .background = RGB(5, 5, 6),
                        .post = thread.post()};
}

TEST(Webview2RuntimeTest, ReportsNoRuntimeWhereNoneIsInstalled) {
  const auto runtime = webview2_runtime();
  if (runtime.has_value() && !test::running_under_wine())
    GTEST_SKIP() << "this machine has the WebView2 Runtime " << *runtime;
  ASSERT_FALSE(runtime.has_value()) << *runtime;
  EXPECT_EQ(runtime.error().kind, Webview2RuntimeFailure::Kind::NoRuntime);
  EXPECT_EQ(runtime.error().words, "no WebView2 Runtime is installed");
}

TEST(Webview2HostTest, WithoutARuntimeReadyTellsWhyOnceOnTheWindowsThread) {
  if (const auto runtime = webview2_runtime())
    GTEST_SKIP() << "this machine has the WebView2 Runtime " << *runtime;
  WindowThread thread;
  ASSERT_NE(thread.window(), nullptr);
  test::TempDir profile;
  Readiness readiness;
  webview2_host_factory()(options_for(thread, profile / "WebView2"), WebHostEvents{},
                          readiness.ready());
  EXPECT_EQ(readiness.calls, 0);  // never inside the factory's own call
  ASSERT_TRUE(thread.run_until([&] { return readiness.calls > 0; }));
  ASSERT_TRUE(thread.drain());
  EXPECT_EQ(readiness.calls, 1);
  EXPECT_EQ(readiness.thread, ::GetCurrentThreadId());
  EXPECT_EQ(readiness.host, nullptr);
  ASSERT_TRUE(readiness.failure.has_value());
  EXPECT_EQ(readiness.failure->words,
            "the WebView2 environment could not be made: no WebView2 Runtime is installed "
            "(0x80070002)");
  EXPECT_EQ(readiness.failure->result, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(readiness.failure->stage, WebHostStage::Environment);
  EXPECT_EQ(readiness.failure->folder, profile / "WebView2");
}

// WebView2 keeps a profile without a folder of its own beside the program, where it may not be
// writable and would be shared by every user.
TEST(Webview2HostTest, WithoutAUserDataFolderNoViewIsMade) {
  WindowThread thread;
  Readiness readiness;
  webview2_host_factory()(options_for(thread, {}), WebHostEvents{}, readiness.ready());
  EXPECT_EQ(readiness.calls, 0);
  ASSERT_TRUE(thread.run_until([&] { return readiness.calls > 0; }));
  ASSERT_TRUE(thread.drain());
  EXPECT_EQ(readiness.calls, 1);
  ASSERT_TRUE(readiness.failure.has_value());
  EXPECT_EQ(readiness.failure->words, "the web view has no user data folder");
  std::array<wchar_t, MAX_PATH> program{};
  ASSERT_GT(::GetModuleFileNameW(nullptr, program.data(), MAX_PATH), 0U);
  EXPECT_FALSE(std::filesystem::exists(std::wstring(program.data()) + L".WebView2"));
}

// WebView2 requires a single-threaded apartment on the thread that makes the view: elsewhere it
// answers CO_E_NOTINITIALIZED, or calls back on a thread the window never sees.
TEST(Webview2HostTest, OnAThreadOutsideASingleThreadedApartmentNoViewIsMadeAndTheWordsSaySo) {
  for (const std::optional<DWORD> apartment :
       {std::optional<DWORD>(), std::optional<DWORD>(COINIT_MULTITHREADED)}) {
    std::optional<WebHostFailure> failure;
    int calls = 0;
    std::thread([&] {
      WindowThread thread(apartment);
      test::TempDir profile;
      Readiness readiness;
      webview2_host_factory()(options_for(thread, profile / "WebView2"), WebHostEvents{},
                              readiness.ready());
      EXPECT_TRUE(thread.run_until([&] { return readiness.calls > 0; }));
      EXPECT_TRUE(thread.drain());
      calls = readiness.calls;
      failure = readiness.failure;
    }).join();
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->result, CO_E_NOTINITIALIZED);
    EXPECT_EQ(failure->words,
              "the window's thread is not in a single-threaded COM apartment, which WebView2 "
              "requires");
  }
}

// The colour the browser paints first is set in this process's environment before the view is
// made, for the view alone, and taken out once the view is made or has failed: a program the
// launcher starts afterwards (Steam, the game, the download helper, or one through the shell, which
// takes the environment as it is) would otherwise paint its own web views, and those of what it
// starts, in the launcher's colour. The runtime reading it is kovra.exe's test (webview2_program).
TEST(Webview2HostTest, TheFirstColourIsTheViewsAloneAndNoStartedProgramsToo) {
  const test::ScopedWideEnv unset(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", std::nullopt);
  const test::ScopedWideEnv plain(L"KOVRA_TEST_PLAIN", L"as ever");
  {
    WindowThread thread;
    test::TempDir profile;
    Readiness readiness;
    webview2_host_factory()(options_for(thread, profile / "WebView2"), WebHostEvents{},
                            readiness.ready());
    ASSERT_TRUE(thread.run_until([&] { return readiness.calls > 0; }));
    ASSERT_TRUE(thread.drain());
  }
  EXPECT_EQ(::GetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", nullptr, 0), 0U)
      << "out once the view has failed";

  const test::TempDir dir;
  test::install_admin_tool(dir / "steam.exe", dir.path(), "environment environment.txt\n");
  const auto ended =
      platform::system_os_services()->programs->run_hidden({dir / "steam.exe", {}, dir.path()});
  ASSERT_TRUE(ended) << ended.error().describe();
  ASSERT_EQ(ended->exit_code, 0);
  const std::string environment = dir.read("environment.txt");
  EXPECT_NE(environment.find("KOVRA_TEST_PLAIN=as ever\n"), std::string::npos) << environment;
  EXPECT_EQ(environment.find("WEBVIEW2_DEFAULT_BACKGROUND_COLOR="), std::string::npos)
      << environment;
}

}  // namespace
}  // namespace kovra::app
