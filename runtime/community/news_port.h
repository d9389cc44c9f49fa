#pragma once

// The news loop's part of the coordinator, also taken by the marking of posts as read: the news
// store, the loop's own flags, and what it reads to decide whether and with which key it runs.

#include "runtime/async/async_mutex.h"
#include "runtime/async/clock.h"
#include "runtime/async/spawn.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/worker_port.h"
#include "runtime/ops/data_dir_ops.h"
#include "runtime/ops/network_reads.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::runtime {

struct NewsAreas {
  NewsStore& news;
  bool& news_loading;
  std::optional<async::Clock::time_point>& news_loaded_at;
  bool& news_round_held;
  const GameState& game;               // whether the round rests
  const ServerListState& server_list;  // the catalog's showcase key

  static NewsAreas of(CoordinatorState& s) {
    auto& community = community_area(s);
    return {.news = community.news,
            .news_loading = community.news_loading,
            .news_loaded_at = community.news_loaded_at,
            .news_round_held = community.news_round_held,
            .game = game_area(s),
            .server_list = server_list_area(s)};
  }
};

class NewsPort : public WorkerPort<NewsAreas> {
 public:
  using WorkerPort::WorkerPort;

  // The news's action lock; none when the wait was cancelled.
  [[nodiscard]] asio::awaitable<std::optional<async::AsyncMutex::Guard>> lock_news() const;

  // Asks the news loop for a round now.
  void wake_news() const;

  // Writes the read marks as they are when the write's turn comes.
  [[nodiscard]] asio::awaitable<OpResult<Done>> write_read_marks() const;
};

}  // namespace kovra::runtime
