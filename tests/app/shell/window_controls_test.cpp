/*
 * Sends JSON messages, as the page would, through run_window_operation to a fake window, and
 * checks both the window calls and the exact reply text. A message that is malformed, unknown or
 * has a wrong argument must be refused before the window is touched; a refusal by the window
 * itself comes back as an error reply. The names of the resize edges are checked both ways, since
 * messages carry them as text.
 */
#include "app/shell/window_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::app {
namespace {

// Stands in for the window: actions go into calls in order, while the two state queries answer
// from plain fields and leave no entry, so a query operation is expected with an empty list.
class FakeControls : public WindowControls {
 public:
  void minimize() override { calls.push_back("minimize"); }
  void toggle_maximize() override { calls.push_back("toggle_maximize"); }
  void set_fullscreen(bool on) override {
    calls.push_back(on ? "fullscreen on" : "fullscreen off");
  }
  bool is_maximized() const override { return maximized; }
  bool is_fullscreen() const override { return fullscreen; }
  void close() override { calls.push_back("close"); }
  std::expected<void, std::string> start_dragging() override {
    // Recorded before the button is looked at, so a refused drag still shows that the window was
    // asked.
    calls.push_back("drag");
    if (!pressed)
      return std::unexpected("no button is pressed on the page");
    return {};
  }
  std::expected<void, std::string> start_resize_dragging(ResizeEdge edge) override {
    calls.push_back("resize " + std::string(resize_edge_name(edge)));
    if (!pressed)
      return std::unexpected("no button is pressed on the page");
    return {};
  }

