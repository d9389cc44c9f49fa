// kovra.exe on a computer without the WebView2 Runtime (as every Wine here is): a log line, one
// message box in the player's language that says where to get the runtime, and the exit code 101,
// also where nobody can answer the box. The box's text is read through the tests' file hook; the
// box itself is shown under Wine's null graphics driver, where nobody can close it.

#include "app/win32/start_failure.h"
#include "tests/support/programs.h"
#include "tests/support/roaming_folder_win32.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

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
      const auto box = app::start_problem_box(problem, language);
      EXPECT_EQ(box.caption, "KOVRA");
      EXPECT_NE(box.text.find("WebView2 Runtime"), std::string::npos) << box.text;
      EXPECT_TRUE(box.text.ends_with("\nhttps://go.microsoft.com/fwlink/p/?LinkId=2124703"))
          << box.text;
      texts.insert(box.text);
    }
    EXPECT_EQ(texts.size(), 6u);
  }
  // The two problems have their own words.
  EXPECT_NE(app::start_problem_box(app::StartProblem::NoRuntime, Language::En).text,
            app::start_problem_box(app::StartProblem::BrokenInstall, Language::En).text);
}

std::string whole_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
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
    const auto box = app::start_problem_box(kExpectedProblem, language);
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

}  // namespace
}  // namespace kovra::test
