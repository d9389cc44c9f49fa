#include "app/win32/webview2/once_responder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kovra::app {
namespace {

// The window thread's job queue, filled from any thread and run by the test's own.
class Jobs {
 public:
  OnceResponder::Post post() {
    return [this](std::function<void()> job) {
      const std::scoped_lock lock(mutex_);
      jobs_.push_back(std::move(job));
    };
  }
  [[nodiscard]] std::size_t size() {
    const std::scoped_lock lock(mutex_);
    return jobs_.size();
  }
  void run() {
    std::vector<std::function<void()>> taken;
    {
      const std::scoped_lock lock(mutex_);
      taken.swap(jobs_);
    }
    for (auto& job : taken)
      job();
  }

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> jobs_;
};

struct Answered {
  std::vector<WebResponse> responses;
  std::vector<DWORD> threads;
};

OnceResponder::Answer record(Answered& answered) {
  return [&answered](WebResponse response) {
    answered.responses.push_back(std::move(response));
    answered.threads.push_back(::GetCurrentThreadId());
  };
}

WebResponse ok(std::string body) {
  return WebResponse{.status = 200,
                     .reason = "OK",
                     .headers = {{"Content-Type", "image/png"}},
                     .body = std::move(body)};
}

TEST(OnceResponderTest, TheFirstAnswerIsTheOnlyOne) {
  Jobs jobs;
  Answered answered;
  {
    auto responder = std::make_shared<OnceResponder>(jobs.post(), record(answered));
    responder->respond(ok("first"));
    responder->respond(ok("second"));
    responder->respond(WebResponse{});
  }
  ASSERT_EQ(jobs.size(), 1U);
  EXPECT_TRUE(answered.responses.empty());  // only in the job, on the window's thread
  jobs.run();
  ASSERT_EQ(answered.responses.size(), 1U);
  EXPECT_EQ(answered.responses[0].status, 200);
  EXPECT_EQ(answered.responses[0].body, "first");
}

TEST(OnceResponderTest, DroppedUnansweredItAnswers404) {
  Jobs jobs;
  Answered answered;
  std::make_shared<OnceResponder>(jobs.post(), record(answered)).reset();
  jobs.run();
  ASSERT_EQ(answered.responses.size(), 1U);
  EXPECT_EQ(answered.responses[0].status, 404);
  EXPECT_EQ(answered.responses[0].reason, "Not Found");
  EXPECT_TRUE(answered.responses[0].headers.empty());
  EXPECT_TRUE(answered.responses[0].body.empty());
}

TEST(OnceResponderTest, AnAnswerFromAnotherThreadRunsOnTheJobsThread) {
  Jobs jobs;
  Answered answered;
  auto responder = std::make_shared<OnceResponder>(jobs.post(), record(answered));
  std::thread([responder = std::move(responder)] { responder->respond(ok("cover")); }).join();
  ASSERT_EQ(jobs.size(), 1U);
  jobs.run();
  ASSERT_EQ(answered.threads.size(), 1U);
  EXPECT_EQ(answered.threads[0], ::GetCurrentThreadId());
  EXPECT_EQ(answered.responses[0].body, "cover");
}

TEST(OnceResponderTest, ThreadsRacingToAnswerGiveOneAnswer) {
  Jobs jobs;
  Answered answered;
  auto responder = std::make_shared<OnceResponder>(jobs.post(), record(answered));
  std::vector<std::jthread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([responder, i] { responder->respond(ok(std::to_string(i))); });
  responder.reset();
  threads.clear();
  EXPECT_EQ(jobs.size(), 1U);
  jobs.run();
  EXPECT_EQ(answered.responses.size(), 1U);
}

// The answer holds WebView2's objects, which only the window's thread may release.
TEST(OnceResponderTest, WhatTheAnswerHoldsIsReleasedInTheJob) {
  Jobs jobs;
  auto held = std::make_shared<int>(1);
  const std::weak_ptr<int> watch = held;
  std::thread([&jobs, held = std::move(held)]() mutable {
    auto responder =
        std::make_shared<OnceResponder>(jobs.post(), [held = std::move(held)](WebResponse) {});
    responder->respond(ok("x"));
  }).join();
  EXPECT_FALSE(watch.expired());
  jobs.run();
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace kovra::app
