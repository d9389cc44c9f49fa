#include <windows.h>

#include "app/update/after_update.h"
#include "app/update/launcher_updater.h"
#include "app/win32/single_instance.h"
#include "platform/base/win32/handle.h"
#include "platform/base/win32/utf16.h"
#include "platform/storage/files.h"
#include "tests/support/piped_program.h"
#include "tests/support/programs.h"
#include "tests/support/scoped_env_win32.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kovra::app {
namespace {

using namespace std::chrono_literals;
using platform::Handle;

// The exit code of a start that handed over (tests/programs/instance_child_win32.cpp).
constexpr int kHandedOverCode = 10;
constexpr int kNoAnswerCode = 11;

// One line of a child's report: "<process id> <event>".
struct Reported {
  ProcessId process = 0;
  std::string event;
};

std::vector<Reported> reported(const std::string& text) {
  std::vector<Reported> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Standard output is in text mode: its lines end in CR LF.
    if (line.ends_with('\r'))
      line.pop_back();
    const auto space = line.find(' ');
    if (space == std::string::npos)
      continue;
    lines.push_back(
        {static_cast<ProcessId>(std::stoul(line.substr(0, space))), line.substr(space + 1)});
  }
  return lines;
}

std::vector<std::string> events(const std::string& text) {
  std::vector<std::string> out;
  for (auto& line : reported(text))
    out.push_back(std::move(line.event));
  return out;
}

std::size_t count_of(const std::string& text, std::string_view event) {
  const auto all = events(text);
  return static_cast<std::size_t>(std::count(all.begin(), all.end(), event));
}

// The first process that reported `event`.
std::optional<ProcessId> reporter_of(const std::string& text, std::string_view event) {
  for (const auto& line : reported(text)) {
    if (line.event == event)
      return line.process;
  }
  return std::nullopt;
}

bool reported_by(const std::string& text, ProcessId process, std::string_view event) {
  const auto lines = reported(text);
  return std::any_of(lines.begin(), lines.end(), [&](const Reported& line) {
    return line.process == process && line.event == event;
  });
}

// A receiver on a thread of its own with its message loop, as the window thread has one.
class ReceiverThread {
 public:
  explicit ReceiverThread(const InstanceNames& names) {
    std::future<HWND> made = made_.get_future();
    thread_ = std::thread([this, names] {
      MSG message;
      // The thread's message queue, before anyone may post to it.
      ::PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
      auto receiver = InstanceReceiver::create(names, [this] { ++taken; });
      thread_id_ = ::GetCurrentThreadId();
      made_.set_value(receiver ? (*receiver)->window() : nullptr);
      while (::GetMessageW(&message, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&message);
    });
    window_ = made.get();
  }
  ReceiverThread(const ReceiverThread&) = delete;
  ReceiverThread& operator=(const ReceiverThread&) = delete;
  ~ReceiverThread() {
    ::PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
    thread_.join();
  }

  [[nodiscard]] HWND window() const { return window_; }
  std::atomic<int> taken{0};

 private:
  std::promise<HWND> made_;
  std::thread thread_;
  DWORD thread_id_ = 0;
  HWND window_ = nullptr;
};

class SingleInstanceTest : public ::testing::Test {
 public:
  SingleInstanceTest() : app_id_(unique_app_id()), app_env_(L"KOVRA_INSTANCE_APP_ID", wide_id()) {}

  [[nodiscard]] InstanceNames names() const {
    return instance_names(app_id_, process_user_sid().value());
  }

  // The child started as a launcher is, its report going to a file of the given name.
  std::unique_ptr<test::Program> start(const std::string& name, const test::EnvChanges& env = {},
                                       const std::string& program = KOVRA_INSTANCE_CHILD) {
    return std::make_unique<test::Program>(std::vector<std::string>{program}, env,
                                           outputs / (name + ".out"));
  }

  static bool reports(const test::Program& program, std::string_view event) {
    return count_of(program.output(), event) > 0;
  }

  test::TempDir outputs;

 private:
  static std::string unique_app_id() {
    std::random_device random;
    return fmt::format("com.halbrek.kovralauncher.test.{:08x}{:08x}", random(), random());
  }
  [[nodiscard]] std::wstring wide_id() const { return platform::to_utf16(app_id_); }

