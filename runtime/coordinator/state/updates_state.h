#pragma once

// The launcher's own updates: their area of the coordinator state.

#include "runtime/async/clock.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kovra::runtime {

// The launcher's own version, its update checks and installs.
struct UpdatesState {
  std::string launcher_version;
  bool self_update = false;
  std::optional<std::uint64_t> update_checked_at;
  std::optional<std::string> available_update;
  std::optional<std::string> attempted_update;
  bool update_checked = false;
  bool update_check_failed = false;
  bool update_checking = false;
  bool update_installing = false;
  std::uint64_t install_count = 0;  // raised as each install starts
  bool update_install_failed = false;
  // When the automatic update loop checks next; none: at once.
  std::optional<async::Clock::time_point> next_update_check;
};

}  // namespace kovra::runtime
