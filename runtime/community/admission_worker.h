#pragma once

// The admission loop's round: whether the selected server lets players in, and its queue, from the
// data host's "admission.json". It never publishes: a changed line wakes the readiness loop, whose
// round evaluates and publishes.

#include <asio/awaitable.hpp>

#include <memory>

namespace kovra::runtime {

class Coordinator;

[[nodiscard]] asio::awaitable<void> admission_once(std::shared_ptr<Coordinator> coordinator);

}  // namespace kovra::runtime
