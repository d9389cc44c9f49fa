/*
 * Turns raw ping results into loss, typical delay and spread, and reads a route trace to tell
 * where loss begins. The trace is judged backwards from the target, because loss at a middle hop
 * counts only if it carries on to the end.
 */
#include "core/network/link_stats.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace kovra::core {

std::optional<LinkStats> link_stats_from_pings(
    std::span<const std::optional<std::uint32_t>> round_trips) {
  if (round_trips.empty())
    return std::nullopt;
  LinkStats stats;
  // More than 2^32 queries never happen; saturate rather than wrap.
  stats.sent = static_cast<std::uint32_t>(
      std::min<std::size_t>(round_trips.size(), std::numeric_limits<std::uint32_t>::max()));
  std::vector<std::uint32_t> answers;
  for (const auto& rtt : round_trips) {
    if (rtt)
      answers.push_back(*rtt);
  }
  if (answers.empty()) {
    stats.lost = stats.sent;
    return stats;
  }
  std::sort(answers.begin(), answers.end());
  stats.lost =
      stats.sent - static_cast<std::uint32_t>(std::min<std::size_t>(answers.size(), stats.sent));
  // With an even count this is the upper middle: 10, 20, 30, 90 gives 30, and a spread of 60.
  const std::uint32_t median = answers[answers.size() / 2];
  stats.ping_ms = median;
  stats.spread_ms = answers.back() - median;
  return stats;
}

bool is_private_ipv4(const Ipv4Address& address) {
  const auto& o = address.octets;
  // The mask accepts 16 to 31 in the second octet: 31 & 0xF0 is 16, but 32 & 0xF0 is 32. 169.254
  // is the link-local range.
  return o[0] == 10 || (o[0] == 172 && (o[1] & 0xF0) == 16) || (o[0] == 192 && o[1] == 168) ||
         (o[0] == 169 && o[1] == 254);
}

std::optional<LossStart> loss_place(std::span<const TraceHop> trace) {
  const auto reached_it =
      std::find_if(trace.begin(), trace.end(), [](const TraceHop& hop) { return hop.reached; });
  if (reached_it == trace.end())
    return std::nullopt;
  const std::size_t reached = static_cast<std::size_t>(reached_it - trace.begin());
  if (trace[reached].answered >= trace[reached].sent)
    return std::nullopt;

  // Walk back over silent hops while the nearest answering hop also lost echoes.
  std::size_t start = reached;
  for (std::size_t i = start; i-- > 0;) {
    const TraceHop& hop = trace[i];
    // A silent hop proves nothing, as routers may ignore probes.
    if (hop.answered == 0)
      continue;
    // An answering hop without loss clears everything before it.
    if (hop.answered >= hop.sent)
      break;
    start = i;
  }
  const auto hop_number = [](std::size_t position) {
    return static_cast<std::uint32_t>(position + 1);
  };
  if (start == reached)
    return LossStart{hop_number(reached), LossPlace::Server};

  const auto answering =
      std::count_if(trace.begin() + static_cast<std::ptrdiff_t>(start), reached_it + 1,
                    [](const TraceHop& hop) { return hop.answered > 0; });
  // A start hop and the target alone are too little to name a place.
  if (answering < 3)
    return std::nullopt;

  // Stays at the target when no earlier hop has a public address.
  std::size_t first_public = reached;
  for (std::size_t i = 0; i < reached; ++i) {
    if (trace[i].address && !is_private_ipv4(*trace[i].address)) {
      first_public = i;
      break;
    }
  }
  LossPlace place = LossPlace::Beyond;
  if (start == 0) {
    // With first_public at 1, a start at position 1 or 2 is the provider's, and 3 lies beyond.
    place = LossPlace::Home;
  } else if (start <= first_public + 1) {
    place = LossPlace::Provider;
  }
  return LossStart{hop_number(start), place};
}

}  // namespace kovra::core
