#include "runtime/async/spawn.h"

#include "tests/support/manual_runtime.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace kovra::runtime::async {
namespace {

using test::ManualRuntime;

asio::awaitable<void> note_run(bool* ran) {
  *ran = true;
  co_return;
}

// Spawns from inside the context, where co_spawn would start the task at once.
asio::awaitable<bool> spawn_and_look(bool* ran) {
  spawn(co_await asio::this_coro::executor, note_run(ran), nullptr);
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

asio::awaitable<void> fail() {
  throw std::runtime_error("bug");
  co_return;
}

TEST(Spawn, WhatEscapesTheTaskGoesToTheHandler) {
  ManualRuntime rt;
  std::string seen;
  spawn(rt.io.get_executor(), fail(), [&seen](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      seen = ex.what();
    }
  });
  rt.drain();
  EXPECT_EQ(seen, "bug");
}

}  // namespace
}  // namespace kovra::runtime::async
