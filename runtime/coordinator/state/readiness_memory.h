#pragma once

// What the readiness evaluation keeps in the coordinator state from one evaluation to the next:
// the last answer of each game server it asked, and the Workshop details of the selected server's
// mods with how long they stay good.

#include "platform/net/a2s.h"
#include "platform/steam/workshop_details.h"
#include "runtime/async/clock.h"

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kovra::runtime {

// Servers behind one relay share its address, and may share a query port: the server id keeps
// their answers apart.
struct ServerAnswerKey {
  std::string server_id;
  std::string host;
  std::uint16_t port = 0;
  auto operator<=>(const ServerAnswerKey&) const = default;
};

using ServerAnswers = std::map<ServerAnswerKey, platform::ServerModList>;

struct WorkshopDetailsCache {
  std::vector<std::string> ids;  // the ids last asked for, in the mod list's order
  std::optional<async::Clock::time_point> valid_until;
  platform::WorkshopDetailsMap details;
};

}  // namespace kovra::runtime
