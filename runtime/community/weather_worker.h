#pragma once

// The weather loop's round: the selected server's weather ("world.json") and next restart
// ("status.json") from the data host, each logged once per change of what went wrong.

#include <asio/awaitable.hpp>

#include <memory>

namespace kovra::runtime {

class Coordinator;

[[nodiscard]] asio::awaitable<void> weather_once(std::shared_ptr<Coordinator> coordinator);

}  // namespace kovra::runtime
