#pragma once

// The launcher's own update as the coordinator state keeps it: what the last check found, and which
// version may be installed without asking the player.

#include <expected>
#include <optional>
#include <string>

namespace kovra::runtime {

class Coordinator;
struct CoordinatorState;

// One update check: the newer version found (none: up to date), or the failure's text ("timed
// out" when the caller's deadline passed).
using UpdateCheckOutcome = std::expected<std::optional<std::string>, std::string>;

// Stores the outcome and logs it when something changed ("launcher update: none", "launcher
// update: <v> available", "launcher update: check failed: <text>"). Gives the failure's text back
// so the caller can answer with it; none after a successful check.
[[nodiscard]] std::optional<std::string> record_update_check(Coordinator& coordinator,
                                                             UpdateCheckOutcome outcome);

// The available version when it may be installed without asking: automatic updates on, no launch
// pending, no install running, and not the version whose install was already tried. The caller
// holds the state lock.
[[nodiscard]] std::optional<std::string> auto_install_candidate(const CoordinatorState& state);

// The same question from outside the state lock.
[[nodiscard]] bool auto_install_candidate_locked(Coordinator& coordinator);

}  // namespace kovra::runtime