  std::string app_id_;
  test::ScopedWideEnv app_env_;
};

TEST(SingleInstanceNames, TheGuardIsNamedInTheSessionForTheUserAndTheApplication) {
  const auto names = instance_names("com.halbrek.kovralauncher", L"S-1-5-21-1-2-3-1001");
  EXPECT_EQ(names.mutex, L"Local\\com.halbrek.kovralauncher.instance.S-1-5-21-1-2-3-1001");
  EXPECT_EQ(names.receiver, L"com.halbrek.kovralauncher.receiver.S-1-5-21-1-2-3-1001");
  const auto sid = process_user_sid();
  ASSERT_TRUE(sid.has_value()) << sid.error();
  EXPECT_TRUE(sid->starts_with(L"S-1-")) << platform::to_utf8(*sid);
}

TEST_F(SingleInstanceTest, TheReceiverTakesAHandOverAndNothingElse) {
  ReceiverThread receiver(names());
  ASSERT_NE(receiver.window(), nullptr);
  char payload[] = "C:\\Users\\someone";
  struct Row {
    std::string name;
    ULONG_PTR tag;
    DWORD size;
    LRESULT answer;
  };
  const std::vector<Row> rows = {
      {"a hand-over", kHandOverTag, 0, kHandOverTaken},
      {"another tag", kHandOverTag + 1, 0, 0},
      {"no tag", 0, 0, 0},
      {"a payload", kHandOverTag, sizeof payload, 0},
  };
  int taken = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    COPYDATASTRUCT message{
        .dwData = row.tag, .cbData = row.size, .lpData = row.size != 0 ? payload : nullptr};
    EXPECT_EQ(::SendMessageW(receiver.window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&message)),
              row.answer);
    taken += row.answer == kHandOverTaken ? 1 : 0;
    EXPECT_EQ(receiver.taken.load(), taken);
  }
}

TEST_F(SingleInstanceTest, ASecondStartHandsOverToTheFirstAndEnds) {
  auto first = start("first");
  ASSERT_TRUE(test::wait_until([&] { return reports(*first, "first"); }, 120s)) << first->output();
  auto second = start("second");
  EXPECT_EQ(second->wait(120s), kHandedOverCode);
  EXPECT_EQ(events(second->output()), (std::vector<std::string>{"started", "handed-over"}));
  // The receiver reports before it answers, and the second start ends only after its answer.
  EXPECT_EQ(count_of(first->output(), "second-instance"), 1U) << first->output();
  EXPECT_EQ(first->wait(0ms), std::nullopt) << "the first one runs on";
}

TEST_F(SingleInstanceTest, EightStartsAtOnceMakeOneFirstAndSevenHandOvers) {
  std::vector<std::unique_ptr<test::Program>> starts;
  for (int i = 0; i < 8; ++i)
    starts.push_back(start(fmt::format("start{}", i)));
  const auto settled = [&] {
    return std::all_of(starts.begin(), starts.end(), [](const auto& program) {
      return reports(*program, "first") || program->wait(0ms).has_value();
    });
  };
  ASSERT_TRUE(test::wait_until(settled, 240s));
  std::vector<std::size_t> firsts;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    if (reports(*starts[i], "first")) {
      firsts.push_back(i);
      continue;
    }
    EXPECT_EQ(starts[i]->wait(0ms), kHandedOverCode) << starts[i]->output();
  }
  ASSERT_EQ(firsts.size(), 1U);
  EXPECT_EQ(count_of(starts[firsts[0]]->output(), "second-instance"), 7U)
      << "no hand-over is lost: " << starts[firsts[0]]->output();
}

TEST_F(SingleInstanceTest, AKilledFirstStartLeavesNothingThatBlocksTheNext) {
  // With another handle open the killed one's mutex stays, abandoned; without, it goes with it.
  for (const bool another_handle : {false, true}) {
    SCOPED_TRACE(another_handle ? "the mutex kept by another handle" : "the mutex gone");
    auto first = start("killed");
    ASSERT_TRUE(test::wait_until([&] { return reports(*first, "first"); }, 120s));
    Handle other;
    if (another_handle) {
      other = Handle(::OpenMutexW(SYNCHRONIZE, FALSE, names().mutex.c_str()));
      ASSERT_TRUE(other);
    }
    first.reset();  // TerminateProcess
    auto next = start("next");
    ASSERT_TRUE(test::wait_until([&] { return reports(*next, "first"); }, 120s)) << next->output();
  }
}

