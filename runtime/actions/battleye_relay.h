#pragma once

// The anti-cheat relay switch. The choice lives only in the hosts file: switching on writes the
// launcher's marked lines that point the anti-cheat hosts at the configured relay, switching off
// removes every marked line. Either way the file is read again afterwards and the state shows
// what it now holds.

#include "runtime/actions/command_frame.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/coordinator/worker_port.h"

#include <asio/awaitable.hpp>

namespace kovra::runtime {

// The relay's state as the hosts file shows it, in the network area.
struct RelayAreas {
  NetworkState& network;
  static RelayAreas of(CoordinatorState& s) { return {network_area(s)}; }
};

class RelayPort : public WorkerPort<RelayAreas> {
 public:
  using WorkerPort::WorkerPort;
};

// Answers null, or ACTION_FAILED {FIX_AS_ADMIN, …}: busy, "invalid relay IP", the change's failure
// text, or "<CDN host> is overridden earlier in hosts" when the relay lines are in but an earlier
// line still decides where the CDN host goes.
[[nodiscard]] asio::awaitable<ActionResult> set_battleye_relay(RelayPort port, bool on);

}  // namespace kovra::runtime
