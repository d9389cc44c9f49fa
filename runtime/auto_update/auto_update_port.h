#pragma once

// The automatic update loop's port.

#include "runtime/actions/update_commands.h"
#include "runtime/coordinator/worker_port.h"

#include <asio/awaitable.hpp>

#include <expected>

namespace kovra::runtime {

// The automatic update round reads when the next check is due; the check and the install are the
// update commands' own.
struct AutoUpdateAreas {
  const UpdatesState& updates;
  static AutoUpdateAreas of(CoordinatorState& s) { return {updates_area(s)}; }
};

class AutoUpdatePort : public WorkerPort<AutoUpdateAreas> {
 public:
  using WorkerPort::WorkerPort;

  // Whether an available version may be installed without asking (auto_install_candidate).
  [[nodiscard]] bool auto_install_candidate() const;
  [[nodiscard]] asio::awaitable<std::expected<UpdateCheckEnd, core::Problem>>
  check_launcher_update() const;
  [[nodiscard]] asio::awaitable<ActionResult> install_launcher_update(bool automatic) const;
};

}  // namespace kovra::runtime
