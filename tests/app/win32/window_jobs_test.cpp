// Jobs from many threads reach the window's thread in the order each thread posted them, riding
// on one window message per batch.

#include "app/win32/window_jobs.h"
#include "tests/app/win32/fake_web_host.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kovra::test {
namespace {

using app::WindowJobs;

// A message-only window whose procedure runs the batches.
class JobWindow {
 public:
  // Creating the window does not attach it to the jobs. Each test calls attach itself, which lets
  // one of them post a job before any window exists.
  explicit JobWindow(WindowJobs& jobs) : jobs_(jobs) {
    // The static initialiser registers the class once per process, because registering the same
    // name a second time would fail and several tests build this window.
    static const ATOM registered = [] {
      WNDCLASSEXW c{};
      c.cbSize = sizeof c;
      c.lpfnWndProc = [](HWND window, UINT message, WPARAM w, LPARAM l) -> LRESULT {
        // The user data is null until the constructor stores `this`, so messages sent during
        // CreateWindowExW fall through to DefWindowProcW.
        auto* self = reinterpret_cast<JobWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && message == WindowJobs::kMessage) {
          ++self->batches;
          self->jobs_.run();
          return 0;
        }
        return ::DefWindowProcW(window, message, w, l);
      };
      c.hInstance = ::GetModuleHandleW(nullptr);
      c.lpszClassName = L"KovraJobWindowTest";
      return ::RegisterClassExW(&c);
    }();
    EXPECT_NE(registered, 0);
    window = ::CreateWindowExW(0, L"KovraJobWindowTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               ::GetModuleHandleW(nullptr), nullptr);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  JobWindow(const JobWindow&) = delete;
  JobWindow& operator=(const JobWindow&) = delete;
  ~JobWindow() { ::DestroyWindow(window); }

  HWND window = nullptr;
  int batches = 0;

 private:
  // Held by reference, so the jobs must outlive the window; the tests declare them first.
  WindowJobs& jobs_;
};

// How many batch messages wait in the window's queue; they are taken out.
int waiting_batches(HWND window) {
  int count = 0;
  MSG message{};
  // The messages are removed without being dispatched, so the window procedure never sees them and
  // the jobs stay queued. A caller must then call run() itself.
  while (::PeekMessageW(&message, window, WindowJobs::kMessage, WindowJobs::kMessage, PM_REMOVE))
    ++count;
  return count;
}

TEST(WindowJobs, JobsOfManyThreadsRunInEachThreadsOrderOnTheWindowsThread) {
  WindowJobs jobs;
  JobWindow window(jobs);
  jobs.attach(window.window);
  constexpr int kThreads = 8;
  constexpr int kJobs = 500;
  const DWORD window_thread = ::GetCurrentThreadId();
  // One list per posting thread, sized before any thread starts. Jobs append on the window's
  // thread, where the lists are also read, so they need no lock; only `off_thread` is atomic, in
  // case a job runs elsewhere.
  std::vector<std::vector<int>> seen(kThreads);
  std::atomic<int> off_thread{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([&, t] {
      for (int i = 0; i < kJobs; ++i)
        jobs.post([&, t, i] {
          if (::GetCurrentThreadId() != window_thread)
            ++off_thread;
          seen[static_cast<std::size_t>(t)].push_back(i);
        });
    });
  // The window's thread runs batches while the others post.
  ASSERT_TRUE(pump_until([&] {
    std::size_t total = 0;
    for (const auto& s : seen)
      total += s.size();
    // 8 threads with 500 jobs each make 4000 entries.
    return total == static_cast<std::size_t>(kThreads * kJobs);
  }));
  for (auto& poster : posters)
    poster.join();
  EXPECT_EQ(off_thread.load(), 0);
  for (const auto& s : seen) {
    // The size is asserted first so that the indexing below stays in range.
    ASSERT_EQ(s.size(), static_cast<std::size_t>(kJobs));
    for (int i = 0; i < kJobs; ++i)
      EXPECT_EQ(s[static_cast<std::size_t>(i)], i);
  }
}

TEST(WindowJobs, ABatchOfJobsIsOneMessageInTheQueue) {
  WindowJobs jobs;
  JobWindow window(jobs);
  jobs.attach(window.window);
  int ran = 0;
  for (int i = 0; i < 10000; ++i)
    jobs.post([&] { ++ran; });
  EXPECT_EQ(waiting_batches(window.window), 1);
  // Stands in for the window procedure, since the count above took the message out of the queue.
  jobs.run();
  EXPECT_EQ(ran, 10000);
  // Once the batch is taken, the next job sends the next message.
  jobs.post([&] { ++ran; });
  EXPECT_EQ(waiting_batches(window.window), 1);
  jobs.run();
  EXPECT_EQ(ran, 10001);
}

TEST(WindowJobs, AJobPostedByAJobRunsInTheNextBatch) {
  WindowJobs jobs;
  JobWindow window(jobs);
  jobs.attach(window.window);
  std::vector<std::string> order;
  jobs.post([&] {
    order.push_back("first");
    jobs.post([&] { order.push_back("posted by first"); });
  });
  jobs.post([&] { order.push_back("second"); });
  ASSERT_TRUE(pump_until([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "posted by first"}));
  // "first" and "second" are both queued before any pumping and share batch one; the nested job
  // needs batch two.
  EXPECT_EQ(window.batches, 2);
}

TEST(WindowJobs, JobsPostedBeforeTheWindowWaitForItAndJobsAfterTheCloseAreDropped) {
  WindowJobs jobs;
  int ran = 0;
  jobs.post([&] { ++ran; });
  JobWindow window(jobs);
  jobs.attach(window.window);
  ASSERT_TRUE(pump_until([&] { return ran == 1; }));

  // What a dropped job holds is let go of at once.
  auto held = std::make_shared<int>(0);
  jobs.post([&, held] { ++ran; });
  jobs.close();
  jobs.post([&, held] { ++ran; });
  // Each lambda captured its own copy of `held`. A count of 1 means only the local pointer is
  // left, so both the job queued before the close and the one posted after it were destroyed.
  EXPECT_EQ(held.use_count(), 1);
  pump();
  // Pumping covers a message already in the queue and the direct call covers leftover jobs; `ran`
  // keeps the 1 from before the close.
  jobs.run();
  EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace kovra::test
