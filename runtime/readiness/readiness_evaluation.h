#pragma once

// The readiness evaluation: may the game start now for the selected server, and if not, why. It
// gathers facts through a fixed order of probes, each under its own deadline on the blocking pool,
// keeps some of them in the coordinator state for other parts of the launcher, fills the caller's
// readiness record and answers with the one reason that blocks the launch or with everything the
// game start needs. It never publishes and wakes no loop: its callers store the record and publish.
// Two evaluations may run at once (the readiness round and the play flow).

#include "core/records/user_config.h"
#include "core/snapshot/internal_states.h"
#include "core/snapshot/problem.h"
#include "core/snapshot/readiness.h"
#include "platform/steam/workshop_items.h"
#include "runtime/readiness/evaluation_port.h"

#include <asio/awaitable.hpp>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kovra::runtime {

// One of the server's mods as the game start takes it.
struct LaunchMod {
  std::string id;      // Workshop item id
  std::string folder;  // the installed item's folder; empty when the item is not installed
  bool not_installed = false;
  bool operator==(const LaunchMod&) const = default;
};

struct LaunchPlan {
  core::GameInstall game;
  std::vector<LaunchMod> mods;  // in the order of the server's mod list
  std::vector<std::string> arguments;
  bool operator==(const LaunchPlan&) const = default;
};

struct ReadinessBlocked {
  core::ReadinessState state = core::ReadinessState::Booting;
  core::Problem problem;
  bool operator==(const ReadinessBlocked&) const = default;
};

using ReadinessOutcome = std::variant<ReadinessBlocked, LaunchPlan>;

struct ReadinessEvaluation {
  core::Readiness readiness;
  ReadinessOutcome outcome;
};

// `processes`: the running image names when the caller has just listed them; without them the
// evaluation lists them itself. `readiness`: a fresh record for the server, handed back with its
// passport, server, mods, mods_incomplete, client_version, version_unchecked and
// steam_login_unchecked set (after an early stop only what was reached), never state and notice.
// The evaluation owns the record: a caller may give it up and end while it still runs.
[[nodiscard]] asio::awaitable<ReadinessEvaluation> evaluate_readiness(
    EvaluationPort port, std::optional<std::string> profile_name,
    std::optional<std::vector<std::string>> processes, core::Server server,
    core::Readiness readiness);

// The mods of a launch: per mod of the list the first installed item with its id.
[[nodiscard]] std::vector<LaunchMod> collect_launch_mods(
    const std::vector<core::ModKey>& mods, const std::vector<platform::InstalledItem>& installed);

}  // namespace kovra::runtime
