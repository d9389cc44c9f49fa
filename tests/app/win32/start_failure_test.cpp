// kovra.exe on a computer without the WebView2 Runtime (as every Wine here is): a log line, one
// message box in the player's language that says where to get the runtime and opens the download
// page, and the exit code 101 once the player has closed it, or where nobody can answer it. The
// box's text is read through the tests' file hook; the box itself is shown under Wine's null
// graphics driver and driven by messages, as a player's presses would send them.

#include "app/win32/start_failure.h"
#include "app/win32/window_launcher.h"
#include "platform/base/win32/utf16.h"
#include "tests/app/win32/fake_web_host.h"
#include "tests/support/programs.h"
#include "tests/support/roaming_folder_win32.h"
#include "tests/support/scoped_env_win32.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kovra::test {
namespace {

using namespace std::chrono_literals;
using core::Language;

constexpr std::string_view kDownloadPage = "https://go.microsoft.com/fwlink/p/?LinkId=2124703";

constexpr Language kLanguages[] = {Language::Ru, Language::En, Language::Uk,
                                   Language::Pl, Language::Cs, Language::De};

TEST(StartFailure, TheBoxSpeaksThePlayersChoiceElseTheSystemsLanguageElseEnglish) {
  const struct {
    std::optional<Language> chosen;
    LANGID system;
    Language shown;
  } cases[] = {
      {Language::De, MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT), Language::De},
      {std::nullopt, MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT), Language::Ru},
      {std::nullopt, MAKELANGID(LANG_UKRAINIAN, SUBLANG_DEFAULT), Language::Uk},
      {std::nullopt, MAKELANGID(LANG_POLISH, SUBLANG_DEFAULT), Language::Pl},
      {std::nullopt, MAKELANGID(LANG_CZECH, SUBLANG_DEFAULT), Language::Cs},
      {std::nullopt, MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN_AUSTRIAN), Language::De},
      {std::nullopt, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK), Language::En},
      {std::nullopt, MAKELANGID(LANG_FRENCH, SUBLANG_DEFAULT), Language::En},
      {std::nullopt, MAKELANGID(LANG_BELARUSIAN, SUBLANG_DEFAULT), Language::En},
      {Language::En, MAKELANGID(LANG_POLISH, SUBLANG_DEFAULT), Language::En},
  };
  for (const auto& c : cases)
    EXPECT_EQ(app::box_language(c.chosen, c.system), c.shown) << std::hex << c.system;
}

TEST(StartFailure, EveryBoxNamesTheRuntimeEndsWithWhereToGetItAndOpensIt) {
  for (const auto problem : {app::StartProblem::NoRuntime, app::StartProblem::BrokenInstall}) {
    std::set<std::string> texts;
    std::set<std::string> buttons;
    for (const auto language : kLanguages) {
      const auto box =
          app::start_problem_box({.problem = problem, .folder = {}, .error = {}}, language);
      EXPECT_EQ(box.caption, "KOVRA");
      EXPECT_NE(box.text.find("WebView2 Runtime"), std::string::npos) << box.text;
      EXPECT_TRUE(box.text.ends_with("\nhttps://go.microsoft.com/fwlink/p/?LinkId=2124703"))
          << box.text;
      texts.insert(box.text);
      buttons.insert(box.download);
      buttons.insert(box.close);
    }
    EXPECT_EQ(texts.size(), 6u);
    // Each language has its own words for both buttons.
    EXPECT_EQ(buttons.size(), 12u);
    EXPECT_FALSE(buttons.contains(""));
  }
  const auto english =
      app::start_problem_box({.problem = app::StartProblem::NoRuntime}, Language::En);
  EXPECT_EQ(english.download, "Open the download page");
  EXPECT_EQ(english.close, "Close");
  EXPECT_EQ(app::message_box_file_text(english),
            "KOVRA\n" + english.text +
                "\n[Open the download page] https://go.microsoft.com/fwlink/p/?LinkId=2124703"
                "\n[Close]");
  const auto other = app::start_problem_box({.problem = app::StartProblem::Other}, Language::En);
  EXPECT_EQ(app::message_box_file_text(other), "KOVRA\n" + other.text + "\n[Close]");
  // The two problems have their own words.
  EXPECT_NE(
      app::start_problem_box({.problem = app::StartProblem::NoRuntime}, Language::En).text,
      app::start_problem_box({.problem = app::StartProblem::BrokenInstall}, Language::En).text);
}

