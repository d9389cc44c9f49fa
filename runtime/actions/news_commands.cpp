/*
 * Marks news posts read, opens one post's link in the browser, and wakes the news loop when a
 * refresh is due. Opening looks the post up, checks its link, waits for the opener's outcome and
 * only then uses the same marking step as the plain read command.
 */
#include "runtime/actions/news_commands.h"

#include "core/community/news_feed.h"
#include "runtime/community/news_marks.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/ops/program_starts.h"

#include <optional>
#include <utility>

namespace kovra::runtime {

asio::awaitable<ActionResult> mark_news_read(NewsPort port, std::vector<std::string> ids) {
  auto marking = mark_posts_read(std::move(port), std::move(ids));
  co_await std::move(marking);
  co_return ActionResult{};
}

asio::awaitable<ActionResult> open_news(NewsPort port, std::string id, core::Language language) {
  // The link leaves the areas as its own string, since the post pointer is only used inside the
  // call and the opening below suspends.
  std::optional<std::string> link =
      port.with_areas([&](const NewsAreas& areas) -> std::optional<std::string> {
        const core::FeedPost* post = find_news_post(areas.news, id);
        if (post == nullptr) {
          return std::nullopt;
        }
        return core::post_link_for_language(*post, language);
      });
  // A link the system could read as more than one address, or as another scheme, is never
  // opened: for the player it is as if the post were gone.
  if (!link || !core::check_news_link(*link)) {
    co_return std::unexpected(core::Problem{core::Problem::NewsNotFound{}});
  }
  auto opening = retry_open_https_url_in_open_news(port.env(), port.platform(), std::move(*link));
  const ActionOutcome outcome = co_await std::move(opening);
  ActionResult answer = side_effect_answer(port, core::Action::OpenNews, outcome);
  // A failed opening ends here, so the post is not marked read.
  if (!answer) {
    co_return answer;
  }
  std::vector<std::string> opened{std::move(id)};
  auto marking = mark_posts_read(std::move(port), std::move(opened));
  co_await std::move(marking);
  co_return ActionResult{};
}

void request_news_refresh(const NewsPort& port, bool force) {
  const auto now = port.clock().now();
  port.with_areas([&](const NewsAreas& areas) {
    // With an interval of 10 minutes, a load 4 minutes old stops here and one exactly 10 minutes
    // old goes on; before the first load there is no age to compare.
    if (!force && areas.news_loaded_at &&
        now - *areas.news_loaded_at < port.config().news_refresh_min_interval) {
      return;
    }
    if (!areas.news_loading) {
      port.wake_news();
    }
  });
}

}  // namespace kovra::runtime
