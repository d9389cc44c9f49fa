#pragma once

// The link watch: while one game run lasts, the counters of the interface that carries the traffic
// to the game server, reduced at the end of the game to the summary the snapshot shows.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include <asio/awaitable.hpp>

#include "core/network/link_summary.h"
#include "core/snapshot/checkup.h"
#include "runtime/network/connection_port.h"

namespace kovra::runtime {

// One sample every 5 s for a day.
inline constexpr std::size_t kLinkHistoryCap = 17'280;
inline constexpr auto kLinkSamplePeriod = std::chrono::seconds(5);
// The interface is looked up again every this many passes.
inline constexpr std::uint64_t kLinkLookupEvery = 6;

// What one watch has seen so far.
class LinkHistory {
 public:
  // The interface look-up of a pass: none keeps the adapter. The line to log when the adapter
  // changed (a marker is pushed then); the first adapter found is adopted silently.
  [[nodiscard]] std::optional<std::string> adopt(std::optional<std::string> found,
                                                 std::uint64_t now);
  // A reading; none is a marker.
  void push(std::optional<core::LinkSample> sample, std::uint64_t now);
  [[nodiscard]] const std::optional<std::string>& adapter() const { return adapter_; }
  // The summary with the watch's own switches and trimmed history; none with fewer than two
  // readings that hold counters.
  [[nodiscard]] std::optional<core::LinkSummary> summary() const;
  [[nodiscard]] std::size_t size() const { return readings_.size(); }

 private:
  std::optional<std::string> adapter_;
  std::deque<core::LinkReading> readings_;
  std::uint32_t switches_ = 0;
  bool trimmed_ = false;
};

// "LinkSummary { from: 10, to: 70, ... }" as the log lines print it.
[[nodiscard]] std::string link_summary_text(const core::LinkSummary& summary);

// Follows the game run `run` until it ends (or a newer one starts), then stores its summary as the
// state's last_link while no newer run has begun. The cancel signal ends it without a trace.
asio::awaitable<void> watch_link(ConnectionPort port, std::uint64_t run);

}  // namespace kovra::runtime
