/*
 * Runs the relay switch as one coroutine: take the administrator flag, check the address, change
 * the hosts file elevated, read it back, publish what it shows, then build the answer and let go
 * of the flag. The answer rests on the outcome of the elevated run; the second read can only turn
 * a success into a failure.
 */
#include "runtime/actions/battleye_relay.h"

#include "core/encoding/ip_address.h"
#include "core/network/hosts.h"
#include "runtime/actions/admin_runs.h"
#include "runtime/async/blocking_pool.h"
#include "runtime/coordinator/state/network_state.h"
#include "runtime/ops/blocking_jobs.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace kovra::runtime {

using core::AdminOutcome;
using core::Problem;

namespace {

Problem relay_failed(std::string detail) {
  return core::action_failed_from_string(core::Action::FixAsAdmin, std::move(detail));
}

}  // namespace

asio::awaitable<ActionResult> set_battleye_relay(RelayPort port, bool on) {
  auto admin = begin_admin_action();
  if (!admin) {
    co_return std::unexpected(relay_failed(std::move(admin.error())));
  }
  // Only the parsed address travels on: the elevated script sees its canonical text, never the
  // configured one.
  std::optional<std::string> address;
  // Switching off leaves the address empty, so a missing or malformed configured relay cannot
  // block it.
  if (on) {
    const auto& configured = port.config().relay_address;
    const auto parsed = configured ? core::parse_ip_address(*configured) : std::nullopt;
    if (!parsed) {
      co_return std::unexpected(relay_failed("invalid relay IP"));
    }
    address = platform::canonical_address_text(*parsed);
  }

  auto changing = async::run_job(port.env().pool, [ctx = port.platform(), address] {
    return platform::set_battleye_relay_hosts(ctx->os(), address);
  });
  const async::JobResult<platform::AdminResult> job = co_await std::move(changing);
  const AdminOutcome outcome = admin_outcome_of(job);
  port.log_line(core::battleye_relay_log_line(on, outcome));

  // The file is read whatever the outcome was, since an unfinished run may have changed it too.
  auto reading = run_read_hosts_job(port.env(), port.platform());
  const JobOutcome<std::optional<std::string>> hosts = co_await std::move(reading);
  bool overridden = false;
  // Without a text to judge, the network area keeps its former values.
  if (hosts && *hosts) {
    const RelayState relay = relay_state_from_hosts(*hosts, port.config().relay_address);
    port.with_areas([&](RelayAreas& a) {
      a.network.battleye_relay_active = relay.active;
      a.network.battleye_relay_managed = relay.managed;
    });
    // Managed but not active after switching on means the marked lines are present without
    // deciding where the hosts go.
    overridden = on && relay.managed && !relay.active;
  }
  port.publish();

  ActionResult answer;
  if (std::holds_alternative<AdminOutcome::Done>(outcome.value) ||
      std::holds_alternative<AdminOutcome::Nothing>(outcome.value)) {
    if (overridden) {
      answer = std::unexpected(
          relay_failed(std::string(core::kAntiCheatHosts[0]) + " is overridden earlier in hosts"));
    }
  } else if (auto failure = admin_failure_text(outcome)) {
    answer = std::unexpected(relay_failed(std::move(*failure)));
  }
  // The flag is held through the second read, so no other action that takes it can change the file
  // in between.
  release_admin_flag(port.env().pool, std::move(*admin), job);
  co_return answer;
}

}  // namespace kovra::runtime
