#pragma once

// The connection checkup's judgement: from what the probes measured to the ordered findings the
// screen shows, and the one-line summary the log keeps of it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/network/probes.h"
#include "core/snapshot/checkup.h"

namespace kovra::core {

// Network findings first (reachability, proxy, hosts file, loss place, query statistics, VPN,
// clock), then the computer's. The same input always gives the same list.
[[nodiscard]] std::vector<Finding> evaluate_checkup(const CheckupInput& input);

// The fixed-date form of an HTTP Date header ("Sun, 06 Nov 1994 08:49:37 GMT") in Unix seconds.
[[nodiscard]] std::optional<std::uint64_t> parse_http_date(std::string_view text);

// The local clock minus the server's, from the first answered probe (data host, then Steam) that
// carries a readable Date header; none when no probe decides.
[[nodiscard]] std::optional<std::int64_t> clock_offset(const CheckupInput& input);

// One state from samples of the game window taken a few seconds apart: a window that was never
// seen answering counts as its last sample; any sign of life counts as fine.
[[nodiscard]] std::optional<GameWindowState> settle_game_state(
    std::span<const GameWindowState> samples);

// The checkup in one log line: the findings, then every measurement behind them.
[[nodiscard]] std::string checkup_summary_line(const CheckupInput& input,
                                               std::span<const Finding> findings);

// The host of an address ("https://user@Data.Example:443/x" gives "data.example"); none without
// "://" or with an empty host.
[[nodiscard]] std::optional<std::string> url_host(std::string_view address);

}  // namespace kovra::core
