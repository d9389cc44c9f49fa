#include "runtime/launch/play_port.h"

#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/coordinator_ops.h"

#include <utility>

namespace kovra::runtime {

asio::awaitable<OpResult<Done>> LaunchJournalPort::write_journal(core::LaunchIntent intent) const {
  return retry_write_launch_journal(shared(), std::move(intent));
}

asio::awaitable<OpResult<Done>> LaunchJournalPort::clear_journal(std::uint64_t started_unix) const {
  return retry_clear_launch_journal(shared(), started_unix);
}

void LaunchJournalPort::log_journal_failure(const CallSite& site,
                                            const OpResult<Done>& done) const {
  runtime::log_journal_failure(coordinator(), site, done);
}

asio::awaitable<std::optional<async::AsyncMutex::Guard>> PlayPort::lock_process() const {
  return coordinator().process_lock.lock();
}

asio::awaitable<RetryOutcome<bool, GameStartError>> PlayPort::start_game(
    GameStartRequest request) const {
  return retry_start_game(shared(), std::move(request));
}

}  // namespace kovra::runtime
