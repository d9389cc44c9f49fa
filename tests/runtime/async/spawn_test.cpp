#include "runtime/async/spawn.h"

#include "tests/support/manual_runtime.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace kovra::runtime::async {
namespace {

using test::ManualRuntime;

asio::awaitable<void> note_run(bool* ran) {
  *ran = true;
  co_return;
}

// Spawns from inside the context, where co_spawn would start the task at once.
asio::awaitable<bool> spawn_and_look(bool* ran) {
  spawn(co_await asio::this_coro::executor, note_run(ran), "note", {});
  co_return *ran;
}

TEST(Spawn, TaskStartsLaterNeverInsideTheCaller) {
  ManualRuntime rt;
  bool ran = false;
  auto r = rt.start(spawn_and_look(&ran));
  rt.drain();
  ASSERT_TRUE(r->done());
  EXPECT_FALSE(*r->value);  // had not run when spawn returned
  EXPECT_TRUE(ran);
}

enum class Ending { Normally, ByAnException, ByAnythingElse };

asio::awaitable<void> end(Ending ending) {
  if (ending == Ending::ByAnException) {
    throw std::runtime_error("bug");
  }
  if (ending == Ending::ByAnythingElse) {
    throw 7;
  }
  co_return;
}

struct FaultCase {
  const char* name;
  Ending ending;
  std::vector<std::string> lines;
  int after_fault_runs;
};

const FaultCase kFaultCases[] = {
    {"normal_end_writes_nothing", Ending::Normally, {}, 0},
    {"exception_is_logged_with_its_text",
     Ending::ByAnException,
     {"link watch: ended by a fault: bug"},
     1},
    {"anything_else_is_logged_too", Ending::ByAnythingElse, {"link watch: ended by a fault"}, 1},
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

class SpawnFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(SpawnFaults, WhatEscapesTheTaskIsLoggedUnderItsName) {
  const FaultCase& c = GetParam();
  ManualRuntime rt;
  std::vector<std::string> lines;
  int after_fault_runs = 0;
  spawn(
      rt.io.get_executor(), end(c.ending), "link watch",
      [&lines](std::string_view line) { lines.emplace_back(line); },
      [&after_fault_runs] { ++after_fault_runs; });
  rt.drain();
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(after_fault_runs, c.after_fault_runs);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpawnFaults, testing::ValuesIn(kFaultCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Spawn, AFaultWithoutALogGoesToStandardError) {
  ManualRuntime rt;
  testing::internal::CaptureStderr();
  spawn(rt.io.get_executor(), end(Ending::ByAnException), "cover", {});
  rt.drain();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "cover: ended by a fault: bug\n");
}

}  // namespace
}  // namespace kovra::runtime::async
