#pragma once

// A web view in place of WebView2 for the window's tests: it records what the window asks of it
// (its options, the scripts, the addresses, the texts posted to the page, its bounds) and lets the
// test act as the page and the browser: post messages, make requests, navigate, open windows and
// ask for permissions, through the events the window gave it.

#include "app/win32/web_host.h"

#include <windows.h>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kovra::test {

struct FakeWebHostState {
  // How many views the window asked for.
  int made = 0;
  std::optional<app::WebHostOptions> options;
  app::WebHostEvents events;
  // The view is handed over later, when the test calls make_view (else at once).
  app::WebHostReady ready;

  std::vector<std::string> scripts;
  std::vector<std::string> navigations;
  std::vector<std::string> posted;
  // What the first navigate() happened after: the scripts added by then.
  std::size_t scripts_before_first_navigation = 0;
  std::string source = "about:blank";
  std::optional<RECT> bounds;
  bool visible = true;
  int focused = 0;
  int reloads = 0;
  int parent_moves = 0;
  bool closed = false;
};

class FakeWebHost final : public app::WebHost {
 public:
  explicit FakeWebHost(std::shared_ptr<FakeWebHostState> state) : state_(std::move(state)) {}

  // As WebView2 does, a navigation the window allows shows the address.
  void navigate(const std::string& uri) override {
    if (state_->navigations.empty())
      state_->scripts_before_first_navigation = state_->scripts.size();
    state_->navigations.push_back(uri);
    if (state_->events.navigation && state_->events.navigation(uri))
      state_->source = uri;
  }
  void reload() override { ++state_->reloads; }
  void add_document_script(const std::string& script) override {
    state_->scripts.push_back(script);
  }
  void post_text(const std::string& text) override { state_->posted.push_back(text); }
  [[nodiscard]] std::string source() const override { return state_->source; }
  void set_bounds(const RECT& bounds) override { state_->bounds = bounds; }
  void set_visible(bool visible) override { state_->visible = visible; }
  void focus() override { ++state_->focused; }
  void parent_moved() override { ++state_->parent_moves; }
  void close() override { state_->closed = true; }

 private:
  std::shared_ptr<FakeWebHostState> state_;
};

enum class ViewReady { AtOnce, Later };

inline app::WebHostFactory fake_web_host_factory(const std::shared_ptr<FakeWebHostState>& state,
                                                 ViewReady when = ViewReady::AtOnce) {
  return [state, when](app::WebHostOptions options, app::WebHostEvents events,
                       app::WebHostReady ready) {
    ++state->made;
    state->options = std::move(options);
    state->events = std::move(events);
    if (when == ViewReady::AtOnce)
      ready(std::make_unique<FakeWebHost>(state));
    else
      state->ready = std::move(ready);
  };
}

// A web view that cannot be made: the window hears `failure`, with the profile folder it gave,
// within the factory's own call.
inline app::WebHostFactory failing_web_host_factory(app::WebHostFailure failure) {
  return [failure](app::WebHostOptions options, app::WebHostEvents, app::WebHostReady ready) {
    app::WebHostFailure told = failure;
    told.folder = options.user_data_folder;
    ready(std::unexpected(std::move(told)));
  };
}

// Hands the view over to a window whose factory was told to wait, or its failure.
inline void make_view(const std::shared_ptr<FakeWebHostState>& state,
                      std::optional<app::WebHostFailure> failure = std::nullopt) {
  auto ready = std::exchange(state->ready, nullptr);
  if (failure)
    ready(std::unexpected(*failure));
  else
    ready(std::make_unique<FakeWebHost>(state));
}

// A request's one answer, and the thread that gave it.
struct RecordedResponse {
  std::optional<app::WebResponse> response;
  int answers = 0;
  DWORD thread = 0;
};

class RecordingResponder final : public app::WebResponder {
 public:
  explicit RecordingResponder(std::shared_ptr<RecordedResponse> record)
      : record_(std::move(record)) {}
  void respond(app::WebResponse response) override {
    ++record_->answers;
    record_->thread = ::GetCurrentThreadId();
    record_->response = std::move(response);
  }

 private:
  std::shared_ptr<RecordedResponse> record_;
};

// Dispatches the thread's window messages until `condition` holds, at most `limit`; whether it
// held.
inline bool pump_until(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    if (condition())
      return true;
    if (std::chrono::steady_clock::now() >= end)
      return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

// Dispatches every message that is waiting now.
inline void pump() {
  MSG message{};
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

}  // namespace kovra::test
