#include "app/shell/window_sight.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kovra::app {
namespace {

TEST(WindowSight, AnyStateThatHidesTheWindowPutsItOutOfSight) {
  struct Case {
    WindowSightFacts facts;
    bool seen;
  };
  for (const Case& c : {
           Case{{}, true},
           Case{{.shown = false}, false},
           Case{{.minimised = true}, false},
           Case{{.elsewhere = true}, false},
           Case{{.covered = true}, false},
           Case{{.shown = false, .minimised = true}, false},
           Case{{.minimised = true, .elsewhere = true, .covered = true}, false},
       }) {
    EXPECT_EQ(window_can_be_seen(c.facts), c.seen)
        << c.facts.shown << c.facts.minimised << c.facts.elsewhere << c.facts.covered;
  }
}

TEST(WindowSight, ThePayloadIsTheEventsJson) {
  EXPECT_EQ(kWindowVisibilityEvent, "window-visibility");
  EXPECT_EQ(window_visibility_payload(false), R"({"visible":false})");
  EXPECT_EQ(window_visibility_payload(true), R"({"visible":true})");
}

TEST(WindowSight, ThePageIsToldOnlyOfChanges) {
  const std::optional<std::string> none;
  const std::optional<std::string> hidden = R"({"visible":false})";
  const std::optional<std::string> seen = R"({"visible":true})";
  WindowSight sight;
  // A page takes the window as seen: a window that is seen is not worth a word.
  EXPECT_EQ(sight.update({}, true), none);
  EXPECT_EQ(sight.update({.minimised = true}, true), hidden);
  // Another reason to be out of sight, or the first one going while another stays, changes
  // nothing the page knows.
  EXPECT_EQ(sight.update({.minimised = true, .elsewhere = true}, true), none);
  EXPECT_EQ(sight.update({.elsewhere = true}, true), none);
  EXPECT_EQ(sight.retell(true), none);
  EXPECT_EQ(sight.update({}, true), seen);
  EXPECT_EQ(sight.update({}, true), none);
  EXPECT_EQ(sight.update({.shown = false}, true), hidden);
  EXPECT_EQ(sight.facts(), WindowSightFacts{.shown = false});
}

TEST(WindowSight, APageThatDidNotListenIsToldLater) {
  WindowSight sight;
  // The view shows no page yet: the change waits, and a change back needs no word at all.
  EXPECT_EQ(sight.update({.shown = false}, false), std::nullopt);
  EXPECT_EQ(sight.update({}, false), std::nullopt);
  EXPECT_EQ(sight.retell(true), std::nullopt);
  EXPECT_EQ(sight.update({.elsewhere = true}, false), std::nullopt);
  EXPECT_EQ(sight.retell(true), R"({"visible":false})");
  EXPECT_EQ(sight.retell(true), std::nullopt);
}

TEST(WindowSight, EachNewDocumentIsToldAgain) {
  WindowSight sight;
  EXPECT_EQ(sight.update({.covered = true}, true), R"({"visible":false})");
  // The page loaded again while the window stayed covered: the new document takes it as seen.
  sight.page_started();
  EXPECT_EQ(sight.retell(true), R"({"visible":false})");
  // A document that starts while the window is seen needs no word.
  EXPECT_EQ(sight.update({}, true), R"({"visible":true})");
  sight.page_started();
  EXPECT_EQ(sight.retell(true), std::nullopt);
}

}  // namespace
}  // namespace kovra::app
