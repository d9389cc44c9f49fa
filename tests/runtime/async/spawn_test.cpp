#include "runtime/async/spawn.h"

#include "runtime/async/waits.h"
#include "tests/support/manual_runtime.h"

#include <gtest/gtest.h>
#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

#include <atomic>

#include <stdexcept>
#include <string>
#include <variant>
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

// What the members of a join saw.
struct Turns {
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  // A step ran outside the strand its task was spawned on: only luck kept the members apart.
  std::atomic<bool> off_the_strand{false};
};

// One member of a join: marks itself inside for a moment, many times, yielding to the executor's
// queue in between, and notes when another member was inside at the same time, and when a step of
// its own did not run on its task's strand.
asio::awaitable<std::monostate> stay_inside_alone(Turns* turns) {
  const auto ex = co_await asio::this_coro::executor;
  using Strand = asio::strand<asio::any_io_executor>;
  for (int i = 0; i < 300; ++i) {
    const auto* strand = ex.target<Strand>();
    if (strand == nullptr || !strand->running_in_this_thread()) {
      turns->off_the_strand.store(true);
    }
    if (turns->inside.fetch_add(1) != 0) {
      turns->overlapped.store(true);
    }
    for (volatile int k = 0; k < 2000; k = k + 1) {
    }
    turns->inside.fetch_sub(1);
    co_await asio::post(ex, asio::use_awaitable);
  }
  co_return std::monostate{};
}

asio::awaitable<void> join_members(Turns* turns) {
  (void)co_await join_all(stay_inside_alone(turns), stay_inside_alone(turns),
                          stay_inside_alone(turns));
}

// The coordinator's tasks run on a pool of threads; a task and its children must still take turns,
// since its races cancel the losers from the winner's side. Every step runs on the task's strand,
// which keeps them apart on any machine: whether two steps happen to overlap without it depends on
// how busy the processors are.
TEST(Spawn, ATaskAndItsChildrenTakeTurnsOnAPoolOfThreads) {
  Turns turns;
  std::vector<std::string> lines;
  {
    asio::thread_pool pool(4);
    spawn(pool.get_executor(), join_members(&turns), "members",
          [&lines](std::string_view line) { lines.emplace_back(line); });
    pool.join();
  }
  EXPECT_FALSE(turns.off_the_strand.load());
  EXPECT_FALSE(turns.overlapped.load());
  EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace kovra::runtime::async
