#pragma once

// The weather loop's round: the selected server's weather ("world.json") and next restart
// ("status.json") from the data host, each logged once per change of what went wrong.

#include "runtime/community/instance_docs_port.h"

#include <asio/awaitable.hpp>

namespace kovra::runtime {

[[nodiscard]] asio::awaitable<void> weather_once(InstanceDocsPort port);

}  // namespace kovra::runtime
