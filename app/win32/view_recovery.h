#pragma once

// How often the window makes its web view well again after a process of it failed: a page that
// fails again and again ends the window with its failure told, instead of reloading for ever. A
// renderer that only stops answering for a while is no failure of that kind: on a busy computer
// (a game starting) the page is slow, and a reload would drop what it holds (a voice call).

#include "app/win32/web_host.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace kovra::app {

// A failure toward the bound.
enum class ViewFailure : std::uint8_t {
  ProcessEnded,  // the page's renderer or the view's browser process ended
  PageHung,      // the page's renderer answered neither for the span nor after its reload
};

class ViewRecovery {
 public:
  using Clock = std::chrono::steady_clock;

  // At most `limit` recoveries within any `span`.
  ViewRecovery(std::size_t limit, Clock::duration span) : limit_(limit), span_(span) {}

  // Whether one more recovery, after `failure` at `now`, stays within the bound; it is counted
  // when it does.
  [[nodiscard]] bool allow(Clock::time_point now, ViewFailure failure);
  // The failures within the span as the last `allow` saw it, its own among them: what a refused
  // one ends the window for.
  [[nodiscard]] RunningFailures recent() const;

 private:
  struct Counted {
    Clock::time_point at;
    ViewFailure failure;
  };

  std::size_t limit_;
  Clock::duration span_;
  std::deque<Counted> recent_;
  std::optional<ViewFailure> last_;
};

// The window's bound: a fourth failure within ten minutes ends it.
inline constexpr std::size_t kViewRecoveryLimit = 3;
inline constexpr std::chrono::minutes kViewRecoverySpan{10};

// The episodes of a renderer that does not answer. WebView2 reports it again every few seconds
// while it does not answer (about every 15 s: the browser's own hang delay) and stops once it
// answers again. An episode runs from its first report until the renderer answers: the page posts a
// message (its script ran), or no report came for longer than `quiet`, which is longer than the
// reports' repeat. The page is loaded again once an episode, at a report that comes `span` or more
// after the episode's first; a renderer still reported `span` after that reload does not come back
// by itself, and the view is made anew, which ends the episode with the renderer.
class UnresponsiveEpisodes {
 public:
  using Clock = std::chrono::steady_clock;

  enum class Step : std::uint8_t {
    Began,    // the first report of an episode: the page is given time
    Waiting,  // a report within the span, or within the span after the episode's reload
    Reload,   // the renderer has not answered for the span: the page is loaded again
    Rebuild,  // nor for the span after its reload: the view is made again from a new environment
  };

  UnresponsiveEpisodes(Clock::duration span, Clock::duration quiet) : span_(span), quiet_(quiet) {}

  // A report at `now`, and what it asks for.
  [[nodiscard]] Step report(Clock::time_point now);
  // The renderer answered, or went with its process or its view: the episode, if any, is over.
  void answered() { began_.reset(); }

 private:
  Clock::duration span_;
  Clock::duration quiet_;
  std::optional<Clock::time_point> began_;
  Clock::time_point last_{};
  std::optional<Clock::time_point> reloaded_;
};

// The page is reloaded once its renderer has not answered for 30 s from the first report, which
// itself comes after the renderer missed its input for about 15 s: the page has looked frozen for
// most of a minute by then, longer than a busy computer holds a page back. The same 30 s after the
// reload (two more reports) tell a renderer that the reload did not reach. A gap of 25 s without
// a report (one report missed, with room for a late one) means the renderer answered.
inline constexpr std::chrono::seconds kUnresponsiveSpan{30};
inline constexpr std::chrono::seconds kUnresponsiveQuiet{25};

// Set by tests to a number of milliseconds, changed by them as they go: the window's clock reads
// it in place of the steady clock.
inline constexpr wchar_t kWindowClockVariable[] = L"KOVRA_TEST_WINDOW_CLOCK_MS";

// The window's clock for its recoveries: the tests' clock where the variable is set now, else
// none (the steady clock).
[[nodiscard]] std::function<ViewRecovery::Clock::time_point()> test_window_clock();

}  // namespace kovra::app
