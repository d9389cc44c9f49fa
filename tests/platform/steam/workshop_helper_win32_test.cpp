// The download helper on Windows, end to end: the parent's side starts the helper program with
// pipes through the system's own program starts, and the helper loads a stand-in
// "steam_api64.dll" from a Steam folder through the system's own library loader.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <mutex>
#include <string>

#include "platform/steam/workshop_helper.h"
#include "tests/support/stand_in_programs.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

using core::HelperMessage;
using core::ModsJobProblem;
namespace fs = std::filesystem;

// Every byte that the parent's reader took from the child.
struct ReadBytes {
  std::mutex mutex;
  std::string bytes;
};

class RecordedOutput final : public ChildOutput {
 public:
  RecordedOutput(std::unique_ptr<ChildOutput> output, std::shared_ptr<ReadBytes> read)
      : output_(std::move(output)), read_(std::move(read)) {}
  std::optional<std::size_t> read(std::span<char> buffer) override {
    auto got = output_->read(buffer);
    if (got) {
      std::lock_guard lock(read_->mutex);
      read_->bytes.append(buffer.data(), *got);
    }
    return got;
  }

 private:
  std::unique_ptr<ChildOutput> output_;
  std::shared_ptr<ReadBytes> read_;
};

// The helper program as the running program, its output recorded on the way to the parent's
// reader.
class RecordingHelperPrograms final : public test::StandInPrograms {
 public:
  explicit RecordingHelperPrograms(std::shared_ptr<ReadBytes> read)
      : StandInPrograms(fs::absolute(KOVRA_STEAM_HELPER_CHILD)), read_(std::move(read)) {}
  std::expected<PipedChild, PlatformError> start_piped(
      const Command& c, std::span<const EnvironmentEntry> env) const override {
    auto child = StandInPrograms::start_piped(c, env);
    if (child && child->output)
      child->output = std::make_unique<RecordedOutput>(std::move(child->output), read_);
    return child;
  }

 private:
  std::shared_ptr<ReadBytes> read_;
};

struct HelperRun {
  std::string output;                      // the child's standard output, whole
  std::vector<HelperMessage> messages;     // the parent's poll once the output ended
  std::optional<unsigned long> exit_code;  // none when it could not be read
};

std::string lines(std::initializer_list<std::string_view> texts) {
  std::string out;
  for (const std::string_view text : texts) {
    out +=
        "\x1e"
        "dzl ";
    out += text;
    out += '\n';
  }
  return out;
}

class WorkshopHelperWin32Test : public ::testing::Test {
 protected:
  WorkshopHelperWin32Test() {
    auto services = std::make_shared<OsServices>(*system_os_services());
    services->programs = std::make_shared<RecordingHelperPrograms>(read);
    os = std::move(services);
  }

  void install(const char* built) const {
    fs::copy_file(fs::absolute(built), steam / "steam_api64.dll");
  }

  // The exit code of the helper whose id it wrote down; the parent's handle keeps it answering.
  std::optional<unsigned long> exit_code() const {
    const unsigned long pid = std::stoul(steam.read("helper_pid.txt"));
    const HANDLE process =
        ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr)
      return std::nullopt;
    DWORD code = 0;
    // A guard against a helper that never ends, far beyond its own limits.
    const bool ended = ::WaitForSingleObject(process, 120000) == WAIT_OBJECT_0 &&
                       ::GetExitCodeProcess(process, &code) != FALSE;
    ::CloseHandle(process);
    return ended ? std::optional<unsigned long>(code) : std::nullopt;
  }

  // Starts the helper for the ids and lets it run to its end; `stop_at_once` closes its input
  // first.
  HelperRun run(const std::vector<std::string>& ids, bool stop_at_once = false) {
    // The stop waits for the output to end between its questions instead of ending the child
    // after two seconds, which a busy machine may take just to start it.
    auto self = std::make_shared<WorkshopHelper*>(nullptr);
    StopPause pause = [self](std::chrono::milliseconds) { (*self)->wait_for_output_end(); };
    auto helper = start_workshop_helper(*os, steam.path(), ids, pause);
    EXPECT_TRUE(helper) << (helper ? "" : helper.error().describe());
    if (!helper)
      return {};
    *self = helper->get();
    if (stop_at_once)
      (*helper)->stop();
    (*helper)->wait_for_output_end();
    HelperRun out;
    out.messages = (*helper)->poll().messages;
    out.exit_code = exit_code();
    std::lock_guard lock(read->mutex);
    out.output = read->bytes;
    return out;
  }

  test::TempDir steam;
  std::shared_ptr<ReadBytes> read = std::make_shared<ReadBytes>();
  std::shared_ptr<const OsServices> os;
};

