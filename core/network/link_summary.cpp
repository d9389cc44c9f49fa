/*
 * Folds a time-ordered run of link readings into one LinkSummary. A first pass over the readings
 * that hold a sample gives the time range and the weakest signal. A second pass walks neighbouring
 * pairs and feeds the usable ones to Walk, which carries the stall state from step to step and
 * writes into the summary it refers to. An unusable pair closes the stall, so no stall spans a
 * hole in the readings.
 */
#include "core/network/link_summary.h"

#include <algorithm>

namespace kovra::core {

namespace {

constexpr std::uint64_t kMinStallSecs = 5;
constexpr std::uint64_t kFastBytesPerSec = 2000;
constexpr std::uint64_t kMaxStepSecs = 15;

// Walk::step relies on this check: its unsigned differences would wrap if a counter fell, and its
// division needs a dt of at least 1.
bool usable(const LinkReading& a, const LinkReading& b) {
  if (!a.sample || !b.sample || b.sample->rx_bytes < a.sample->rx_bytes ||
      b.sample->rx_bad < a.sample->rx_bad || b.at < a.at)
    return false;
  const std::uint64_t dt = b.at - a.at;
  return dt >= 1 && dt <= kMaxStepSecs;
}

struct Walk {
  explicit Walk(LinkSummary& summary) : out(summary) {}

  LinkSummary& out;
  bool in_stall = false;
  std::uint64_t stall_start = 0;
  bool was_fast = false;

  void end_stall(std::uint64_t at) {
    if (!in_stall)
      return;
    const std::uint64_t length = at >= stall_start ? at - stall_start : 0;
    if (length >= kMinStallSecs) {
      ++out.stalls;
      out.longest_stall = std::max(out.longest_stall, length);
    }
    in_stall = false;
  }

  // Bytes 0, 9000, 9000, 9000, 12000 read at seconds 0, 3, 6, 9, 12: the first step is fast at
  // 3000 B/s, the stall starts at 3, and the last step ends it at 9, so it counts with 6 s.
  void step(const LinkReading& a, const LinkReading& b) {
    const std::uint64_t rise = b.sample->rx_bytes - a.sample->rx_bytes;
    if (rise == 0) {
      if (in_stall || was_fast) {
        if (!in_stall)
          stall_start = a.at;
        in_stall = true;
      } else {
        in_stall = false;
        was_fast = false;
      }
    } else {
      end_stall(a.at);
      was_fast = rise / (b.at - a.at) >= kFastBytesPerSec;
    }
    out.rx_bad += b.sample->rx_bad - a.sample->rx_bad;
  }
};

}  // namespace

std::optional<LinkSummary> summarize_link_samples(std::span<const LinkReading> readings) {
  std::vector<const LinkReading*> present;
  for (const auto& r : readings) {
    if (r.sample)
      present.push_back(&r);
  }
  if (present.size() < 2)
    return std::nullopt;
  LinkSummary summary;
  summary.from = present.front()->at;
  summary.to = present.back()->at;
  summary.gaps = present.size() != readings.size();
  for (const auto* r : present) {
    if (r->sample->signal &&
        (!summary.weakest_signal || *r->sample->signal < *summary.weakest_signal))
      summary.weakest_signal = r->sample->signal;
  }

  Walk walk(summary);
  std::optional<std::uint64_t> last_usable_end;  // `at` of the last usable step's second reading
  bool after_unusable = false;
  for (std::size_t i = 0; i + 1 < readings.size(); ++i) {
    const LinkReading& a = readings[i];
    const LinkReading& b = readings[i + 1];
    if (!usable(a, b)) {
      if (!after_unusable) {
        // Nothing is known after the last usable reading, so the stall is measured only up to
        // there.
        if (last_usable_end)
          walk.end_stall(*last_usable_end);
        walk.in_stall = false;
        summary.gaps = true;
        after_unusable = true;
      }
      continue;
    }
    if (after_unusable) {
      walk.in_stall = false;
      walk.was_fast = false;
      after_unusable = false;
    }
    walk.step(a, b);
    last_usable_end = b.at;
  }
  if (!after_unusable)
    walk.end_stall(summary.to);
  summary.switches = 0;
  return summary;
}

}  // namespace kovra::core