// The failures of the web view's making, and the problem each is told as.
struct MakingFailure {
  HRESULT result;
  app::StartProblem problem;
};
const MakingFailure kMakingFailures[] = {
    {E_ACCESSDENIED, app::StartProblem::FolderNotWritable},
    {HRESULT_FROM_WIN32(ERROR_INVALID_STATE), app::StartProblem::ProfileInUse},
    {HRESULT_FROM_WIN32(ERROR_DISK_FULL), app::StartProblem::DiskFullOrKeptRuntimes},
    {HRESULT_FROM_WIN32(ERROR_HANDLE_DISK_FULL), app::StartProblem::DiskFull},
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), app::StartProblem::NoRuntime},
    {E_FAIL, app::StartProblem::Other},
    {CO_E_NOTINITIALIZED, app::StartProblem::Other},
};
constexpr std::wstring_view kProfileFolder = L"C:\\Users\\Игрок\\AppData\\Local\\kovra\\webview";

// Each failure of the web view's making says what to do about it: the folder that cannot be
// written or is held by another program, the full disk, the runtime gone since the check; any
// other failure names its code.
TEST(StartFailure, AWebViewThatCannotBeMadeIsToldByWhatToDoAboutIt) {
  const std::filesystem::path folder = kProfileFolder;
  const auto& cases = kMakingFailures;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    const auto told = app::web_view_start_failure({.result = c.result,
                                                   .stage = app::WebHostStage::Environment,
                                                   .folder = folder,
                                                   .words = ""});
    EXPECT_EQ(told.problem, c.problem);
    std::set<std::string> texts;
    for (const auto language : kLanguages) {
      const auto box = app::start_problem_box(told, language);
      const std::string& text = box.text;
      texts.insert(text);
      // Only a box that names the runtime's address opens it.
      EXPECT_EQ(box.download.empty(), c.problem != app::StartProblem::NoRuntime);
      EXPECT_FALSE(box.close.empty());
      switch (c.problem) {
        case app::StartProblem::FolderNotWritable:
        case app::StartProblem::ProfileInUse:
        case app::StartProblem::DiskFull:
          EXPECT_NE(text.find("\n\nC:\\Users\\Игрок\\AppData\\Local\\kovra\\webview\n\n"),
                    std::string::npos)
              << text;
          break;
        case app::StartProblem::DiskFullOrKeptRuntimes:
          EXPECT_NE(text.find("\n\nC:\\Users\\Игрок\\AppData\\Local\\kovra\\webview\n\n"),
                    std::string::npos)
              << text;
          // WebView2's own cause of the answer, beside the disk.
          EXPECT_NE(text.find("WebView2"), std::string::npos) << text;
          break;
        case app::StartProblem::Other:
          EXPECT_NE(text.find(fmt::format("0x{:08X}", static_cast<std::uint32_t>(c.result))),
                    std::string::npos)
              << text;
          break;
        default:
          EXPECT_TRUE(text.ends_with("\nhttps://go.microsoft.com/fwlink/p/?LinkId=2124703"))
              << text;
      }
    }
    EXPECT_EQ(texts.size(), 6u);
  }
  // Each problem has its own words, as the window starts and after it had been open.
  std::set<std::string> english;
  for (const bool was_open : {false, true})
    for (const auto problem : {app::StartProblem::NoRuntime, app::StartProblem::BrokenInstall,
                               app::StartProblem::FolderNotWritable,
                               app::StartProblem::ProfileInUse, app::StartProblem::DiskFull,
                               app::StartProblem::DiskFullOrKeptRuntimes, app::StartProblem::Other})
      english.insert(
          app::start_problem_box(
              {.problem = problem, .folder = folder, .error = "0x1", .window_was_open = was_open},
              Language::En)
              .text);
  for (const auto problem :
       {app::StartProblem::ProcessesKeptEnding, app::StartProblem::PageKeptHanging,
        app::StartProblem::ProcessesEndedOrPageHung})
    english.insert(
        app::start_problem_box({.problem = problem, .folder = folder, .error = "0x1"}, Language::En)
            .text);
  EXPECT_EQ(english.size(), 17u);
}

