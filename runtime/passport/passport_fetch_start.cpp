/*
 * Builds the fetch coroutine through the port and spawns it under a name with the server's id,
 * returning without waiting for it. The undo passed along clears the entry's running mark if the
 * task faults.
 */
#include "runtime/passport/passport_fetch_start.h"
#include "runtime/coordinator/state/server_list_state.h"

#include <fmt/format.h>

#include <utility>

namespace kovra::runtime {

namespace {

// A fetch that throws would leave its entry marked as fetching, and no fetch would start again.
void fetch_ended_abnormally(ServerListState& server_list, const std::string& server_id,
                            std::uint64_t serial) {
  // The entry may be gone or belong to a later fetch by now; clearing the mark without comparing
  // serials would let a second fetch start beside the running one.
  const auto entry = server_list.passport_statuses.find(server_id);
  if (entry != server_list.passport_statuses.end() && entry->second.fetch_serial == serial) {
    entry->second.fetch_running = false;
  }
}

}  // namespace

void start_passport_fetch(const PassportPort& port, const asio::any_io_executor& ex,
                          core::Server server, std::string passport_url, std::string passport_key,
                          std::optional<std::uint64_t> accepted_revision, bool stored_accepted,
                          std::uint64_t fetch_serial) {
  // Taken before server is moved, since both the task name and the undo need the id.
  std::string server_id = server.id;
  std::string name = fmt::format("passport fetch for {}", server_id);
  port.spawn(
      ex,
      port.fetch_passport(std::move(server), std::move(passport_url), std::move(passport_key),
                          accepted_revision, stored_accepted, fetch_serial),
      std::move(name), [id = std::move(server_id), fetch_serial](const PassportAreas& areas) {
        fetch_ended_abnormally(areas.server_list, id, fetch_serial);
      });
}

}  // namespace kovra::runtime
