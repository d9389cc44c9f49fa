#pragma once

// The live-servers loop's work: ask every listed server for its live information, at most a few
// at a time, and store the answers that still belong to the list as it is when the round ends.

#include "runtime/live_servers/live_server_query.h"
#include "runtime/live_servers/live_servers_port.h"

#include <asio/awaitable.hpp>

#include <optional>
#include <string>
#include <vector>

namespace kovra::runtime {

struct CoordinatorState;

// The host a round queries for `server`: the relay's address when the relay setting is on and this
// build has one, else the server's own host.
[[nodiscard]] std::string live_query_host(const core::Server& server, bool ru_relay,
                                          const std::optional<std::string>& relay_address);

// Stores a round's answers (the caller holds the state lock): each under the id of the first
// listed server equal to the job's entry in every field; answers of entries no longer listed are
// dropped, and all of them when the relay setting differs from the round's.
void store_live_answers(const LiveServersAreas& areas, bool round_ru_relay,
                        std::vector<LiveServerAnswer> answers);
void store_live_answers(CoordinatorState& state, bool round_ru_relay,
                        std::vector<LiveServerAnswer> answers);

// One round: nothing at all while the game runs with the window in the background; otherwise the
// queries, the stored answers and a publish (also for an empty list).
[[nodiscard]] asio::awaitable<void> run_live_servers_round(LiveServersPort port);

}  // namespace kovra::runtime
