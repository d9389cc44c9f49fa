/*
 * Keeps the staff list read from the site with the current key. A pass first ties the watch record
 * to that key's counter, then claims the refresh by clearing its next time, asks the site outside
 * the state lock and stores the answer if record and key are still the same. A failure drops the
 * held list and plans a retry; a refused key is dropped by the shared reader.
 */
#include "runtime/community/staff_refresh.h"

#include "core/community/staff.h"
#include "runtime/async/spawn.h"
#include "runtime/community/site_requests.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/sign_in_state.h"

#include <fmt/format.h>

#include <utility>
#include <variant>

namespace kovra::runtime {

namespace {

// The record and the key are both still those of the request: an answer for a key replaced
// meanwhile is dropped, even before the next pass resets the record.
bool belongs_to(const AccountAreas& a, std::uint64_t generation) {
  const auto& watch = a.staff_watch;
  return watch.loaded && watch.counter == generation && a.sign_in_key.sign_in_counter == generation;
}

void staff_failed(const AccountPort& port, std::uint64_t generation, const std::string& text) {
  report_site_failure(
      port, port.config().site_refresh_retry,
      [&](AccountAreas& a) -> std::optional<SiteJobRecord> {
        if (!belongs_to(a, generation)) {
          return std::nullopt;
        }
        auto& watch = a.staff_watch;
        // Read before the reset, so the snapshot is published again only if a list was held.
        const bool shown = watch.staff.has_value();
        watch.staff.reset();
        return SiteJobRecord{&watch.next_fetch, &watch.failure_reported, shown};
      },
      fmt::format("community staff: the site did not answer ({}); asking again later", text));
}

asio::awaitable<void> staff_task(AccountPort port) {
  co_await refresh_staff(std::move(port));
}

}  // namespace

asio::awaitable<void> refresh_staff(AccountPort port) {
  const auto& site = port.config().site_url;
  if (!site) {
    co_return;
  }
  const auto now = port.clock().now();
  auto claimed = port.with_areas([&](AccountAreas& a) -> std::optional<CurrentSigninKey> {
    auto& watch = a.staff_watch;
    auto key = current_signin_key(a.sign_in_key);
    // Without a key the whole record is cleared, so no list of the signed-out player remains in
    // it.
    if (!key) {
      watch = StaffWatch{};
      return std::nullopt;
    }
    // A record at counter 3 with a key at counter 4 starts afresh with its next time at now; the
    // test below lets that through, so the new key's list is asked for in this same pass.
    if (!watch.loaded || watch.counter != key->counter) {
      watch = StaffWatch{};
      watch.loaded = true;
      watch.counter = key->counter;
      watch.next_fetch = now;
    }
    if (!watch.next_fetch || *watch.next_fetch > now) {
      return std::nullopt;
    }
    watch.next_fetch.reset();  // a refresh runs
    return key;
  });
  if (!claimed) {
    co_return;
  }
  const auto generation = claimed->counter;
  auto asking =
      read_site_document(port, core::staff_api_path(*site), std::move(*claimed),
                         kSiteListAnswerLimit, &core::read_staff_document,
                         [&](const std::string& why) { staff_failed(port, generation, why); });
  std::optional<core::StaffDocument> list = co_await std::move(asking);
  if (!list) {
    co_return;
  }
  const auto done = port.clock().now();
  const bool stored = port.with_areas([&](AccountAreas& a) {
    if (!belongs_to(a, generation)) {
      return false;
    }
    auto& watch = a.staff_watch;
    watch.staff = std::move(*list);
    watch.failure_reported = false;
    watch.next_fetch = done + port.config().site_refresh_period;
    return true;
  });
  // A late answer for a replaced key changed nothing, so there is nothing to publish.
  if (stored) {
    port.publish();
  }
}

void spawn_staff_refresh(const AccountPort& port, const asio::any_io_executor& ex) {
  async::spawn(ex, staff_task(port), "staff refresh", port.fault_log());
}

}  // namespace kovra::runtime
