/*
 * Spawns one server's passport fetch on the given executor, with a handler for a fetch that breaks
 * off. The handler finds the server's status entry again by id, under the state lock, and clears
 * its running flag only while the entry still carries this fetch's serial.
 */
#include "runtime/launch/passport_fetch_start.h"

#include "runtime/async/spawn.h"
#include "runtime/coordinator/action_failures.h"
#include "runtime/steam/passport_fetch.h"

#include <fmt/format.h>

#include <utility>

namespace kovra::runtime {

namespace {

// A fetch that throws would leave its entry marked as fetching, and no fetch would start again.
void fetch_ended_abnormally(const std::weak_ptr<Coordinator>& weak, const std::string& server_id,
                            std::uint64_t serial) {
  const auto coordinator = weak.lock();
  if (!coordinator) {
    return;
  }
  coordinator->with_state([&](CoordinatorState& state) {
    const auto entry = state.server_list.passport_statuses.find(server_id);
    // The entry may be gone or belong to a later fetch: if fetch 4 breaks off while the entry
    // holds serial 5, the flag is fetch 5's and stays set.
    if (entry != state.server_list.passport_statuses.end() &&
        entry->second.fetch_serial == serial) {
      entry->second.fetch_running = false;
    }
  });
}

}  // namespace

void start_passport_fetch(const std::shared_ptr<Coordinator>& coordinator,
                          const asio::any_io_executor& ex, core::Server server,
                          std::string passport_url, std::string passport_key,
                          std::optional<std::uint64_t> accepted_revision, bool stored_accepted,
                          std::uint64_t fetch_serial) {
  std::weak_ptr<Coordinator> weak = coordinator;
  // Copied before the call below moves `server` away.
  std::string server_id = server.id;
  std::string name = fmt::format("passport fetch for {}", server_id);
  async::spawn(
      ex,
      fetch_passport(coordinator, std::move(server), std::move(passport_url),
                     std::move(passport_key), accepted_revision, stored_accepted, fetch_serial),
      std::move(name), fault_log(*coordinator), [weak, id = std::move(server_id), fetch_serial] {
        fetch_ended_abnormally(weak, id, fetch_serial);
      });
}

}  // namespace kovra::runtime