TEST_F(SingleInstanceTest, AStartWaitsForAHolderWithoutAReceiverWithinItsBound) {
  const auto guard_names = names();
  // A holder that is still starting: the guard, no receiver yet.
  Handle held(::CreateMutexW(nullptr, TRUE, guard_names.mutex.c_str()));
  ASSERT_TRUE(held);

  auto bounded = start("bounded", {{"KOVRA_INSTANCE_LIMIT_MS", "300"}});
  EXPECT_EQ(bounded->wait(120s), kNoAnswerCode);
  EXPECT_EQ(events(bounded->output()), (std::vector<std::string>{"started", "no-answer"}));

  auto waiting = start("waiting");
  ASSERT_TRUE(test::wait_until([&] { return reports(*waiting, "started"); }, 120s));
  ReceiverThread receiver(guard_names);
  EXPECT_EQ(waiting->wait(120s), kHandedOverCode) << waiting->output();
  EXPECT_EQ(receiver.taken.load(), 1);
  ::ReleaseMutex(held.get());
}

TEST_F(SingleInstanceTest, TheWaitForTheOldVersionEndsWhenItsProcessEnds) {
  auto old = start("old");
  ASSERT_TRUE(test::wait_until([&] { return reports(*old, "first"); }, 120s));
  const auto id = static_cast<ProcessId>(old->pid());
  EXPECT_EQ(wait_for_process_end(id, 50ms), false) << "it still runs";
  auto waiting = std::async(std::launch::async, [id] { return wait_for_process_end(id, 120s); });
  old.reset();
  ASSERT_EQ(waiting.wait_for(120s), std::future_status::ready);
  EXPECT_EQ(waiting.get(), true);
}

// The whole update as the launcher makes it: the old version installs a copy of itself over its
// own program and starts it, and stays a while before it ends, still holding the guard.
TEST_F(SingleInstanceTest, AnUpdatesNewVersionWaitsForTheOldOneTakesOverAndRemovesItsFile) {
  test::TempDir installed;
  const auto program = installed / "kovra.exe";
  std::filesystem::copy_file(KOVRA_INSTANCE_CHILD, program);
  const std::string stale = ".kovra.exe.old-00000000deadbeef";  // an earlier update's
  installed.write(stale, "older");
  const std::vector<std::string> others = {".kovra.exe.new-0123456789abcdef",
                                           ".kovra.exe.old-0123456789ABCDEF", "notes.txt"};
  for (const auto& name : others)
    installed.write(name, "not the program's");
  const auto report_file = outputs / "report.txt";
  test::ScopedWideEnv reporting(L"KOVRA_INSTANCE_REPORT", report_file.wstring());
  const auto report = [&] { return outputs.read("report.txt"); };

  test::PipedProgram old({platform::path_text(program)});
  ASSERT_TRUE(test::wait_until([&] { return reporter_of(report(), "first").has_value(); }, 120s));
  const ProcessId old_id = *reporter_of(report(), "first");
  old.send("update");
  ASSERT_TRUE(test::wait_until([&] { return reporter_of(report(), "replaced").has_value(); }, 120s))
      << report();

  const std::string waiting = "waiting " + std::to_string(old_id);
  ASSERT_TRUE(test::wait_until([&] { return reporter_of(report(), waiting).has_value(); }, 120s))
      << report();
  const ProcessId new_id = *reporter_of(report(), waiting);
  std::vector<std::string> kept;
  for (const auto& name : installed.list()) {
    if (is_left_aside_name(name, "kovra.exe") && name != stale)
      kept.push_back(name);
  }
  EXPECT_EQ(kept.size(), 1U) << "the old program under its kept name, while it runs";

  old.send("exit");
  EXPECT_EQ(old.wait_end(), 0);
  ASSERT_TRUE(test::wait_until([&] { return reported_by(report(), new_id, "first"); }, 120s))
      << report();
  for (const auto& line : reported(report()))
    EXPECT_FALSE(line.event.starts_with("log ")) << "nothing failed: " << line.event;
  EXPECT_EQ(count_of(report(), "second-instance"), 0U) << "nobody handed over: " << report();
  auto expected = others;
  expected.push_back("kovra.exe");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(installed.list(), expected) << "both old programs' files are gone, nothing else";

  // The new version is the launcher that a next start hands over to.
  auto next = start("next", {}, platform::path_text(program));
  EXPECT_EQ(next->wait(120s), kHandedOverCode);
  EXPECT_TRUE(reported_by(report(), new_id, "second-instance")) << report();
  const Handle started(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, new_id));
  ASSERT_TRUE(started);
  ::TerminateProcess(started.get(), 1);
  ::WaitForSingleObject(started.get(), 120000);
}

