#pragma once

// Jobs carried from any thread to the window's thread, in the order they were posted. The queue
// holds at most one message in the window's message queue at a time: every job posted before the
// window has run the batch rides on that one message, so a burst of work (a snapshot per
// coordinator change, every cover answer) never fills the system's queue, and the jobs still run
// while a modal loop (a menu, a move) dispatches the window's messages.

#include <windows.h>

#include <functional>
#include <mutex>
#include <vector>

namespace kovra::app {

class WindowJobs {
 public:
  // The message the window receives for a batch; its procedure calls run().
  static constexpr UINT kMessage = WM_APP + 1;

  WindowJobs() = default;
  WindowJobs(const WindowJobs&) = delete;
  WindowJobs& operator=(const WindowJobs&) = delete;

  // The window whose procedure runs the batches; jobs posted before it was set wait for it.
  void attach(HWND window);
  // Queues `job`; callable from any thread. After close() it is dropped unrun.
  void post(std::function<void()> job);
  // Runs the jobs queued so far, in order; on the window's thread. A job posted meanwhile runs in
  // the next batch.
  void run();
  // Drops every queued job and every later one; on the window's thread, as the window goes.
  void close();

 private:
  std::mutex mutex_;
  HWND window_ = nullptr;
  std::vector<std::function<void()>> queued_;
  bool signalled_ = false;
  bool closed_ = false;
};

}  // namespace kovra::app
