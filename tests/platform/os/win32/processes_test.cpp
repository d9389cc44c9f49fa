#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/base/win32/handle.h"
#include "platform/os/os_services.h"
#include "platform/steam/steam_client.h"
#include "platform/storage/files.h"
#include "tests/support/code_points.h"
#include "tests/support/programs.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

namespace kovra::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

const OsServices& processes_os() {
  return *system_os_services();
}

// A copy of the scripted child under another file name, running in a folder of its own until it is
// ended, at the latest when the test leaves (the child would otherwise wait forever).
class NamedChild {
 public:
  NamedChild(const TempDir& dir, const std::string& image) {
    const std::string folder = "run-" + std::to_string(++count_);
    dir.write(folder + "/script.txt", "pid\nout ready\nhang\n");
    const fs::path program = dir / folder / text_path(image);
    fs::copy_file(KOVRA_SCRIPTED_CHILD, program);
    auto child = processes_os().programs->start_piped({program, {}, dir / folder}, {});
    if (!child)
      throw std::runtime_error(child.error().text);
    child_.child = std::move(*child);
    // The child writes its id before its first output: once that arrives, both are there.
    std::string said;
    char buffer[16];
    while (said.size() < 5) {
      const auto got = child_.child.output->read(buffer);
      if (!got || *got == 0)
        throw std::runtime_error("the child ended before it was ready");
      said.append(buffer, *got);
    }
    pid_ = static_cast<std::uint32_t>(std::stoul(dir.read(folder + "/pid.txt")));
  }

  [[nodiscard]] std::uint32_t pid() const { return pid_; }

  // Ends the child and lets go of every handle to it.
  void end() { child_.end(); }

 private:
  struct EndedWhenDropped {
    PipedChild child;
    ~EndedWhenDropped() { end(); }
    void end() {
      if (child.process)
        child.process->terminate_and_wait();
      child = {};
    }
  };

  static inline int count_ = 0;
  EndedWhenDropped child_;
  std::uint32_t pid_ = 0;
};

bool listed_in(const std::optional<std::vector<ProcessEntry>>& snapshot,
               const ProcessEntry& wanted) {
  return snapshot && std::ranges::find(*snapshot, wanted) != snapshot->end();
}

bool holds_image(const std::optional<std::vector<std::string>>& images, const std::string& image) {
  return images && std::ranges::find(*images, image) != images->end();
}

TEST(Win32Processes, AStartedChildIsListedWithItsIdAndNameUntilItEnds) {
  TempDir dir;
  // Letter case as the file is named, and a name outside ASCII in UTF-8.
  const std::string steam = "Steam.exe";
  const std::string other = test::chars(U"J\u00FCrgen \u4E2D.exe");
  NamedChild steam_child(dir, steam);
  NamedChild other_child(dir, other);

  const auto snapshot = processes_os().processes->snapshot();
  ASSERT_TRUE(snapshot);
  EXPECT_TRUE(listed_in(snapshot, {steam_child.pid(), steam}));
  EXPECT_TRUE(listed_in(snapshot, {other_child.pid(), other}));
  EXPECT_TRUE(listed_in(
      snapshot, {static_cast<std::uint32_t>(::GetCurrentProcessId()), "kovra_platform_tests.exe"}));
  const auto images = processes_os().processes->running_images();
  EXPECT_TRUE(holds_image(images, steam));
  EXPECT_TRUE(holds_image(images, other));

  // The platform's own rules over the real list: the Steam check sees the program by its name.
  const auto running = list_running_processes(processes_os());
  ASSERT_TRUE(running);
  EXPECT_TRUE(is_steam_process(*running));
  EXPECT_TRUE(holds_image(running, test::chars(U"j\u00FCrgen \u4E2D.exe")));
  const auto ids = find_process_ids(processes_os(), "STEAM.EXE");
  ASSERT_TRUE(ids);
  EXPECT_NE(std::ranges::find(*ids, steam_child.pid()), ids->end());

  steam_child.end();
  const auto after = processes_os().processes->snapshot();
  ASSERT_TRUE(after);
  EXPECT_FALSE(listed_in(after, {steam_child.pid(), steam}));
  EXPECT_TRUE(listed_in(after, {other_child.pid(), other}));
  other_child.end();
  EXPECT_FALSE(listed_in(processes_os().processes->snapshot(), {other_child.pid(), other}));
}