  bool maximized = false;
  bool fullscreen = false;
  // True by default so that drags succeed; a test clears it to get the window's refusal.
  bool pressed = true;
  std::vector<std::string> calls;
};

// One message with the window calls and the reply it must lead to. The name becomes part of the
// test's name, so it has to be unique and made of letters and digits.
struct OpCase {
  std::string name;
  std::string message;
  std::vector<std::string> calls;
  std::string reply;
};

class RunWindowOperation : public ::testing::TestWithParam<OpCase> {};

TEST_P(RunWindowOperation, CallsTheWindowAndReplies) {
  FakeControls window;
  // Differs from fullscreen, which stays false, so an operation that read the wrong one of the two
  // states would give the wrong answer.
  window.maximized = true;
  EXPECT_EQ(run_window_operation(window, GetParam().message), GetParam().reply);
  EXPECT_EQ(window.calls, GetParam().calls);
}

// The reply to a successful operation that returns nothing and was sent without an id.
constexpr std::string_view kDone = R"({"ok":true,"value":null})";

// An id in the message comes back first in the reply, and a message without one gets a reply
// without the field. For {"op":"setFullscreen","arg":"true","id":4} the argument is a text, not a
// boolean, so the window gets no call and the reply holds id 4 and the error. Names match by exact
// case, and a message that is no JSON, no object or has no text as its op gets one common error.
INSTANTIATE_TEST_SUITE_P(
    Operations, RunWindowOperation,
    ::testing::Values(
        OpCase{"Minimize", R"({"op":"minimize","arg":null})", {"minimize"}, std::string(kDone)},
        OpCase{"ToggleMaximize",
               R"({"op":"toggleMaximize"})",
               {"toggle_maximize"},
               std::string(kDone)},
        OpCase{"FullscreenOn",
               R"({"op":"setFullscreen","arg":true,"id":3})",
               {"fullscreen on"},
               R"({"id":3,"ok":true,"value":null})"},
        OpCase{"FullscreenOff",
               R"({"op":"setFullscreen","arg":false})",
               {"fullscreen off"},
               std::string(kDone)},
        OpCase{"FullscreenNotABoolean",
               R"({"op":"setFullscreen","arg":"true","id":4})",
               {},
               R"({"id":4,"ok":false,"error":"setFullscreen takes true or false"})"},
        OpCase{"FullscreenWithoutArg",
               R"({"op":"setFullscreen"})",
               {},
               R"({"ok":false,"error":"setFullscreen takes true or false"})"},
        OpCase{"IsMaximized",
               R"({"op":"isMaximized","id":5})",
               {},
               R"({"id":5,"ok":true,"value":true})"},
        OpCase{"IsFullscreen", R"({"op":"isFullscreen"})", {}, R"({"ok":true,"value":false})"},
        OpCase{
            "Close", R"({"op":"close","id":6})", {"close"}, R"({"id":6,"ok":true,"value":null})"},
        OpCase{"Drag", R"({"op":"startDragging"})", {"drag"}, std::string(kDone)},
        OpCase{"ResizeCorner",
               R"({"op":"startResizeDragging","arg":"north-west"})",
               {"resize north-west"},
               std::string(kDone)},
        OpCase{"ResizeUnknownEdge",
               R"({"op":"startResizeDragging","arg":"up","id":7})",
               {},
               R"({"id":7,"ok":false,"error":"startResizeDragging takes one of the eight edges"})"},
        OpCase{"ResizeEdgeNotAText",
               R"({"op":"startResizeDragging","arg":1})",
               {},
               R"({"ok":false,"error":"startResizeDragging takes one of the eight edges"})"},
        OpCase{"UnknownOp",
               R"({"op":"maximize","id":8})",
               {},
               R"({"id":8,"ok":false,"error":"no window operation maximize"})"},
        OpCase{"CaseMatters",
               R"({"op":"Minimize"})",
               {},
               R"({"ok":false,"error":"no window operation Minimize"})"},
        OpCase{"NoName",
               R"({"arg":true,"id":9})",
               {},
               R"({"id":9,"ok":false,"error":"a window operation has a name"})"},
        OpCase{"NameNotAText",
               R"({"op":1})",
               {},
               R"({"ok":false,"error":"a window operation has a name"})"},
        OpCase{"NotAnObject",
               R"(["minimize"])",
               {},
               R"({"ok":false,"error":"a window operation has a name"})"},
        OpCase{
            "NotJson", "minimize", {}, R"({"ok":false,"error":"a window operation has a name"})"}),
    [](const auto& c) { return c.param.name; });

// Here the message is valid and the window does the refusing, so its own error text must reach the
// reply unchanged, with or without an id.
TEST(RunWindowOperationDrags, WithoutAPressedButtonTheWindowsRefusalReachesThePage) {
  FakeControls window;
  window.pressed = false;
  EXPECT_EQ(run_window_operation(window, R"({"op":"startDragging","id":1})"),
            R"({"id":1,"ok":false,"error":"no button is pressed on the page"})");
  EXPECT_EQ(run_window_operation(window, R"({"op":"startResizeDragging","arg":"east"})"),
            R"({"ok":false,"error":"no button is pressed on the page"})");
  // Both drags did reach the window, which tells this refusal apart from one for a bad argument.
  EXPECT_EQ(window.calls, (std::vector<std::string>{"drag", "resize east"}));
}

TEST(ResizeEdges, EveryEdgeByItsNameAndBack) {
  // Opposite and neighbouring edges are all listed, so a swapped pair in either direction of the
  // mapping shows up.
  const std::vector<std::pair<std::string_view, ResizeEdge>> edges{
      {"north", ResizeEdge::North},
      {"south", ResizeEdge::South},
      {"west", ResizeEdge::West},
      {"east", ResizeEdge::East},
      {"north-west", ResizeEdge::NorthWest},
      {"north-east", ResizeEdge::NorthEast},
      {"south-west", ResizeEdge::SouthWest},
      {"south-east", ResizeEdge::SouthEast},
  };
  for (const auto& [name, edge] : edges) {
    EXPECT_EQ(resize_edge(name), edge) << name;
    EXPECT_EQ(resize_edge_name(edge), name);
  }
  // Nothing is trimmed, folded to lower case or guessed: the last text fails for its trailing
  // space alone.
  for (std::string_view other : {"", "North", "northwest", "north_west", "up", "north-west "})
    EXPECT_EQ(resize_edge(other), std::nullopt) << other;
}

}  // namespace
}  // namespace kovra::app
