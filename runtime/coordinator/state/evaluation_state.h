#pragma once

// The readiness evaluation's area of the coordinator state.

#include "core/snapshot/internal_states.h"
#include "core/snapshot/readiness.h"
#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/state/readiness_memory.h"

#include <cstddef>
#include <optional>
#include <string>

namespace kovra::runtime {

// What the last readiness line in the log said: the server, the state and the notice's kind.
struct ReadinessLogKey {
  std::string server_id;
  core::ReadinessState state = core::ReadinessState::Booting;
  std::size_t notice_kind = 0;
  bool operator==(const ReadinessLogKey&) const = default;
};

// What the readiness evaluation found last and keeps between its runs.
struct EvaluationState {
  std::optional<core::Readiness> readiness;
  std::optional<ReadinessLogKey> readiness_logged;
  RepeatRecord readiness_repeat;
  std::optional<core::GameInstall> game_install;
  bool steam_api_present = false;
  // The last readiness evaluation found no Steam folder: mods cannot be downloaded, whatever was
  // found before.
  bool steam_not_found = false;
  ServerAnswers server_answers;
  // The last line logged for a server reply that could not be read, until a server answers: a
  // server that keeps sending it is logged once, not every round.
  std::optional<std::string> unreadable_reply_logged;
  WorkshopDetailsCache workshop_details_cache;
};

}  // namespace kovra::runtime
