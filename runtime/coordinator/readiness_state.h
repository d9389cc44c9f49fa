#pragma once

// The readiness record's companions in the coordinator state.

#include "core/snapshot/readiness.h"

#include <cstddef>
#include <string>

namespace kovra::runtime {

// What the last readiness line in the log said: the server, the state and the notice's kind.
struct ReadinessLogKey {
  std::string server_id;
  core::ReadinessState state = core::ReadinessState::Booting;
  std::size_t notice_kind = 0;
  bool operator==(const ReadinessLogKey&) const = default;
};

}  // namespace kovra::runtime
