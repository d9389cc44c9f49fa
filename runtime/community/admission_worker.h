#pragma once

// The admission loop's round: whether the selected server lets players in, and its queue, from the
// data host's "admission.json". It never publishes: a changed line wakes the readiness loop, whose
// round evaluates and publishes.

#include "runtime/community/instance_docs_port.h"

#include <asio/awaitable.hpp>

namespace kovra::runtime {

[[nodiscard]] asio::awaitable<void> admission_once(InstanceDocsPort port);

}  // namespace kovra::runtime
