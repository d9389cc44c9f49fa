/*
 * Stands in for the real window in tests of code that drives one. Jobs may be posted from any
 * thread and wait in a locked queue until the test calls run_posted, while other requests are
 * stored at once in public members that the test reads. Requests noted in the calls list keep
 * their order relative to each other.
 */
#pragma once

// A main window that records what it is asked and runs posted jobs when the test says so, as the
// window's thread would.

#include "app/shell/main_window.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kovra::test {

class FakeMainWindow : public app::MainWindow {
 public:
  void post(std::function<void()> job) override {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  // Runs the jobs posted so far, in order; the number run.
  int run_posted() {
    int n = 0;
    for (;;) {
      std::function<void()> job;
      {
        // The lock covers only taking the job out, so a running job can post another without
        // deadlock; that one runs in the same call and is counted too.
        std::lock_guard lock(mutex_);
        if (jobs_.empty())
          return n;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
      ++n;
    }
  }

  void set_hooks(std::unique_ptr<app::LauncherHooks> h) override { hooks = std::move(h); }
  void on_refusal(std::function<void(const std::string&)> report) override {
    refused = std::move(report);
  }
  void load_page() override { calls.push_back("load_page"); }
  std::expected<void, std::string> build_tray(app::TrayActions actions) override {
    // Kept even when tray_error makes the build fail, so a test can still reach the actions.
    tray = std::move(actions);
    if (!tray_error.empty())
      return std::unexpected(tray_error);
    return {};
  }
  void set_tray_language(core::Language language) override { tray_languages.push_back(language); }
  bool tray_shown() const override { return shown; }
  void restore_main_window() override { calls.push_back("restore"); }
  void hide_main_window() override { calls.push_back("hide"); }
  void minimise_main_window() override { calls.push_back("minimise"); }
  void emit(std::string_view event, const std::string& json) override {
    calls.push_back("emit " + std::string(event) + " " + json);
  }

  std::unique_ptr<app::LauncherHooks> hooks;
  std::function<void(const std::string&)> refused;
  app::TrayActions tray;
  std::string tray_error;
  bool shown = false;
  std::vector<core::Language> tray_languages;
  std::vector<std::string> calls;

 private:
  // Guards jobs_ alone; the recorded members have no lock.
  std::mutex mutex_;
  std::deque<std::function<void()>> jobs_;
};

}  // namespace kovra::test
