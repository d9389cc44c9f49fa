#pragma once

// The game link during a game: from the interface counters that the link watch reads every few
// seconds to the one LinkSummary the snapshot and the log show.

#include <cstdint>
#include <optional>
#include <span>

#include "core/snapshot/checkup.h"

namespace kovra::core {

// One reading of the interface that leads to the game server; counters are running totals.
struct LinkSample {
  std::uint64_t rx_bytes = 0;
  std::uint64_t tx_bytes = 0;
  std::uint64_t rx_bad = 0;            // discarded plus faulty received packets
  std::optional<std::uint8_t> signal;  // Wi-Fi quality 0 to 100

  bool operator==(const LinkSample&) const = default;
};

struct LinkReading {
  std::uint64_t at = 0;              // Unix seconds
  std::optional<LinkSample> sample;  // none when the reading failed or the adapter changed

  bool operator==(const LinkReading&) const = default;
};

// Stalls are received traffic standing still for at least 5 s right after flowing at 2000 B/s
// or more. None with fewer than two readings that hold a sample; `switches` is left 0 for the
// watch to fill.
[[nodiscard]] std::optional<LinkSummary> summarize_link_samples(
    std::span<const LinkReading> readings);

}  // namespace kovra::core