// How a box in `language` opens where the window cannot open, and where it had been open and
// could not be made again: the words before the error of the box that names one.
std::string opening_of(Language language, bool window_was_open) {
  const std::string text =
      app::start_problem_box(
          {.problem = app::StartProblem::Other, .error = "0x1", .window_was_open = window_was_open},
          language)
          .text;
  return text.substr(0, text.find(" ("));
}

// The words, in each language, of a process that ended and of a page that stopped answering.
struct FailureWords {
  Language language;
  std::string_view ended;
  std::string_view hung;
};
constexpr FailureWords kFailureWords[] = {
    {Language::Ru, "завершал", "отвечать"},     {Language::En, "ended", "responding"},
    {Language::Uk, "завершува", "відповідати"}, {Language::Pl, "kończył", "odpowiadać"},
    {Language::Cs, "ukonč", "odpovídat"},       {Language::De, "beendet", "reagiert"},
};

// The window was open, and its page failed again and again: the box says how, whatever the last
// failure's code, and never that the window cannot open. A page that only stopped answering is
// not told as processes that ended, nor processes that ended as a page that hung.
TEST(StartFailure, APageThatKeptFailingIsToldByWhatFailedNotAsAWindowThatCannotOpen) {
  const struct {
    app::RunningFailures running;
    app::StartProblem problem;
  } cases[] = {
      {{.process_ended = true, .page_hung = false}, app::StartProblem::ProcessesKeptEnding},
      {{.process_ended = false, .page_hung = true}, app::StartProblem::PageKeptHanging},
      {{.process_ended = true, .page_hung = true}, app::StartProblem::ProcessesEndedOrPageHung},
  };
  std::set<std::string> texts;
  for (const auto& c : cases) {
    for (const HRESULT result : {HRESULT_FROM_WIN32(ERROR_PROCESS_ABORTED), E_ACCESSDENIED,
                                 HRESULT_FROM_WIN32(ERROR_DISK_FULL)}) {
      SCOPED_TRACE(fmt::format("{} {} 0x{:08X}", c.running.process_ended, c.running.page_hung,
                               static_cast<std::uint32_t>(result)));
      const auto told = app::web_view_start_failure({.result = result,
                                                     .stage = app::WebHostStage::Running,
                                                     .folder = "C:\\profile",
                                                     .words = "the web view failed again and again",
                                                     .window_was_open = true,
                                                     .running = c.running});
      EXPECT_EQ(told.problem, c.problem);
      EXPECT_TRUE(told.window_was_open);
      for (const auto& [language, ended, hung] : kFailureWords) {
        SCOPED_TRACE(static_cast<int>(language));
        const auto box = app::start_problem_box(told, language);
        EXPECT_EQ(box.text.find(opening_of(language, false)), std::string::npos) << box.text;
        EXPECT_NE(box.text.find("KOVRA"), std::string::npos) << box.text;
        EXPECT_EQ(box.text.find(ended) != std::string::npos, c.running.process_ended) << box.text;
        EXPECT_EQ(box.text.find(hung) != std::string::npos, c.running.page_hung) << box.text;
        EXPECT_TRUE(box.download.empty());
        texts.insert(box.text);
      }
    }
  }
  EXPECT_EQ(texts.size(), 18u);
}

