/*
 * Opens the server list, the log and the community chat for the player. The three coroutines
 * follow one path: start the matching opening, await its outcome and let side_effect_answer turn
 * it into the answer, so a failure is reported under the action that was asked for. Only the chat
 * needs preparation: community_link builds its two addresses first.
 */
#include "runtime/actions/link_commands.h"

#include "runtime/ops/program_starts.h"

#include <string_view>
#include <utility>

namespace kovra::runtime {

namespace {

// The community's chat: its invite, and the support channel of its server.
constexpr std::string_view kChatInviteCode = "kovra";
// The ids stay text because they are only pasted into links.
constexpr std::string_view kChatServerId = "1102937466781630504";
constexpr std::string_view kChatSupportChannelId = "1102937467377225850";
constexpr std::string_view kChatInviteHost = "discord.gg";
constexpr std::string_view kChatWebHost = "discord.com";

std::string joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) {
    out += part;
  }
  return out;
}

}  // namespace

// Every place other than Invite gets the support channel, so a value added to core::Discord lands
// there until it has its own branch.
CommunityLink community_link(core::Discord place) {
  if (place == core::Discord::Invite) {
    return {joined({"discord://-/invite/", kChatInviteCode}),
            joined({"https://", kChatInviteHost, "/", kChatInviteCode})};
  }
  return {
      joined({"discord://-/channels/", kChatServerId, "/", kChatSupportChannelId}),
      joined({"https://", kChatWebHost, "/channels/", kChatServerId, "/", kChatSupportChannelId})};
}

asio::awaitable<ActionResult> open_config(WorkerFacilities port) {
  auto opening = retry_open_config_in_notepad(port.env(), port.platform());
  const ActionOutcome outcome = co_await std::move(opening);
  co_return side_effect_answer(port, core::Action::OpenConfig, outcome);
}

asio::awaitable<ActionResult> open_log(WorkerFacilities port) {
  auto opening = retry_open_log_in_notepad(port.env(), port.platform());
  const ActionOutcome outcome = co_await std::move(opening);
  co_return side_effect_answer(port, core::Action::OpenLog, outcome);
}

asio::awaitable<ActionResult> open_community(WorkerFacilities port, core::Discord place) {
  CommunityLink link = community_link(place);
  // Both links are handed over together and moved from, so link must not be read after this call.
  auto opening = retry_open_link_in_open_community(
      port.env(), port.platform(), std::move(link.app_link), std::move(link.fallback));
  const ActionOutcome outcome = co_await std::move(opening);
  co_return side_effect_answer(port, core::Action::OpenCommunity, outcome);
}

}  // namespace kovra::runtime
