#pragma once

// The record of the launcher's own host routes past the VPN, "state/vpn_routes.json".

#include <expected>
#include <filesystem>

#include "core/network/vpn_route_record.h"
#include "platform/base/clock.h"
#include "platform/base/error.h"

namespace kovra::platform {

// Empty when the file is missing; an error when it cannot be read or does not read.
[[nodiscard]] std::expected<core::RouteRecord, PlatformError> read_vpn_routes(
    const std::filesystem::path& data_dir);

// Stores the record whole. A file that does not read is kept beside it first, so routes it may
// still name can be found by hand.
[[nodiscard]] std::expected<void, PlatformError> save_vpn_routes(
    const std::filesystem::path& data_dir, const core::RouteRecord& record, const WallClock& wall);

}  // namespace kovra::platform
