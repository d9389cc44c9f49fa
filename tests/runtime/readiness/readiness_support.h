#pragma once

// Small helpers of the readiness tests: a game install to hold in the state, and running a
// coordinator's ready work, blocking jobs included, until nothing moves.

#include "core/snapshot/internal_states.h"
#include "tests/support/coordinator_fixture.h"

namespace kovra::test {

inline core::GameInstall an_install() {
  core::GameInstall install;
  install.library_dir = "L";
  install.game_dir = "L/DayZ";
  return install;
}

inline void settle(CoordinatorFixture& f) {
  do {
    f.rt.drain();
  } while (f.rt.pool.run_all() > 0);
}

}  // namespace kovra::test
