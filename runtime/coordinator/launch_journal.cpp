/*
 * Passes the writing and removal of the launch journal on to the retrying operations, and turns a
 * failed removal into a log entry.
 */
#include "runtime/coordinator/launch_journal.h"

#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/coordinator_ops.h"

#include <utility>

namespace kovra::runtime {

asio::awaitable<OpResult<Done>> LaunchJournalPort::write_journal(core::LaunchIntent intent) const {
  // Not a coroutine itself: shared() is called at once, not when the result is awaited.
  return retry_write_launch_journal(shared(), std::move(intent));
}

asio::awaitable<OpResult<Done>> LaunchJournalPort::clear_journal(std::uint64_t started_unix) const {
  return retry_clear_launch_journal(shared(), started_unix);
}

void LaunchJournalPort::log_journal_failure(const CallSite& site,
                                            const OpResult<Done>& done) const {
  // The qualified name is needed: unqualified, it would find this member instead of the
  // namespace's function.
  runtime::log_journal_failure(coordinator(), site, done);
}

asio::awaitable<void> clear_launch_journal(LaunchJournalPort port,
                                           std::optional<std::uint64_t> started_unix) {
  if (!started_unix) {
    co_return;
  }
  auto clearing = port.clear_journal(*started_unix);
  const OpResult<Done> done = co_await std::move(clearing);
  port.log_journal_failure(sites::clear_launch_journal, done);
}

}  // namespace kovra::runtime
