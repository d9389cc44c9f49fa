#include "app/win32/webview2/msvc_runtime.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <climits>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

namespace {

// What Microsoft's compiler makes of a function-local static: the guard compared with the
// thread's epoch, then the header, the initialisation and the footer.
int initialise_once(int& guard, int& value, const std::function<int()>& initialise) {
  if (guard > kovra_msvc_thread_epoch()) {
    _Init_thread_header(&guard);
    if (guard == -1) {
      value = initialise();
      _Init_thread_footer(&guard);
    }
  }
  return value;
}

TEST(MsvcRuntimeTest, EveryThreadStartsAtTheFirstEpoch) {
  // Read through the image's thread-local section: a wrong place would read another value.
  int epoch = 0;
  std::thread([&epoch] { epoch = kovra_msvc_thread_epoch(); }).join();
  EXPECT_EQ(epoch, INT_MIN);
}

TEST(MsvcRuntimeTest, AStaticIsInitialisedOnceWhileOtherThreadsWait) {
  int guard = 0;
  int value = 0;
  std::atomic<int> initialisations = 0;
  std::latch started(8);
  std::vector<int> seen(8, 0);
  std::vector<int> epochs(8, 0);
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      threads.emplace_back([&, i] {
        started.arrive_and_wait();
        seen[i] = initialise_once(guard, value, [&] {
          ++initialisations;
          return 42;
        });
        epochs[i] = kovra_msvc_thread_epoch();
      });
    }
  }
  EXPECT_EQ(initialisations.load(), 1);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i], 42);
    // Each thread has caught up with the static, so its next look skips the header.
    EXPECT_GE(epochs[i], guard);
  }
  EXPECT_GT(guard, INT_MIN);
}

TEST(MsvcRuntimeTest, AStaticDoneOnOneThreadIsDoneOnTheNext) {
  int guard = 0;
  int value = 0;
  int initialisations = 0;
  const auto initialise = [&] { return ++initialisations; };
  std::thread([&] { initialise_once(guard, value, initialise); }).join();
  int seen = 0;
  std::thread([&] { seen = initialise_once(guard, value, initialise); }).join();
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(initialisations, 1);
}

int called_with = 0;
extern "C" void kovra_test_dispatch_target() {
  called_with = 1;
}

// The loader calls through the pointer with the target in RAX.
TEST(MsvcRuntimeTest, TheGuardedCallDispatchJumpsToTheTarget) {
  ASSERT_NE(__guard_dispatch_icall_fptr, nullptr);
  void (*const target)() = kovra_test_dispatch_target;
  asm volatile(
      "subq $32, %%rsp\n\t"
      "movq %1, %%rax\n\t"
      "callq *%0\n\t"
      "addq $32, %%rsp"
      :
      : "r"(__guard_dispatch_icall_fptr), "r"(target)
      : "rax", "rcx", "rdx", "r8", "r9", "r10", "r11", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4",
        "xmm5", "memory", "cc");
  EXPECT_EQ(called_with, 1);
}

TEST(MsvcRuntimeTest, TheCookieCheckReturnsOnTheRightCookie) {
  __security_check_cookie(__security_cookie);
  SUCCEED();
}

}  // namespace