TEST_F(WorkshopHelperWin32Test, LibraryThatCannotServeEndsWithItsReasonBeforeReady) {
  struct Case {
    const char* what;
    const char* library;    // the built library to put in the Steam folder, or none
    std::string_view file;  // else this text as "steam_api64.dll", when not empty
    std::string_view script;
    std::string_view line;
    ModsJobProblem reason;
    std::string_view calls;
  };
  const Case cases[] = {
      {"no library", nullptr, "", "", "fail unsupported", ModsJobProblem::Unsupported{}, ""},
      {"lacks an export", KOVRA_FAKE_STEAM_API_WITHOUT_LOGGED_ON, "", "", "fail unsupported",
       ModsJobProblem::Unsupported{}, ""},
      {"not a library", nullptr, "MZ but nothing more", "", "fail helper",
       ModsJobProblem::HelperFailed{}, ""},
      {"Steam not running", KOVRA_FAKE_STEAM_API, "", "init-flat 1\n", "fail steam",
       ModsJobProblem::SteamUnavailable{}, "InitFlat SteamAppId=221100\n"},
      {"no Workshop interface", KOVRA_FAKE_STEAM_API, "", "no-ugc\n", "fail steam",
       ModsJobProblem::SteamUnavailable{},
       "InitFlat SteamAppId=221100\nManualDispatch_Init\nSteamUGC\nSteamUser\nShutdown\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(steam.path());
    fs::create_directories(steam.path());
    {
      std::lock_guard lock(read->mutex);
      read->bytes.clear();
    }
    if (c.library != nullptr)
      install(c.library);
    if (!c.file.empty())
      steam.write("steam_api64.dll", c.file);
    steam.write("fake_steam.txt", c.script);
    const HelperRun result = run({"42"});
    EXPECT_EQ(result.output, lines({c.line}));
    EXPECT_EQ(result.messages, std::vector<HelperMessage>{HelperMessage::Fail{c.reason}});
    EXPECT_EQ(result.exit_code, 3u);
    EXPECT_EQ(steam.read("fake_steam_calls.txt"), c.calls);
  }
}

TEST_F(WorkshopHelperWin32Test, SubscribesDownloadsAndEndsDoneWithEachItemsAnswers) {
  install(KOVRA_FAKE_STEAM_API);
  // 42 is subscribed, waits, downloads and is installed; 43 is refused at once; 44's
  // subscription fails when it completes.
  steam.write("fake_steam.txt",
              "state 42 0 33 17 17 5\n"
              "progress 42 0/100 60/100 100/100\n"
              "refuse 43\n"
              "frame 2 subscribed 42 1\n"
              "frame 2 subscribed 44 10\n"
              "frame 3 foreign-call 42\n"
              "frame 5 downloaded 42 1\n");
  const HelperRun result = run({"42", "0043", "x", "44"});
  EXPECT_EQ(result.output, lines({"ready", "item 42 0 0 0", "error 43 2", "item 44 0 0 0",
                                  "error 44 10", "item 42 33 0 100", "item 42 17 60 100",
                                  "item 42 17 100 100", "item 42 5 0 0", "done"}));
  // Each item once with its latest state, then the other messages, under the caller's ids.
  const std::vector<HelperMessage> expected = {HelperMessage::Item{"42", 0, 0, 5},
                                               HelperMessage::Item{"44", 0, 0, 0},
                                               HelperMessage::Ready{},
                                               HelperMessage::Error{"0043", 2},
                                               HelperMessage::Error{"44", 10},
                                               HelperMessage::Done{}};
  EXPECT_EQ(result.messages, expected);
  EXPECT_EQ(result.exit_code, 0u);
  EXPECT_EQ(steam.read("fake_steam_calls.txt"),
            "InitFlat SteamAppId=221100\nManualDispatch_Init\nSteamUGC\nSteamUser\n"
            "SubscribeItem 42\nSubscribeItem 43\nSubscribeItem 44\n"
            "FreeLastCallback\nFreeLastCallback\nDownloadItem 42 high\n"
            "FreeLastCallback\nFreeLastCallback\nShutdown\n");
}

TEST_F(WorkshopHelperWin32Test, SignedOutForTenPassesEndsWithSignedOut) {
  install(KOVRA_FAKE_STEAM_API);
  steam.write("fake_steam.txt", "logged-on 0\nstate 7 5\n");
  const HelperRun result = run({"7"});
  EXPECT_EQ(result.output, lines({"ready", "item 7 5 0 0", "fail signed-out"}));
  EXPECT_EQ(result.exit_code, 2u);
  EXPECT_EQ(steam.read("fake_steam_calls.txt"),
            "InitFlat SteamAppId=221100\nManualDispatch_Init\nSteamUGC\nSteamUser\n"
            "DownloadItem 7 high\nShutdown\n");
}

TEST_F(WorkshopHelperWin32Test, ClosedInputStopsTheHelperWhichShutsSteamDown) {
  install(KOVRA_FAKE_STEAM_API);
  steam.write("fake_steam.txt", "state 9 17\n");
  const HelperRun result = run({"9"}, true);
  // The helper may or may not see its input closed before its first pass.
  EXPECT_TRUE(result.output == lines({"ready"}) ||
              result.output == lines({"ready", "item 9 17 0 0"}))
      << result.output;
  EXPECT_EQ(result.exit_code, 1u);
  const std::string calls = steam.read("fake_steam_calls.txt");
  EXPECT_TRUE(calls.ends_with("Shutdown\n")) << calls;
  EXPECT_EQ(calls.find("Shutdown"), calls.rfind("Shutdown")) << calls;
}

}  // namespace
}  // namespace kovra::platform
