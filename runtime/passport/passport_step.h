#pragma once

// The first step of the readiness evaluation: which passport document stands for the selected
// server, whether it passes its checks, and keeping a newly accepted one. Every failure becomes a
// rejected passport with its reason; the evaluation itself always goes on.

#include "core/catalog/passport.h"
#include "core/records/user_config.h"
#include "core/snapshot/readiness.h"
#include "runtime/passport/passport_port.h"

#include <asio/awaitable.hpp>

#include <optional>

namespace kovra::runtime {

struct PassportStep {
  core::PassportState state;
  std::optional<core::AcceptedPassport> accepted;  // present exactly when the state is ACCEPTED
};

// Logs "passport {id}: accepted revision {n}" when a changed passport was kept. May start the
// server's passport fetch; a fetched document is handed to one evaluation only.
[[nodiscard]] asio::awaitable<PassportStep> evaluate_passport(PassportPort port,
                                                              core::Server server);

}  // namespace kovra::runtime
