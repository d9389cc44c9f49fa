#include "app/commands/cover_scheme.h"

#include "core/community/news_covers.h"
#include "runtime/async/spawn.h"
#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/ops/data_dir_ops.h"

#include <optional>

namespace kovra::app {

namespace {

// Answers once; a task that ends without answering (a fault) still answers the refusal.
class CoverResponder {
 public:
  explicit CoverResponder(CoverRespond respond) : respond_(std::move(respond)) {}
  CoverResponder(CoverResponder&& other) noexcept
      : respond_(std::exchange(other.respond_, nullptr)) {}
  CoverResponder& operator=(CoverResponder&&) = delete;
  CoverResponder(const CoverResponder&) = delete;
  CoverResponder& operator=(const CoverResponder&) = delete;
  ~CoverResponder() {
    if (respond_)
      answer(cover_refused());
  }
  void answer(CoverResponse response) {
    if (auto respond = std::exchange(respond_, nullptr))
      respond(std::move(response));
  }

 private:
  CoverRespond respond_;
};

asio::awaitable<void> answer_cover(std::string path,
                                   std::shared_ptr<runtime::Coordinator> coordinator,
                                   CoverResponder responder) {
  auto serving = serve_cover_request(std::move(path), std::move(coordinator));
  CoverResponse response = co_await std::move(serving);
  responder.answer(std::move(response));
}

}  // namespace

CoverResponse cover_refused() {
  return {404, {{"X-Content-Type-Options", "nosniff"}}, {}};
}

std::string cover_request_path(std::string_view uri) {
  std::string_view rest = uri;
  if (const auto colon = rest.find(':'); colon != std::string_view::npos)
    rest.remove_prefix(colon + 1);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const auto authority_end = rest.find_first_of("/?#");
    rest.remove_prefix(authority_end == std::string_view::npos ? rest.size() : authority_end);
  }
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.empty())
    return "/";
  return std::string(rest);
}

asio::awaitable<CoverResponse> serve_cover_request(
    std::string path, std::shared_ptr<runtime::Coordinator> coordinator) {
  if (!coordinator)
    co_return CoverResponse{};
  std::string_view name = path;
  name.remove_prefix(std::min(name.size(), name.find_first_not_of('/')));
  if (!core::is_cover_cache_name(name))
    co_return cover_refused();
  // The read has its own limit and its own cancel signal (inside the operation): the
  // coordinator's signal does not end a cover read.
  auto reading =
      runtime::retry_read_news_cover(coordinator->env, coordinator->platform, std::string(name));
  runtime::OpResult<std::optional<std::string>> bytes = co_await std::move(reading);
  if (!bytes || !*bytes)
    co_return cover_refused();
  const std::optional<std::string_view> type = core::image_mime_type(**bytes);
  if (!type)
    co_return cover_refused();
  co_return CoverResponse{200,
                          {{"X-Content-Type-Options", "nosniff"},
                           {"Content-Type", std::string(*type)},
                           {"Cache-Control", "max-age=86400, immutable"},
                           {"Access-Control-Allow-Origin", "*"}},
                          std::move(**bytes)};
}

void serve_cover(const asio::any_io_executor& tasks, std::string path,
                 std::shared_ptr<runtime::Coordinator> coordinator, CoverRespond respond) {
  // Without a coordinator the task answers at once; a fault then has no log but standard error.
  runtime::async::FaultLog log;
  if (coordinator)
    log = runtime::fault_log(*coordinator);
  runtime::async::spawn(
      tasks,
      answer_cover(std::move(path), std::move(coordinator), CoverResponder(std::move(respond))),
      "news cover", std::move(log));
}

}  // namespace kovra::app