// The view failed while the window was open, and could not be made again: the box says that the
// window stopped and could not be made again, never that it cannot open, and keeps what the
// cause's own box says of it and what to do.
TEST(StartFailure, AViewThatCannotBeMadeAgainIsToldAsAWindowThatStoppedWithItsCause) {
  const std::filesystem::path folder = kProfileFolder;
  const auto& cases = kMakingFailures;
  for (const auto& c : cases) {
    for (const auto stage : {app::WebHostStage::Environment, app::WebHostStage::Controller,
                             app::WebHostStage::Settings}) {
      SCOPED_TRACE(fmt::format("0x{:08X} stage {}", static_cast<std::uint32_t>(c.result),
                               static_cast<int>(stage)));
      const app::WebHostFailure failure{
          .result = c.result, .stage = stage, .folder = folder, .words = ""};
      const auto at_start = app::web_view_start_failure(failure);
      auto again = failure;
      again.window_was_open = true;
      const auto told = app::web_view_start_failure(again);
      EXPECT_EQ(told.problem, c.problem);
      EXPECT_TRUE(told.window_was_open);
      EXPECT_FALSE(at_start.window_was_open);
      std::set<std::string> texts;
      for (const auto language : kLanguages) {
        SCOPED_TRACE(static_cast<int>(language));
        const auto box = app::start_problem_box(told, language);
        const auto start_box = app::start_problem_box(at_start, language);
        const std::string cannot_open = opening_of(language, false);
        const std::string stopped = opening_of(language, true);
        EXPECT_NE(cannot_open, stopped);
        EXPECT_EQ(box.text.find(cannot_open), std::string::npos) << box.text;
        EXPECT_TRUE(box.text.starts_with(stopped)) << box.text;
        EXPECT_EQ(box.download.empty(), c.problem != app::StartProblem::NoRuntime);
        EXPECT_EQ(box.close, start_box.close);
        if (c.problem == app::StartProblem::NoRuntime) {
          EXPECT_NE(box.text.find("WebView2 Runtime"), std::string::npos) << box.text;
          EXPECT_TRUE(box.text.ends_with("\nhttps://go.microsoft.com/fwlink/p/?LinkId=2124703"))
              << box.text;
          EXPECT_EQ(box.download, start_box.download);
        } else {
          // The cause's own words and what to do, after the other opening.
          ASSERT_TRUE(start_box.text.starts_with(cannot_open)) << start_box.text;
          EXPECT_EQ(box.text.substr(stopped.size()), start_box.text.substr(cannot_open.size()))
              << box.text;
        }
        texts.insert(box.text);
      }
      EXPECT_EQ(texts.size(), 6u);
    }
  }
}

// What this build's program lacks: the runtime, or (built without the SDK) its loader.
constexpr app::StartProblem kExpectedProblem =
    KOVRA_WEBVIEW2_BUILT ? app::StartProblem::NoRuntime : app::StartProblem::BrokenInstall;

TEST(StartFailure, WithoutTheRuntimeTheProgramLogsShowsTheBoxInThePlayersLanguageAndEndsWith101) {
  const TempDir dir;
  const RoamingFolderRedirect roaming(dir / "roaming");
  const auto data = dir / "roaming/com.halbrek.kovralauncher";
  const auto box_file = dir / "box.txt";
  for (const auto& [settings, language] :
       {std::pair<std::string, Language>{R"({"language":"de"})", Language::De},
        std::pair<std::string, Language>{R"({"language":"uk"})", Language::Uk}}) {
    SCOPED_TRACE(settings);
    write_file(data / "settings.json", settings);
    std::filesystem::remove(box_file);
    const auto end =
        run_program({KOVRA_PROGRAM}, {{"KOVRA_TEST_MESSAGE_BOX_FILE", box_file.string()}}, 120s);
    EXPECT_EQ(end.code, std::optional(101)) << end.output;
    EXPECT_NE(end.output.find("KOVRA: the window could not start: "), std::string::npos)
        << end.output;
    EXPECT_EQ(whole_file(box_file), app::message_box_file_text(app::start_problem_box(
                                        {.problem = kExpectedProblem}, language)));
  }
  const std::string log = whole_file(data / "logs/launcher.log");
  EXPECT_NE(log.find(KOVRA_WEBVIEW2_BUILT
                         ? "Z window: could not start: the Microsoft Edge WebView2 Runtime is not "
                           "installed ("
                         : "Z window: could not start: the WebView2 loader failed ("),
            std::string::npos)
      << log;
}

