#pragma once

// The window operations that the page's title bar and resize edges call, by name, the same on both
// systems. Each window implements WindowControls; run_window_operation decodes the page's message
// and answers it.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::app {

// The eight edges a resize starts from, as the page names them: "north", "south", "west", "east",
// "north-west", "north-east", "south-west", "south-east".
enum class ResizeEdge : std::uint8_t {
  North,
  South,
  West,
  East,
  NorthWest,
  NorthEast,
  SouthWest,
  SouthEast,
};

[[nodiscard]] std::optional<ResizeEdge> resize_edge(std::string_view name);
[[nodiscard]] std::string_view resize_edge_name(ResizeEdge edge);

class WindowControls {
 public:
  virtual ~WindowControls() = default;
  virtual void minimize() = 0;
  virtual void toggle_maximize() = 0;
  virtual void set_fullscreen(bool on) = 0;
  [[nodiscard]] virtual bool is_maximized() const = 0;
  [[nodiscard]] virtual bool is_fullscreen() const = 0;
  // Closes the window on a later turn of its loop, so that the reply to the page goes out first.
  virtual void close() = 0;
  // Moves or resizes the window with the pointer whose button the page holds; a failure text when
  // no button is held.
  [[nodiscard]] virtual std::expected<void, std::string> start_dragging() = 0;
  [[nodiscard]] virtual std::expected<void, std::string> start_resize_dragging(ResizeEdge edge) = 0;
};

// Runs the window operation of a page message ({"op": NAME, "arg": ANY, "id": N}) and gives its
// reply (app/shell/invoke_handler.h): "minimize", "toggleMaximize", "setFullscreen" (true or
// false), "isMaximized", "isFullscreen", "close", "startDragging" and "startResizeDragging" (an
// edge's name). The sender is the window's to check first.
[[nodiscard]] std::string run_window_operation(WindowControls& window, std::string_view message);

}  // namespace kovra::app
