/*
 * Works out whether the window can be seen and yields a payload only when that differs from what
 * the page was last told.
 */
#include "app/shell/window_sight.h"

namespace kovra::app {

bool window_can_be_seen(const WindowSightFacts& facts) {
  return facts.shown && !facts.minimised && !facts.elsewhere && !facts.covered;
}

std::string window_visibility_payload(bool visible) {
  return visible ? R"({"visible":true})" : R"({"visible":false})";
}

std::optional<std::string> WindowSight::update(const WindowSightFacts& facts, bool page_listens) {
  // Stored before the early return, so that retell works from current states.
  facts_ = facts;
  const bool seen = window_can_be_seen(facts);
  // `told_` stays unchanged while the page does not listen: a window minimised then gives nothing,
  // and a later retell(true) gives `{"visible":false}`.
  if (!page_listens || seen == told_)
    return std::nullopt;
  told_ = seen;
  return window_visibility_payload(seen);
}

}  // namespace kovra::app