TEST(RemoveLeftAsideOnWindows, AFileInUseStaysAndIsReported) {
  test::TempDir dir;
  dir.write(".kovra.exe.old-0123456789abcdef", "in use");
  dir.write(".kovra.exe.old-fedcba9876543210", "free");
  const Handle held(::CreateFileW((dir / ".kovra.exe.old-0123456789abcdef").c_str(), GENERIC_READ,
                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
  ASSERT_TRUE(held);
  const auto failures = remove_left_aside(dir / "kovra.exe");
  ASSERT_EQ(failures.size(), 1U);
  EXPECT_TRUE(failures[0].starts_with(
      "the old version's file .kovra.exe.old-0123456789abcdef could not be removed: "))
      << failures[0];
  EXPECT_EQ(dir.list(), std::vector<std::string>{".kovra.exe.old-0123456789abcdef"});
}

TEST(ReplaceProgramOnWindows, AProgramFileHeldOpenRefusesTheReplaceAndStaysAsItWas) {
  test::TempDir dir;
  dir.write("kovra.exe", "old program");
  // Another process has the program open without letting it be deleted or renamed.
  test::PipedProgram holder({KOVRA_INSTANCE_CHILD, "hold", platform::path_text(dir / "kovra.exe")});
  const auto held = holder.line(120s);
  ASSERT_TRUE(held.has_value() && held->ends_with(" held"));
  int starts = 0;
  const test::TempDir downloads;
  const auto package = test::write_held_file(downloads / "package", "new program");
  const auto result =
      replace_program(dir / "kovra.exe", package,
                      [&](const std::filesystem::path&) -> std::expected<void, std::string> {
                        ++starts;
                        return {};
                      });
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().starts_with("the program could not be kept: ")) << result.error();
  EXPECT_TRUE(result.error().ends_with("(os error 32)")) << result.error();
  EXPECT_EQ(starts, 0);
  EXPECT_EQ(dir.list(), std::vector<std::string>{"kovra.exe"}) << "no new file is left behind";
  EXPECT_EQ(dir.read("kovra.exe"), "old program");
  holder.send("exit");
  EXPECT_EQ(holder.wait_end(), 0);
}

TEST(ReplaceProgramOnWindows, AFailedStartPutsTheOldProgramBackOrSaysWhyNot) {
  const std::string start_failure = "the new version could not be started: Bad EXE format";
  for (const bool kept_held : {false, true}) {
    SCOPED_TRACE(kept_held ? "the kept file held" : "nothing held");
    test::TempDir dir;
    dir.write("kovra.exe", "old program");
    Handle held;
    const auto failing = [&](const std::filesystem::path&) -> std::expected<void, std::string> {
      for (const auto& name : dir.list()) {
        if (kept_held && is_left_aside_name(name, "kovra.exe"))
          held = Handle(::CreateFileW((dir / name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
      }
      return std::unexpected(start_failure);
    };
    const test::TempDir downloads;
    const auto package = test::write_held_file(downloads / "package", "new program");
    const auto result = replace_program(dir / "kovra.exe", package, failing);
    ASSERT_FALSE(result.has_value());
    if (!kept_held) {
      EXPECT_EQ(result.error(), start_failure);
      EXPECT_EQ(dir.list(), std::vector<std::string>{"kovra.exe"});
      EXPECT_EQ(dir.read("kovra.exe"), "old program");
      continue;
    }
    ASSERT_TRUE(held);
    EXPECT_TRUE(
        result.error().starts_with(start_failure + "; the old version could not be put back: "))
        << result.error();
    EXPECT_TRUE(result.error().ends_with("(os error 32)")) << result.error();
    EXPECT_EQ(dir.read("kovra.exe"), "new program") << "the program's place is never empty";
    const auto names = dir.list();
    ASSERT_EQ(names.size(), 2U);
    EXPECT_EQ(dir.read(names[0]), "old program") << names[0];
    held.close();
  }
}

}  // namespace
}  // namespace kovra::app
