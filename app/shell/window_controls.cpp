/*
 * Decodes a window message from the page, runs the named operation on WindowControls and builds
 * the reply. Each path returns exactly one reply carrying the message's id: a boolean for queries,
 * null for completed actions, or a quoted text for a refusal. Edge names are translated through
 * one table used in both directions.
 */
#include "app/shell/window_controls.h"

#include "app/shell/invoke_handler.h"
#include "core/json/json.h"
#include "core/json/writer.h"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace kovra::app {

namespace {

// Both lookups scan this table, so a new edge needs a row here and a larger array size; names
// match exactly, case included.
constexpr std::array<std::pair<std::string_view, ResizeEdge>, 8> kEdges{{
    {"north", ResizeEdge::North},
    {"south", ResizeEdge::South},
    {"west", ResizeEdge::West},
    {"east", ResizeEdge::East},
    {"north-west", ResizeEdge::NorthWest},
    {"north-east", ResizeEdge::NorthEast},
    {"south-west", ResizeEdge::SouthWest},
    {"south-east", ResizeEdge::SouthEast},
}};

}  // namespace

std::optional<ResizeEdge> resize_edge(std::string_view name) {
  for (const auto& [n, edge] : kEdges)
    if (n == name)
      return edge;
  return std::nullopt;
}

std::string_view resize_edge_name(ResizeEdge edge) {
  for (const auto& [n, e] : kEdges)
    if (e == edge)
      return n;
  // An edge value without a row gives an empty view.
  return {};
}

std::string run_window_operation(WindowControls& window, std::string_view message) {
  const auto parsed = core::json::parse(message);
  // A message that does not parse leaves `op` and `arg` null, so it ends in the refusal for a
  // missing name below.
  const core::json::Value* op = parsed ? parsed->find("op") : nullptr;
  const core::json::Value* arg = parsed ? parsed->find("arg") : nullptr;
  const auto id = message_id(message);
  const auto value = [&](bool flag) { return reply_text(id, true, flag ? "true" : "false"); };
  // The reply's body is JSON text, so an error must be quoted and escaped first, whereas "true",
  // "false" and "null" go in as they are.
  const auto refuse = [&](std::string_view text) {
    std::string quoted;
    core::json::append_json_string(quoted, text);
    return reply_text(id, false, quoted);
  };
  const auto done = [&](const std::expected<void, std::string>& result) {
    return result ? reply_text(id, true, "null") : refuse(result.error());
  };
  const auto* name = op ? op->get_if<std::string>() : nullptr;
  if (!name)
    return refuse("a window operation has a name");
  if (*name == "minimize") {
    window.minimize();
  } else if (*name == "toggleMaximize") {
    window.toggle_maximize();
  } else if (*name == "setFullscreen") {
    // The pointer is tested, not the flag: `false` is a valid argument, while a missing one or the
    // string "true" is refused before the window changes.
    const bool* on = arg ? arg->get_if<bool>() : nullptr;
    if (!on)
      return refuse("setFullscreen takes true or false");
    window.set_fullscreen(*on);
  } else if (*name == "isMaximized") {
    return value(window.is_maximized());
  } else if (*name == "isFullscreen") {
    return value(window.is_fullscreen());
  } else if (*name == "close") {
    window.close();
  } else if (*name == "startDragging") {
    return done(window.start_dragging());
  } else if (*name == "startResizeDragging") {
    const auto* edge_name = arg ? arg->get_if<std::string>() : nullptr;
    // A missing argument, one that is not a string and an unknown name all end as nullopt, so one
    // refusal covers them.
    const auto edge = edge_name ? resize_edge(*edge_name) : std::nullopt;
    if (!edge)
      return refuse("startResizeDragging takes one of the eight edges");
    return done(window.start_resize_dragging(*edge));
  } else {
    return refuse(fmt::format("no window operation {}", *name));
  }
  // Reached by minimize, toggleMaximize, setFullscreen and close, whose calls return nothing that
  // could report a failure.
  return reply_text(id, true, "null");
}

}  // namespace kovra::app
