/*
 * Passes the news loop's requests on to the coordinator: its news lock, its wake signal, and a
 * write that is handed the shared state and not a set of marks.
 */
#include "runtime/community/news_port.h"

#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/coordinator_ops.h"
#include "runtime/coordinator/documents/programs_and_documents.h"
#include "runtime/coordinator/state/community_state.h"

namespace kovra::runtime {

asio::awaitable<std::optional<async::AsyncMutex::Guard>> NewsPort::lock_news() const {
  return coordinator().news_lock.lock();
}

void NewsPort::wake_news() const {
  coordinator().wake_news.signal();
}

asio::awaitable<OpResult<Done>> NewsPort::write_read_marks() const {
  return retry_write_news_read_state(shared());
}

}  // namespace kovra::runtime
