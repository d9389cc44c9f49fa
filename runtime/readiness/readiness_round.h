#pragma once

// One round of the readiness loop: reloads the server list, lists the running processes once,
// keeps the game run and the launch watch, starts the watchers of a run, builds the readiness
// record (a short form while the game runs, else through the evaluation), stores it while it is
// current and starts the follow-ups (the automatic mods request, the Steam restart for mods).

#include "runtime/readiness/readiness_port.h"

#include <asio/awaitable.hpp>

#include <optional>

namespace kovra::runtime {

// The record of a round without a server: the list's problem, NO_SERVERS without one, and a
// launcher update when the catalog is in a format this build does not read.
[[nodiscard]] core::Readiness no_server_record(const std::optional<core::ConfigError>& error);

// The round; reports nothing.
asio::awaitable<void> run_readiness_round(ReadinessRoundPort port);

}  // namespace kovra::runtime