// ---- windows ------------------------------------------------------------------------------------

constexpr wchar_t kWindowClass[] = L"KovraProcessesTestWindow";

// A top-level window of this thread; null when the system makes none.
HWND make_test_window(DWORD style) {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = ::DefWindowProcW;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.lpszClassName = kWindowClass;
  ::RegisterClassW(&window_class);  // already registered by an earlier test: the same class
  return ::CreateWindowExW(0, kWindowClass, L"test", style, 0, 0, 100, 100, nullptr, nullptr,
                           window_class.hInstance, nullptr);
}

// Answers what the windows were sent, so that none of them counts as not responding.
void pump_test_window_messages() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

struct OwnTestWindows {
  int visible = 0;
  int hidden = 0;
  int hung = 0;  // visible ones: a thread's hidden windows (an input method's) are not the test's
};

OwnTestWindows own_test_windows() {
  OwnTestWindows out;
  const auto self = static_cast<std::uint32_t>(::GetCurrentProcessId());
  for (const WindowEntry& window : processes_os().processes->top_level_windows()) {
    if (window.pid != self)
      continue;
    ++(window.visible ? out.visible : out.hidden);
    out.hung += window.visible && window.hung ? 1 : 0;
  }
  return out;
}

TEST(Win32Processes, ThisProcessWindowsAreListedVisibleOrNot) {
  const HWND shown = make_test_window(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  if (shown == nullptr && test::running_under_wine())
    GTEST_SKIP() << "Wine without a display driver makes no windows";
  ASSERT_NE(shown, nullptr);
  const HWND hidden = make_test_window(WS_OVERLAPPEDWINDOW);
  ASSERT_NE(hidden, nullptr);
  pump_test_window_messages();

  const OwnTestWindows both = own_test_windows();
  EXPECT_EQ(both.visible, 1);
  EXPECT_GE(both.hidden, 1);
  EXPECT_EQ(both.hung, 0);
  // The game-window rule over the real list, with this program standing in for the game.
  EXPECT_EQ(game_window_state(processes_os(), "KOVRA_PLATFORM_TESTS.EXE"), GameWindowState::Fine);

  ::DestroyWindow(shown);
  EXPECT_EQ(own_test_windows().visible, 0);
  EXPECT_EQ(game_window_state(processes_os(), "kovra_platform_tests.exe"),
            GameWindowState::NoWindow);
  ::DestroyWindow(hidden);
}

// A window whose thread stops taking its messages (busy, or waiting on something else) is reported
// hung: Windows and Wine say so once it has taken none for five seconds.
TEST(Win32Processes, AWindowWhoseThreadStopsTakingMessagesIsReportedHung) {
  const Handle made(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const Handle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(made && release);
  std::atomic<bool> has_window = false;
  std::thread owner([&] {
    const HWND window = make_test_window(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    has_window = window != nullptr;
    pump_test_window_messages();
    ::SetEvent(made.get());
    // From here on the thread takes no message until it is let go.
    ::WaitForSingleObject(release.get(), INFINITE);
    if (window != nullptr)
      ::DestroyWindow(window);
  });
  ::WaitForSingleObject(made.get(), INFINITE);
  if (!has_window) {
    ::SetEvent(release.get());
    owner.join();
    if (test::running_under_wine())
      GTEST_SKIP() << "Wine without a display driver makes no windows";
    FAIL() << "no window was made";
  }
  const bool hung =
      test::wait_until([] { return own_test_windows().hung == 1; }, std::chrono::seconds(120));
  ::SetEvent(release.get());
  owner.join();
  EXPECT_TRUE(hung);
  EXPECT_EQ(own_test_windows().hung, 0);
}

}  // namespace
}  // namespace kovra::platform
