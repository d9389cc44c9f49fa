#include "runtime/actions/news_commands.h"

#include "core/community/news_feed.h"
#include "runtime/community/news_marks.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/ops/program_starts.h"

#include <optional>
#include <utility>

namespace kovra::runtime {

asio::awaitable<ActionResult> mark_news_read(std::shared_ptr<Coordinator> coordinator,
                                             std::vector<std::string> ids) {
  auto marking = mark_posts_read(std::move(coordinator), std::move(ids));
  co_await std::move(marking);
  co_return ActionResult{};
}

asio::awaitable<ActionResult> open_news(std::shared_ptr<Coordinator> coordinator, std::string id,
                                        core::Language language) {
  std::optional<std::string> link =
      coordinator->with_state([&](const CoordinatorState& state) -> std::optional<std::string> {
        const core::FeedPost* post = find_news_post(state.community.news, id);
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
  auto opening =
      retry_open_https_url_in_open_news(coordinator->env, coordinator->platform, std::move(*link));
  const ActionOutcome outcome = co_await std::move(opening);
  ActionResult answer = side_effect_answer(*coordinator, core::Action::OpenNews, outcome);
  if (!answer) {
    co_return answer;
  }
  std::vector<std::string> opened{std::move(id)};
  auto marking = mark_posts_read(std::move(coordinator), std::move(opened));
  co_await std::move(marking);
  co_return ActionResult{};
}

void request_news_refresh(Coordinator& coordinator, bool force) {
  const auto now = coordinator.clock().now();
  coordinator.with_state([&](const CoordinatorState& state) {
    if (!force && state.community.news_loaded_at &&
        now - *state.community.news_loaded_at < coordinator.config.news_refresh_min_interval) {
      return;
    }
    if (!state.community.news_loading) {
      coordinator.wake_news.signal();
    }
  });
}

}  // namespace kovra::runtime
