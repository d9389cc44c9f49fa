#include "runtime/community/staff_refresh.h"

#include "core/community/staff.h"
#include "runtime/async/spawn.h"
#include "runtime/community/site_requests.h"
#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/snapshot_publishing.h"

#include <fmt/format.h>

#include <utility>
#include <variant>

namespace kovra::runtime {

namespace {

// The record and the key are both still those of the request: an answer for a key replaced
// meanwhile is dropped, even before the next pass resets the record.
bool belongs_to(const CoordinatorState& s, std::uint64_t generation) {
  const auto& watch = s.community.staff_watch;
  return watch.loaded && watch.counter == generation &&
         s.community.sign_in_key.sign_in_counter == generation;
}

void staff_failed(Coordinator& c, std::uint64_t generation, const std::string& text) {
  report_site_failure(
      c, c.config.site_refresh_retry,
      [&](CoordinatorState& s) -> std::optional<SiteJobRecord> {
        if (!belongs_to(s, generation)) {
          return std::nullopt;
        }
        auto& watch = s.community.staff_watch;
        const bool shown = watch.staff.has_value();
        watch.staff.reset();
        return SiteJobRecord{&watch.next_fetch, &watch.failure_reported, shown};
      },
      fmt::format("community staff: the site did not answer ({}); asking again later", text));
}

asio::awaitable<void> staff_task(std::shared_ptr<Coordinator> coordinator) {
  co_await refresh_staff(std::move(coordinator));
}

}  // namespace

asio::awaitable<void> refresh_staff(std::shared_ptr<Coordinator> coordinator) {
  const auto& site = coordinator->config.site_url;
  if (!site) {
    co_return;
  }
  const auto now = coordinator->clock().now();
  auto claimed =
      coordinator->with_state([&](CoordinatorState& s) -> std::optional<CurrentSigninKey> {
        auto& watch = s.community.staff_watch;
        auto key = current_signin_key(s.community.sign_in_key);
        if (!key) {
          watch = StaffWatch{};
          return std::nullopt;
        }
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
  auto asking = read_site_document(
      coordinator, core::staff_api_path(*site), std::move(*claimed), kSiteListAnswerLimit,
      &core::read_staff_document,
      [&](const std::string& why) { staff_failed(*coordinator, generation, why); });
  std::optional<core::StaffDocument> list = co_await std::move(asking);
  if (!list) {
    co_return;
  }
  const auto done = coordinator->clock().now();
  const bool stored = coordinator->with_state([&](CoordinatorState& s) {
    if (!belongs_to(s, generation)) {
      return false;
    }
    auto& watch = s.community.staff_watch;
    watch.staff = std::move(*list);
    watch.failure_reported = false;
    watch.next_fetch = done + coordinator->config.site_refresh_period;
    return true;
  });
  if (stored) {
    publish_snapshot(*coordinator);
  }
}

void spawn_staff_refresh(const std::shared_ptr<Coordinator>& coordinator,
                         const asio::any_io_executor& ex) {
  async::spawn(ex, staff_task(coordinator), "staff refresh", fault_log(*coordinator));
}

}  // namespace kovra::runtime
