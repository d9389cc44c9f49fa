#include "app/win32/webview2/once_responder.h"

#include <utility>

namespace kovra::app {

OnceResponder::OnceResponder(Post post, Answer answer)
    : post_(std::move(post)), answer_(std::move(answer)) {}

OnceResponder::~OnceResponder() {
  respond(WebResponse{});
}

void OnceResponder::respond(WebResponse response) {
  if (answered_.exchange(true))
    return;
  // Only the first caller gets here, so it alone moves the answer out.
  post_([answer = std::move(answer_), response = std::move(response)]() mutable {
    auto run = std::move(answer);
    run(std::move(response));
  });
}

}  // namespace kovra::app
