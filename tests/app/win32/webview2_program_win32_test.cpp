// kovra.exe with its real WebView2 host, against a WebView2 Runtime of the tests' own: WebView2's
// loader, linked into the program, finds the stand-in's client library through
// WEBVIEW2_BROWSER_EXECUTABLE_FOLDER (programs/webview2_runtime/). The stand-in acts as the page
// and the browser as each test's script says, and records what the program did with the view.

#include "tests/support/programs.h"
#include "tests/support/roaming_folder_win32.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#if KOVRA_WEBVIEW2_BUILT

namespace kovra::test::webview2_program {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kPage = "http://kovra.localhost/index.html";
constexpr std::string_view kCover = "http://cover.localhost/abc-0123456789abcdef";

std::string whole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// What one run of the program left: its end, the stand-in's record, and the box it would have
// shown.
struct ProgramRun {
  std::optional<int> code;
  std::string output;
  std::vector<std::string> record;
  std::optional<std::string> box;

  [[nodiscard]] bool has(std::string_view line) const {
    return std::find(record.begin(), record.end(), line) != record.end();
  }
  // The first line from `from` on that starts with `prefix`; record.size() when none does.
  [[nodiscard]] std::size_t find(std::string_view prefix, std::size_t from = 0) const {
    for (std::size_t i = from; i < record.size(); ++i)
      if (record[i].starts_with(prefix))
        return i;
    return record.size();
  }
  [[nodiscard]] std::size_t count(std::string_view prefix) const {
    return static_cast<std::size_t>(
        std::count_if(record.begin(), record.end(),
                      [&](const std::string& line) { return line.starts_with(prefix); }));
  }
  [[nodiscard]] std::string all() const {
    std::string text = output + "\n--- record:\n";
    for (const auto& line : record)
      text += line.substr(0, 300) + "\n";
    return text;
  }
};

class Webview2Program : public ::testing::Test {
 protected:
  // Runs kovra.exe to its end with `script` for the stand-in, started as `show` says.
  ProgramRun run(const std::string& script, std::optional<int> show = std::nullopt) {
    const auto script_file = dir_ / "script.txt";
    const auto record_file = dir_ / "record.txt";
    const auto box_file = dir_ / "box.txt";
    write_file(script_file, script);
    std::filesystem::remove(record_file);
    std::filesystem::remove(box_file);
    const auto runtime = std::filesystem::absolute(KOVRA_WEBVIEW2_STAND_IN_FOLDER);
    const auto end = run_program({KOVRA_PROGRAM},
                                 {{"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", runtime.string()},
                                  {"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", std::nullopt},
                                  {"KOVRA_TEST_WEBVIEW2_SCRIPT", script_file.string()},
                                  {"KOVRA_TEST_WEBVIEW2_RECORD", record_file.string()},
                                  {"KOVRA_TEST_MESSAGE_BOX_FILE", box_file.string()}},
                                 120s, show);
    ProgramRun made{.code = end.code, .output = end.output, .record = {}, .box = std::nullopt};
    std::istringstream lines(whole(record_file));
    for (std::string line; std::getline(lines, line);)
      made.record.push_back(line);
    if (std::filesystem::exists(box_file))
      made.box = whole(box_file);
    return made;
  }

  TempDir dir_;
  RoamingFolderRedirect roaming_{dir_ / "roaming"};
};

TEST_F(Webview2Program, ServesThePageWithItsPolicyAndAnswersACommandAsAWebMessage) {
  const ProgramRun r =
      run("wait-loaded\n"
          "message {\"cmd\":\"get_snapshot\",\"id\":7}\n"
          "wait-posted \"id\":7\n"
          "close\n");
  ASSERT_EQ(r.code, std::optional(0)) << r.all();
  EXPECT_FALSE(r.box) << *r.box;
  EXPECT_TRUE(r.has("filter http://kovra.localhost/*")) << r.all();
  EXPECT_TRUE(r.has("filter http://cover.localhost/*")) << r.all();
  EXPECT_TRUE(r.has("navigate " + std::string(kPage))) << r.all();
  EXPECT_TRUE(r.has("navigation " + std::string(kPage) + " allowed")) << r.all();
  // The page script is in place before the page loads.
  EXPECT_LT(r.find("script-added"), r.find("navigate ")) << r.all();
  const std::size_t served = r.find("response " + std::string(kPage) + " 200 OK");
  ASSERT_LT(served, r.record.size()) << r.all();
  EXPECT_NE(r.record[served].find("thread=window"), std::string::npos) << r.record[served];
  EXPECT_TRUE(r.has("header " + std::string(kPage) + " Content-Type: text/html")) << r.all();
  const std::size_t policy =
      r.find("header " + std::string(kPage) + " Content-Security-Policy: default-src 'self'");
  ASSERT_LT(policy, r.record.size()) << r.all();
  EXPECT_NE(r.record[policy].find("script-src 'self' 'sha256-"), std::string::npos)
      << r.record[policy];
  const std::size_t body = r.find("body " + std::string(kPage) + " ");
  ASSERT_LT(body, r.record.size()) << r.all();
  EXPECT_GT(std::stoul(r.record[body].substr(r.record[body].rfind(' ') + 1)), 1'000'000U);
  // The launcher's answer to the command, with the snapshot.
  const std::size_t answer = r.find("posted {\"id\":7,");
  ASSERT_LT(answer, r.record.size()) << r.all();
  EXPECT_NE(r.record[answer].find("\"ok\":true,\"value\":{"), std::string::npos)
      << r.record[answer];
  EXPECT_TRUE(r.has("controller-closed")) << r.all();
}

}  // namespace
}  // namespace kovra::test::webview2_program

#endif
