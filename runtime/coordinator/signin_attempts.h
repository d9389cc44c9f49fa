#pragma once

// The sign-in attempt that may be under way, shared between the flow that runs it and the state.

#include <atomic>

namespace kovra::runtime {

struct SigninAttempt {
  std::atomic<bool> closed = false;
};

}  // namespace kovra::runtime
