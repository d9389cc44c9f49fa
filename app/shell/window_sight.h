#pragma once

// Whether anybody can see the launcher's window, decided the same way on both systems from the
// states each system reports, and the page told of it. The web view keeps the page "visible"
// whenever the window is not minimised, so without this word a page out of sight would go on
// animating.

#include <optional>
#include <string>
#include <string_view>

namespace kovra::app {

// The event, with {"visible": bool}.
inline constexpr std::string_view kWindowVisibilityEvent = "window-visibility";

// The window's states as its system reports them; each system fills what it can tell.
struct WindowSightFacts {
  // Mapped on Linux, visible on Windows: false while hidden to the tray or unmapped.
  bool shown = true;
  bool minimised = false;
  // On another workspace or virtual desktop than the one on screen.
  bool elsewhere = false;
  // Wholly covered by other windows, where the system says so.
  bool covered = false;

  bool operator==(const WindowSightFacts&) const = default;
};

[[nodiscard]] bool window_can_be_seen(const WindowSightFacts& facts);

[[nodiscard]] std::string window_visibility_payload(bool visible);

// What the page was told of the window's sight. The page takes the window as seen until told
// otherwise, at each load; it is told each change, and only changes.
class WindowSight {
 public:
  // A new document of the page begins: it takes the window as seen.
  void page_started() { told_ = true; }

  // Takes the window's states now, and gives the event's payload when the page believes
  // otherwise and listens (`page_listens`: the view shows the page); none else. What a page that
  // does not listen was not told, it is told later.
  [[nodiscard]] std::optional<std::string> update(const WindowSightFacts& facts, bool page_listens);
  // The same with the states taken last.
  [[nodiscard]] std::optional<std::string> retell(bool page_listens) {
    return update(facts_, page_listens);
  }

  [[nodiscard]] const WindowSightFacts& facts() const { return facts_; }

 private:
  WindowSightFacts facts_;
  bool told_ = true;
};

}  // namespace kovra::app
