#pragma once

// Records the coordinator keeps per server and per launch: passport fetch status, the pending
// launch and the last mod-files check.

#include "core/snapshot/errors.h"
#include "core/snapshot/mods.h"
#include "core/snapshot/problem.h"
#include "runtime/async/clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kovra::runtime {

struct PassportStatusEntry {
  std::optional<std::pair<std::uint64_t, std::uint64_t>> newer_format;  // (schema, revision)
  std::optional<core::DocumentError> last_error;
  std::string passport_url;
  std::string passport_key;
  async::Clock::time_point next_check{};
  std::uint64_t min_passport_revision = 0;
  std::uint64_t fetch_serial = 0;
  bool fetch_running = false;
  bool stale = false;
};

// How a watched launch ended: not known yet, without a problem, or with one.
struct LaunchOutcomeUnknown {
  bool operator==(const LaunchOutcomeUnknown&) const = default;
};
struct LaunchEndedClean {
  bool operator==(const LaunchEndedClean&) const = default;
};
using LaunchOutcome = std::variant<LaunchOutcomeUnknown, LaunchEndedClean, core::Problem>;

struct PendingLaunch {
  std::string server_id;
  async::Clock::time_point started{};  // monotonic
  std::uint64_t started_unix = 0;
  LaunchOutcome outcome;
};

struct ModFilesCheck {
  std::string server_id;
  std::string mod_id;
  std::optional<std::string> local_version;  // the mod's local version when the check finished
  std::vector<core::ModFault> faults;
  core::ModCheckPhase phase = core::ModCheckPhase::Checking;
};

}  // namespace kovra::runtime
