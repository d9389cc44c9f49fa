#pragma once

// Stamped lines that tell a start-up measurement when the launcher reached each step of its start:
// written only when the environment variable KOVRA_START_MARKS names a file, appended there one
// line per mark, "<Unix time in nanoseconds> <name>". The launcher's own log is not touched.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::app {

inline constexpr std::string_view kStartMarksVariable = "KOVRA_START_MARKS";

struct StartMark {
  std::int64_t unix_ns = 0;
  std::string name;

  friend bool operator==(const StartMark&, const StartMark&) = default;
};

[[nodiscard]] std::string start_mark_line(const StartMark& mark);

// The page's timeline as its reading script gives it, {"origin": <Unix ms>, "marks": [[<name>,
// <ms after origin>], …]}, as marks named "page:<name>", the origin itself first as
// "page:navigation-start". Entries of another shape, and names that would break a line, are left
// out; text that is not such an object gives none.
[[nodiscard]] std::vector<StartMark> page_start_marks(std::string_view timeline_json);

// Stamps "program-start" now; "window-loop" when the window's event loop first runs (the window is
// built and its page asked for); "load-committed" and "load-finished" as the web view reports them;
// "page-first-message" when the page's first message to the launcher arrives; and, once the page
// has painted its home view, the page's own timeline, and once the home is at rest after its entry
// (Play can be pressed), the page's mark of that ("page:play"). Does nothing when the variable is
// unset; children started later do not inherit it. Call on the main thread, before the window's
// event loop runs.
void follow_start_marks();

}  // namespace kovra::app
