#pragma once

// The responder of a request under a served host: its one answer is carried to the window's
// thread, where WebView2's objects live, whichever thread gives it.

#include "app/win32/web_host.h"

#include <atomic>
#include <functional>

namespace kovra::app {

class OnceResponder final : public WebResponder {
 public:
  using Post = std::function<void(std::function<void()>)>;
  using Answer = std::function<void(WebResponse)>;

  // `answer` runs once, in a job given to `post`, with the first response; it is also destroyed
  // in that job, so what it holds is released on the thread that runs the jobs.
  OnceResponder(Post post, Answer answer);
  OnceResponder(const OnceResponder&) = delete;
  OnceResponder& operator=(const OnceResponder&) = delete;
  // Unanswered, it answers 404.
  ~OnceResponder() override;

  void respond(WebResponse response) override;

 private:
  Post post_;
  Answer answer_;
  std::atomic<bool> answered_{false};
};

}  // namespace kovra::app
