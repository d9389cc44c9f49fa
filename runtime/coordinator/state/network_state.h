#pragma once

// The network's area of the coordinator state.

#include "core/snapshot/checkup.h"
#include "core/snapshot/entries.h"

#include <optional>

namespace kovra::runtime {

// The connection checkup, the last game's link, the anti-cheat relay and the VPN bypass.
struct NetworkState {
  std::optional<core::Checkup> checkup;
  std::optional<core::LinkSummary> last_link;
  bool battleye_relay_active = false;
  bool battleye_relay_managed = false;
  std::optional<core::VpnBypass> vpn_bypass_state;
};

}  // namespace kovra::runtime
