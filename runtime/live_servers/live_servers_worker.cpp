#include "runtime/live_servers/live_servers_worker.h"

#include "runtime/async/mutex.h"
#include "runtime/async/waits.h"
#include "runtime/coordinator/documents/server_list_loading.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/server_list_state.h"

#include <algorithm>
#include <utility>

namespace kovra::runtime {

namespace {

// The answers of one round, in the order their jobs ended.
struct RoundAnswers {
  async::Mutex mutex;
  std::vector<LiveServerAnswer> taken KOVRA_GUARDED_BY(mutex);
};

asio::awaitable<void> take_answer(asio::awaitable<std::optional<LiveServerAnswer>> job,
                                  std::shared_ptr<RoundAnswers> answers) {
  std::optional<LiveServerAnswer> answer = co_await std::move(job);
  if (answer) {
    async::MutexLock lock(answers->mutex);
    answers->taken.push_back(std::move(*answer));
  }
}

struct RoundInput {
  std::vector<core::Server> servers;
  bool ru_relay = false;
};

}  // namespace

std::string live_query_host(const core::Server& server, bool ru_relay,
                            const std::optional<std::string>& relay_address) {
  return ru_relay && relay_address ? *relay_address : server.host;
}

void store_live_answers(const LiveServersAreas& areas, bool round_ru_relay,
                        std::vector<LiveServerAnswer> answers) {
  // Answers from the other address would be shown against the wrong one.
  if (areas.settings.ru_relay != round_ru_relay) {
    return;
  }
  auto& servers = areas.server_list.servers;
  for (auto& answer : answers) {
    const auto listed = std::find_if(
        servers.begin(), servers.end(),
        [&](const core::Server& server) { return server_entry_eq(server, answer.entry); });
    if (listed != servers.end()) {
      areas.server_list.live_servers.insert_or_assign(listed->id, std::move(answer.info));
    }
  }
}

void store_live_answers(CoordinatorState& state, bool round_ru_relay,
                        std::vector<LiveServerAnswer> answers) {
  store_live_answers(LiveServersAreas::of(state), round_ru_relay, std::move(answers));
}

asio::awaitable<void> run_live_servers_round(LiveServersPort port) {
  const bool skipped =
      port.with_areas([](const LiveServersAreas& areas) { return resting(areas.game); });
  if (skipped) {
    co_return;
  }
  RoundInput input = port.with_areas([](const LiveServersAreas& areas) {
    return RoundInput{areas.server_list.servers, areas.settings.ru_relay};
  });

  auto limiter = std::make_shared<async::CountingSemaphore>(kLiveQueryPermits);
  auto answers = std::make_shared<RoundAnswers>();
  std::vector<asio::awaitable<void>> jobs;
  jobs.reserve(input.servers.size());
  for (const auto& server : input.servers) {
    auto host = live_query_host(server, input.ru_relay, port.config().relay_address);
    auto query = query_live_server(port.env(), port.platform(), port.cancel(), limiter, server,
                                   std::move(host));
    jobs.push_back(take_answer(std::move(query), answers));
  }
  auto all = async::join_all(std::move(jobs));
  co_await std::move(all);

  std::vector<LiveServerAnswer> taken;
  {
    async::MutexLock lock(answers->mutex);
    taken = std::move(answers->taken);
  }
  port.with_areas([&](const LiveServersAreas& areas) {
    store_live_answers(areas, input.ru_relay, std::move(taken));
  });
  port.publish();
}

}  // namespace kovra::runtime
