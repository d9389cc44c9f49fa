#pragma once

// The staff list of the signed-in player: refreshed from the site when due, at once after a key
// change.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <memory>

namespace kovra::runtime {

class Coordinator;

// One pass; most passes find nothing due and send nothing.
[[nodiscard]] asio::awaitable<void> refresh_staff(std::shared_ptr<Coordinator> coordinator);

// Runs one pass as a task of its own.
void spawn_staff_refresh(const std::shared_ptr<Coordinator>& coordinator,
                         const asio::any_io_executor& ex);

}  // namespace kovra::runtime
