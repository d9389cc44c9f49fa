#pragma once

// Starts a server's passport fetch as a task of its own, for the passport step: nothing waits for
// it, and its outcome reaches a later evaluation through the server's fetch entry.

#include "core/records/user_config.h"
#include "runtime/passport/passport_port.h"

#include <asio/any_io_executor.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace kovra::runtime {

void start_passport_fetch(const PassportPort& port, const asio::any_io_executor& ex,
                          core::Server server, std::string passport_url, std::string passport_key,
                          std::optional<std::uint64_t> accepted_revision, bool stored_accepted,
                          std::uint64_t fetch_serial);

}  // namespace kovra::runtime
