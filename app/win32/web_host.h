#pragma once

// The web view inside the Windows window, as the shell sees it: a small interface of the launcher's
// own in front of WebView2, so that the shell is tested under Wine with a fake in its place. The
// WebView2 form (webview2_host.cpp) is the only file that includes the SDK's header. Every member
// and every callback runs on the window's thread, except a responder's `respond`.

#include <windows.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kovra::app {

// A request of the page for an address under one of the hosts the shell serves.
struct WebRequest {
  std::string uri;
  std::string method;
};

struct WebResponse {
  int status = 404;
  std::string reason = "Not Found";
  std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
  std::string body;
};

// Answers one request exactly once, from any thread; later answers are dropped, and a responder
// dropped unanswered answers 404.
class WebResponder {
 public:
  virtual ~WebResponder() = default;
  virtual void respond(WebResponse response) = 0;
};

enum class WebPermission : std::uint8_t { Microphone, Camera, Other };

// A process of the web view that failed.
struct WebProcessFailure {
  enum class Kind : std::uint8_t {
    RendererExited,        // the page's renderer ended: the page is gone until it is loaded again
    RendererUnresponsive,  // the page's renderer hangs; told again every few seconds while it does
    BrowserExited,         // the browser process ended, and the view with it
    Other,                 // a helper process (GPU, a frame's renderer): the browser makes another
  };
  Kind kind = Kind::Other;
  std::string words;
};

struct WebHostEvents {
  // A web message posted by a document (`window.chrome.webview.postMessage` with a text), with the
  // address of the document that sent it.
  std::function<void(const std::string& source, const std::string& message)> message;
  // A request under one of the served hosts.
  std::function<void(WebRequest request, std::shared_ptr<WebResponder> responder)> request;
  // A navigation of the top document about to start: true lets it go on.
  std::function<bool(const std::string& uri)> navigation;
  // A document asked for a new window; it is never opened.
  std::function<void(const std::string& uri)> new_window;
  // A permission asked by a document at `origin`: true grants it.
  std::function<bool(WebPermission permission, const std::string& origin)> permission;
  // The browser or a renderer process failed.
  std::function<void(const WebProcessFailure& failure)> process_failed;
};

class WebHost {
 public:
  virtual ~WebHost() = default;
  virtual void navigate(const std::string& uri) = 0;
  // Loads the shown document again.
  virtual void reload() = 0;
  // Runs `script` in every document the view loads, before the document's own scripts.
  virtual void add_document_script(const std::string& script) = 0;
  // Posts a text message to the shown document (its `message` event); `text` is UTF-8.
  virtual void post_text(const std::string& text) = 0;
  // The address of the shown document.
  [[nodiscard]] virtual std::string source() const = 0;
  virtual void set_bounds(const RECT& bounds) = 0;
  virtual void set_visible(bool visible) = 0;
  virtual void focus() = 0;
  // The parent window moved: the view's popups and the input method's window follow it.
  virtual void parent_moved() = 0;
  // Closes the view and waits, bounded, for its browser process to end, so that the page's
  // storage is written. Requests still unanswered are answered 404 first, on this thread.
  virtual void close() = 0;
};

struct WebHostOptions {
  HWND parent = nullptr;
  // The view's profile (local storage among it): under the user's local application data.
  std::filesystem::path user_data_folder;
  // The hosts whose requests go to WebHostEvents::request ("kovra.localhost", "cover.localhost").
  std::vector<std::string> served_hosts;
  // Painted behind the page before it has painted.
  COLORREF background = RGB(0, 0, 0);
  // Carries a job to the window's thread, in order; responders answer through it.
  std::function<void(std::function<void()>)> post;
};

// How far the making of a view came before it failed.
enum class WebHostStage : std::uint8_t {
  Environment,  // the browser's environment, over the profile folder
  Controller,   // the view inside the window
  Settings,     // the view's settings and events
  Running,      // made and shown, its page failed again and again
};

// What the failures of a running view that ended its window were.
struct RunningFailures {
  bool process_ended = false;  // a process of the view ended
  bool page_hung = false;      // its page did not answer through its reload
  [[nodiscard]] bool operator==(const RunningFailures&) const = default;
};

// Why a view could not be made: the system's code for it, where it happened, the profile folder
// the view was given, and all of it in words (for the log).
struct WebHostFailure {
  HRESULT result = E_FAIL;
  WebHostStage stage = WebHostStage::Environment;
  std::filesystem::path folder{};
  std::string words{};
  // A view had been made in the window before: this one was being made again, or (stage Running)
  // the view failed again and again.
  bool window_was_open = false;
  // Stage Running: what those failures were.
  RunningFailures running{};
};

using WebHostReady = std::function<void(std::expected<std::unique_ptr<WebHost>, WebHostFailure>)>;

// Makes a web view inside `options.parent`; `ready` is called once on the window's thread with the
// view or with why it could not be made. The events go to `events` from then on.
using WebHostFactory =
    std::function<void(WebHostOptions options, WebHostEvents events, WebHostReady ready)>;

}  // namespace kovra::app
