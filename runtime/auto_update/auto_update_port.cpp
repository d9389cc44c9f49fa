/*
 * Forwards the automatic update loop's calls to the update commands.
 */
#include "runtime/auto_update/auto_update_port.h"

#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/update_state.h"

namespace kovra::runtime {

bool AutoUpdatePort::auto_install_candidate() const {
  return auto_install_candidate_locked(coordinator());
}

asio::awaitable<std::expected<UpdateCheckEnd, core::Problem>>
AutoUpdatePort::check_launcher_update() const {
  // The runtime:: prefix is needed: inside the class the plain name finds this member, which takes
  // no arguments, and hides the free function.
  return runtime::check_launcher_update(shared());
}

asio::awaitable<ActionResult> AutoUpdatePort::install_launcher_update(bool automatic) const {
  return runtime::install_launcher_update(shared(), automatic);
}

}  // namespace kovra::runtime