// A window's text, up to `most` characters.
std::wstring window_text(HWND window, std::size_t most) {
  std::wstring text(most + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The first window that `walk` (EnumWindows, or EnumChildWindows of one) meets that `matches`.
template <typename Walk>
HWND first_window(Walk walk, const std::function<bool(HWND)>& matches) {
  struct Search {
    const std::function<bool(HWND)>* matches;
    HWND found;
  } search{&matches, nullptr};
  walk(
      [](HWND window, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        if (!(*s->matches)(window))
          return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The box that a process shows: its dialog captioned "KOVRA".
HWND box_of(DWORD process) {
  return first_window([](WNDENUMPROC each, LPARAM param) { ::EnumWindows(each, param); },
                      [process](HWND window) {
                        DWORD owner = 0;
                        ::GetWindowThreadProcessId(window, &owner);
                        wchar_t name[16] = {};
                        ::GetClassNameW(window, name, 16);
                        return owner == process && std::wstring_view(name) == L"#32770" &&
                               window_text(window, 16) == L"KOVRA";
                      });
}

// A window inside the box that shows these words: a button, or the text.
HWND part_of(HWND box, const std::string& words) {
  const std::wstring wide = platform::to_utf16(words);
  return first_window(
      [box](WNDENUMPROC each, LPARAM param) { ::EnumChildWindows(box, each, param); },
      [&wide](HWND window) { return window_text(window, wide.size() + 1) == wide; });
}

// What the player's click on the button sends the box.
bool press(HWND box, const std::string& button) {
  HWND pressed = part_of(box, button);
  if (pressed == nullptr)
    return false;
  ::SendMessageW(::GetParent(pressed), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(pressed), BN_CLICKED),
                 reinterpret_cast<LPARAM>(pressed));
  return true;
}

// kovra.exe started with the box shown, in English, on a desktop of its own on the visible window
// station: there the box comes forward apart from the windows other tests show meanwhile, as Wine
// keeps a foreground for each desktop. A press of the box's download button writes the address to
// a file of the folder.
class ShownBox : public ::testing::Test {
 protected:
  ShownBox()
      : roaming_(dir_ / "roaming"),
        name_(L"kovra-box-" + std::to_wstring(::GetCurrentProcessId())),
        desktop_(::CreateDesktopW(name_.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr)) {
    write_file(dir_ / "roaming/com.halbrek.kovralauncher/settings.json", R"({"language":"en"})");
  }
  ShownBox(const ShownBox&) = delete;
  ShownBox& operator=(const ShownBox&) = delete;
  ~ShownBox() override {
    if (desktop_ != nullptr)
      ::CloseDesktop(desktop_);
  }

  // Runs `body` on a thread of the desktop, where the box is found and comes forward.
  void on_desktop(const std::function<void()>& body) const {
    ASSERT_NE(desktop_, nullptr);
    std::thread([&] {
      if (::SetThreadDesktop(desktop_) != FALSE)
        body();
      else
        ADD_FAILURE() << "the desktop cannot be taken";
    }).join();
  }

  // kovra.exe on the desktop.
  [[nodiscard]] std::unique_ptr<Program> start(const std::string& name) const {
    return std::make_unique<Program>(
        std::vector<std::string>{KOVRA_PROGRAM},
        EnvChanges{{"KOVRA_TEST_MESSAGE_BOX_FILE", std::nullopt},
                   {"KOVRA_TEST_OPENED_ADDRESS_FILE", opened().string()},
                   // The bound where nobody can answer has passed as soon as the box is up.
                   {"KOVRA_TEST_MESSAGE_BOX_LIMIT_MS", "0"}},
        dir_ / (name + ".out"), -1, std::nullopt, "WinSta0\\" + platform::to_utf8(name_));
  }

  [[nodiscard]] std::filesystem::path opened() const { return dir_ / "opened.txt"; }

  // The box of the started program once it is shown in front, as a new box comes; none when the
  // program ends first. On the desktop's thread.
  static HWND shown_box(Program& launcher) {
    HWND box = nullptr;
    EXPECT_TRUE(wait_until(
        [&] {
          box = box_of(static_cast<DWORD>(launcher.pid()));
          return (box != nullptr && ::GetForegroundWindow() == box) || launcher.wait(0ms);
        },
        120s));
    return launcher.wait(0ms) ? nullptr : box;
  }

  const TempDir dir_;
  const RoamingFolderRedirect roaming_;
  const std::wstring name_;
  HDESK desktop_;
  const app::MessageBoxText expected_ =
      app::start_problem_box({.problem = kExpectedProblem}, Language::En);
};

TEST_F(ShownBox, ItOpensTheDownloadPageAndStaysUntilThePlayerClosesItThenTheProgramEndsWith101) {
  on_desktop([&] {
    const auto launcher = start("launcher");
    HWND box = shown_box(*launcher);
    ASSERT_NE(box, nullptr) << "ended with " << launcher->wait(0ms).value_or(-1);
    EXPECT_NE(part_of(box, expected_.text), nullptr);
    ASSERT_TRUE(press(box, expected_.download));
    ASSERT_TRUE(
        wait_until([&] { return !whole_file(opened()).empty() || launcher->wait(0ms); }, 120s));
    EXPECT_EQ(whole_file(opened()), std::string(kDownloadPage) + "\n");
    // Past the bound, and a press later: the box is still open.
    EXPECT_EQ(launcher->wait(0ms), std::nullopt);
    ASSERT_TRUE(press(box, expected_.download));
    ASSERT_TRUE(wait_until(
        [&] {
          return whole_file(opened()).size() > kDownloadPage.size() + 1 || launcher->wait(0ms);
        },
        120s));
    EXPECT_EQ(whole_file(opened()), fmt::format("{0}\n{0}\n", kDownloadPage));
    ASSERT_TRUE(press(box, expected_.close));
    EXPECT_EQ(launcher->wait(120s), std::optional(101));
  });
}

// The second start hands over to the first, which answers from its wait on the box and brings the
// box in front of the window that had the focus (as Wine's server records the foreground).
TEST_F(ShownBox, ASecondStartEndsAtOnceAndBringsTheBoxToTheFront) {
  on_desktop([&] {
    const auto launcher = start("launcher");
    HWND box = shown_box(*launcher);
    ASSERT_NE(box, nullptr) << "ended with " << launcher->wait(0ms).value_or(-1);
    HWND in_front = ::CreateWindowExW(0, L"STATIC", L"in front", WS_POPUP | WS_VISIBLE, 0, 0, 100,
                                      100, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(in_front, nullptr);
    ::SetForegroundWindow(in_front);
    ASSERT_EQ(::GetForegroundWindow(), in_front);
    const auto second = start("second");
    EXPECT_EQ(second->wait(120s), std::optional(0)) << second->output();
    EXPECT_TRUE(wait_until([&] { return ::GetForegroundWindow() == box; }, 120s));
    ::DestroyWindow(in_front);
    EXPECT_EQ(launcher->wait(0ms), std::nullopt);
    ASSERT_TRUE(press(box, expected_.close));
    EXPECT_EQ(launcher->wait(120s), std::optional(101));
  });
}

// A window station of its own, not the visible one, with one desktop: nobody sees what is shown
// there, as in a service's session.
class HiddenStation {
 public:
  HiddenStation() {
    const std::wstring name = L"kovra-test-" + std::to_wstring(::GetCurrentProcessId());
    station_ = ::CreateWindowStationW(name.c_str(), 0, WINSTA_ALL_ACCESS, nullptr);
    if (station_ == nullptr)
      return;
    // A desktop is made in the process's window station.
    HWINSTA own = ::GetProcessWindowStation();
    ::SetProcessWindowStation(station_);
    desktop_ = ::CreateDesktopW(L"box", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    ::SetProcessWindowStation(own);
    if (desktop_ != nullptr)
      path_ = name + L"\\box";
  }
  HiddenStation(const HiddenStation&) = delete;
  HiddenStation& operator=(const HiddenStation&) = delete;
  ~HiddenStation() {
    if (desktop_ != nullptr)
      ::CloseDesktop(desktop_);
    if (station_ != nullptr)
      ::CloseWindowStation(station_);
  }

  [[nodiscard]] HWINSTA station() const { return station_; }
  // "<station>\<desktop>", as a started program takes it; empty when either could not be made.
  [[nodiscard]] const std::wstring& path() const { return path_; }

 private:
  HWINSTA station_ = nullptr;
  HDESK desktop_ = nullptr;
  std::wstring path_;
};

TEST(StartFailure, SomeoneCanAnswerOnTheVisibleWindowStationOnly) {
  EXPECT_TRUE(app::someone_can_answer());
  const HiddenStation hidden;
  ASSERT_FALSE(hidden.path().empty());
  HWINSTA own = ::GetProcessWindowStation();
  ASSERT_TRUE(::SetProcessWindowStation(hidden.station()));
  const bool there = app::someone_can_answer();
  ::SetProcessWindowStation(own);
  EXPECT_FALSE(there);
}

// There the box never closes; the program gives up on it after its bound and ends by itself.
TEST(StartFailure, WhereNobodyCanAnswerTheBoxTheProgramStillEndsWith101) {
  const TempDir dir;
  const RoamingFolderRedirect roaming(dir / "roaming");
  const HiddenStation hidden;
  ASSERT_FALSE(hidden.path().empty());
  Program launcher(
      {KOVRA_PROGRAM},
      {{"KOVRA_TEST_MESSAGE_BOX_FILE", std::nullopt}, {"KOVRA_TEST_MESSAGE_BOX_LIMIT_MS", "0"}},
      dir / "launcher.out", -1, std::nullopt, platform::to_utf8(hidden.path()));
  EXPECT_EQ(launcher.wait(120s), std::optional(101)) << launcher.output();
  EXPECT_TRUE(std::filesystem::exists(dir / "roaming/com.halbrek.kovralauncher/logs/launcher.log"));
}

// The launcher's start with a runtime whose view cannot be made: nothing exits silently. Each
// failure ends with 101 after the line on standard error and in the log, and the box that says
// what to do in the player's language.
TEST(StartFailure, AWindowWhoseViewCannotBeMadeEndsWith101AfterTheBoxInThePlayersLanguage) {
  const TempDir dir;
  const RoamingFolderRedirect roaming(dir / "roaming");
  const auto data = dir / "roaming/com.halbrek.kovralauncher";
  const auto box_file = dir / "box.txt";
  const ScopedWideEnv hook(app::kMessageBoxFileVariable, box_file.wstring());
  const auto profile = app::web_view_profile_folder();
  ASSERT_TRUE(profile.has_value());
  const struct {
    HRESULT result;
    const char* settings;
    Language language;
  } cases[] = {
      {E_ACCESSDENIED, R"({"language":"de"})", Language::De},
      {HRESULT_FROM_WIN32(ERROR_INVALID_STATE), R"({"language":"ru"})", Language::Ru},
      {HRESULT_FROM_WIN32(ERROR_DISK_FULL), R"({"language":"pl"})", Language::Pl},
      {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), R"({"language":"cs"})", Language::Cs},
      {E_FAIL, R"({"language":"uk"})", Language::Uk},
      {CO_E_NOTINITIALIZED, R"({"language":"en"})", Language::En},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    write_file(data / "settings.json", c.settings);
    std::filesystem::remove(box_file);
    const app::WebHostFailure failure{
        .result = c.result,
        .stage = app::WebHostStage::Controller,
        .folder = {},
        .words = fmt::format("made to fail {:08x}", static_cast<std::uint32_t>(c.result))};
    const app::InstalledWebView web_view{
        .runtime = [] { return std::expected<std::string, app::Webview2RuntimeFailure>("120.0"); },
        .factory = failing_web_host_factory(failure)};
    // On a thread of its own, as the single-instance guard belongs to the thread that took it and
    // is given up when that thread ends: the programs the other tests start take it then.
    int code = 0;
    std::thread([&] { code = app::run_window_launcher(web_view); }).join();
    EXPECT_EQ(code, 101);
    app::WebHostFailure told = failure;
    told.folder = *profile;
    EXPECT_EQ(whole_file(box_file), app::message_box_file_text(app::start_problem_box(
                                        app::web_view_start_failure(told), c.language)));
    EXPECT_NE(whole_file(data / "logs/launcher.log")
                  .find(fmt::format("Z window: could not start: the web view could not be made: "
                                    "made to fail {:08x}\n",
                                    static_cast<std::uint32_t>(c.result))),
              std::string::npos);
  }
}

}  // namespace
}  // namespace kovra::test
