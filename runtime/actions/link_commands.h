#pragma once

// Openings for the player outside the launcher: the own server list and the log in the text
// editor, and the community chat. Each is one start under the side-effect policy; none touches the
// coordinator state.

#include "core/records/settings.h"
#include "runtime/actions/command_frame.h"

#include <asio/awaitable.hpp>

#include <string>

namespace kovra::runtime {

// The chat's app link and its https fallback for one place.
struct CommunityLink {
  std::string app_link;
  std::string fallback;
  bool operator==(const CommunityLink&) const = default;
};
[[nodiscard]] CommunityLink community_link(core::Discord place);

// "servers.json" (created with an empty list when missing, never replaced) in the text editor.
[[nodiscard]] asio::awaitable<ActionResult> open_config(WorkerFacilities port);
// "logs/launcher.log" (created empty when missing, never cut) in the text editor.
[[nodiscard]] asio::awaitable<ActionResult> open_log(WorkerFacilities port);
// The chat program at the place when its scheme has a handler, else the web address.
[[nodiscard]] asio::awaitable<ActionResult> open_community(WorkerFacilities port,
                                                           core::Discord place);

}  // namespace kovra::runtime
