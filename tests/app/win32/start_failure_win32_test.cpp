// kovra.exe on a computer without the WebView2 Runtime (as every Wine here is): a log line, one
// message box in the player's language that says where to get the runtime, and the exit code 101,
// also where nobody can answer the box. The box's text is read through the tests' file hook; the
// box itself is shown under Wine's null graphics driver, where nobody can close it.

#include "app/win32/start_failure.h"
#include "app/win32/window_launcher.h"
#include "tests/app/win32/fake_web_host.h"
#include "tests/support/programs.h"
#include "tests/support/roaming_folder_win32.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace kovra::test {
namespace {

using namespace std::chrono_literals;
using core::Language;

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

TEST(StartFailure, EveryBoxNamesTheRuntimeAndEndsWithWhereToGetIt) {
  for (const auto problem : {app::StartProblem::NoRuntime, app::StartProblem::BrokenInstall}) {
    std::set<std::string> texts;
    for (const auto language :
         {Language::Ru, Language::En, Language::Uk, Language::Pl, Language::Cs, Language::De}) {
      const auto box =
          app::start_problem_box({.problem = problem, .folder = {}, .error = {}}, language);
      EXPECT_EQ(box.caption, "KOVRA");
      EXPECT_NE(box.text.find("WebView2 Runtime"), std::string::npos) << box.text;
      EXPECT_TRUE(box.text.ends_with("\nhttps://go.microsoft.com/fwlink/p/?LinkId=2124703"))
          << box.text;
      texts.insert(box.text);
    }
    EXPECT_EQ(texts.size(), 6u);
  }
  // The two problems have their own words.
  EXPECT_NE(
      app::start_problem_box({.problem = app::StartProblem::NoRuntime}, Language::En).text,
      app::start_problem_box({.problem = app::StartProblem::BrokenInstall}, Language::En).text);
}

// Each failure of the web view's making says what to do about it: the folder that cannot be
// written or is held by another program, the full disk, the runtime gone since the check; any
// other failure names its code.
TEST(StartFailure, AWebViewThatCannotBeMadeIsToldByWhatToDoAboutIt) {
  const std::filesystem::path folder = L"C:\\Users\\Игрок\\AppData\\Local\\kovra\\webview";
  const struct {
    HRESULT result;
    app::StartProblem problem;
  } cases[] = {
      {E_ACCESSDENIED, app::StartProblem::FolderNotWritable},
      {HRESULT_FROM_WIN32(ERROR_INVALID_STATE), app::StartProblem::ProfileInUse},
      {HRESULT_FROM_WIN32(ERROR_DISK_FULL), app::StartProblem::DiskFull},
      {HRESULT_FROM_WIN32(ERROR_HANDLE_DISK_FULL), app::StartProblem::DiskFull},
      {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), app::StartProblem::NoRuntime},
      {E_FAIL, app::StartProblem::Other},
      {CO_E_NOTINITIALIZED, app::StartProblem::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    const auto told = app::web_view_start_failure({.result = c.result,
                                                   .stage = app::WebHostStage::Environment,
                                                   .folder = folder,
                                                   .words = ""});
    EXPECT_EQ(told.problem, c.problem);
    std::set<std::string> texts;
    for (const auto language :
         {Language::Ru, Language::En, Language::Uk, Language::Pl, Language::Cs, Language::De}) {
      const std::string text = app::start_problem_box(told, language).text;
      texts.insert(text);
      switch (c.problem) {
        case app::StartProblem::FolderNotWritable:
        case app::StartProblem::ProfileInUse:
        case app::StartProblem::DiskFull:
          EXPECT_NE(text.find("\n\nC:\\Users\\Игрок\\AppData\\Local\\kovra\\webview\n\n"),
                    std::string::npos)
              << text;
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
  // Each problem has its own words.
  std::set<std::string> english;
  for (const auto problem : {app::StartProblem::NoRuntime, app::StartProblem::BrokenInstall,
                             app::StartProblem::FolderNotWritable, app::StartProblem::ProfileInUse,
                             app::StartProblem::DiskFull, app::StartProblem::Other})
    english.insert(
        app::start_problem_box({.problem = problem, .folder = folder, .error = "0x1"}, Language::En)
            .text);
  EXPECT_EQ(english.size(), 6u);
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
    const auto box = app::start_problem_box({.problem = kExpectedProblem}, language);
    EXPECT_EQ(whole_file(box_file), box.caption + "\n" + box.text);
  }
  const std::string log = whole_file(data / "logs/launcher.log");
  EXPECT_NE(log.find(KOVRA_WEBVIEW2_BUILT
                         ? "Z window: could not start: the Microsoft Edge WebView2 Runtime is not "
                           "installed ("
                         : "Z window: could not start: the WebView2 loader failed ("),
            std::string::npos)
      << log;
}

// The box stays on screen with nobody to close it; the program gives up on it after its own bound
// (kMessageBoxLimit) and ends by itself, long before the test would kill it.
TEST(StartFailure, WhereNobodyCanAnswerTheBoxTheProgramStillEndsWith101) {
  const TempDir dir;
  const RoamingFolderRedirect roaming(dir / "roaming");
  const auto end =
      run_program({KOVRA_PROGRAM}, {{"KOVRA_TEST_MESSAGE_BOX_FILE", std::nullopt}}, 180s);
  EXPECT_EQ(end.code, std::optional(101)) << end.output;
  EXPECT_TRUE(std::filesystem::exists(dir / "roaming/com.halbrek.kovralauncher/logs/launcher.log"));
}

// An environment variable of this process set while this lives.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
    ::SetEnvironmentVariableW(name, value.c_str());
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable() { ::SetEnvironmentVariableW(name_, nullptr); }

 private:
  const wchar_t* name_;
};

// The launcher's start with a runtime whose view cannot be made: nothing exits silently. Each
// failure ends with 101 after the line on standard error and in the log, and the box that says
// what to do in the player's language.
TEST(StartFailure, AWindowWhoseViewCannotBeMadeEndsWith101AfterTheBoxInThePlayersLanguage) {
  const TempDir dir;
  const RoamingFolderRedirect roaming(dir / "roaming");
  const auto data = dir / "roaming/com.halbrek.kovralauncher";
  const auto box_file = dir / "box.txt";
  const ScopedVariable hook(app::kMessageBoxFileVariable, box_file.wstring());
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
    const auto box = app::start_problem_box(app::web_view_start_failure(told), c.language);
    EXPECT_EQ(whole_file(box_file), box.caption + "\n" + box.text);
    EXPECT_NE(whole_file(data / "logs/launcher.log")
                  .find(fmt::format("Z window: could not start: the web view could not be made: "
                                    "made to fail {:08x}\n",
                                    static_cast<std::uint32_t>(c.result))),
              std::string::npos);
  }
}

}  // namespace
}  // namespace kovra::test
