#include "app/update/after_update.h"

#include "tests/support/child_process.h"
#include "tests/support/programs.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace kovra::app {
namespace {

using namespace std::chrono_literals;

// The old version: a process that runs until the test ends it.
class OldVersion {
 public:
  OldVersion() : program_({"/bin/sleep", "600"}, {}, output_ / "old.out") {
    EXPECT_TRUE(program_.wait_for_start(60s));
  }
  [[nodiscard]] ProcessId id() const { return static_cast<ProcessId>(program_.pid()); }
  // Killed and not collected: the process has ended, though its parent has not yet seen it.
  void end() const { ::kill(program_.pid(), SIGKILL); }

 private:
  test::TempDir output_;
  test::Program program_;
};

TEST(AfterUpdateOnLinux, TheWaitEndsWhenTheOldProcessEndsAndNotBefore) {
  OldVersion old;
  EXPECT_EQ(wait_for_process_end(old.id(), 50ms), false) << "it still runs";

  auto waiting =
      std::async(std::launch::async, [&] { return wait_for_process_end(old.id(), 120s); });
  old.end();
  ASSERT_EQ(waiting.wait_for(120s), std::future_status::ready);
  EXPECT_EQ(waiting.get(), true);

  EXPECT_EQ(wait_for_process_end(static_cast<ProcessId>(test::dead_process_id()), 120s), true)
      << "an id that names no process has ended";
}

TEST(AfterUpdateOnLinux, TheOldFileGoesOnlyOnceTheOldVersionHasEnded) {
  test::TempDir dir;
  dir.write("kovra", "new");
  dir.write(".kovra.old-0123456789abcdef", "old");
  dir.write(".kovra.new-0123456789abcdef", "someone else's");
  OldVersion old;
  const std::string id = std::to_string(old.id());
  const std::vector<std::string_view> args = {"kovra", "--after-update", id};
  std::vector<std::string> logged;
  const auto log = [&](std::string_view line) { logged.emplace_back(line); };

  settle_after_update(args, dir / "kovra", log, 50ms);
  EXPECT_EQ(logged, std::vector<std::string>{"launcher update: the old version (process " + id +
                                             ") is still running; its file stays beside the "
                                             "program"});
  EXPECT_EQ(dir.list(), (std::vector<std::string>{".kovra.new-0123456789abcdef",
                                                  ".kovra.old-0123456789abcdef", "kovra"}));

  logged.clear();
  auto settling =
      std::async(std::launch::async, [&] { settle_after_update(args, dir / "kovra", log, 120s); });
  old.end();
  ASSERT_EQ(settling.wait_for(120s), std::future_status::ready);
  EXPECT_EQ(logged, std::vector<std::string>{});
  EXPECT_EQ(dir.list(), (std::vector<std::string>{".kovra.new-0123456789abcdef", "kovra"}));
}

// Here names keep their case: ".KOVRA.old-…" is the kept file of another program "KOVRA".
TEST(AfterUpdateOnLinux, ANameInOtherLettersIsAnotherProgramsFile) {
  test::TempDir dir;
  dir.write("kovra", "new");
  dir.write(".KOVRA.old-0123456789abcdef", "another program's");
  EXPECT_EQ(remove_left_aside(dir / "kovra"), std::vector<std::string>{});
  EXPECT_EQ(dir.list(), (std::vector<std::string>{".KOVRA.old-0123456789abcdef", "kovra"}));
}

}  // namespace
}  // namespace kovra::app
