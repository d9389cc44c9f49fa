/*
 * Checks how timed readings of a network link are condensed into stalls, gaps, bad packets and
 * weakest signal. Counters only grow while a link lives, so the summary works on the step between
 * neighbouring readings and sets aside steps it cannot use. A stall is a standing counter right
 * after real traffic, which is why the order of the readings matters.
 */
#include "core/network/link_summary.h"

#include <gtest/gtest.h>

#include <vector>

namespace kovra::core {
namespace {

LinkReading at(std::uint64_t t, std::uint64_t rx, std::uint64_t bad = 0,
               std::optional<std::uint8_t> signal = std::nullopt) {
  return LinkReading{t, LinkSample{rx, 0, bad, signal}};
}

// A reading taken at a known time but without a sample.
LinkReading missing(std::uint64_t t) {
  return LinkReading{t, std::nullopt};
}

// Received-byte counters read every 5 s from t = 100.
std::vector<LinkReading> every_5s(std::initializer_list<std::uint64_t> rx) {
  std::vector<LinkReading> out;
  std::uint64_t t = 100;
  for (const auto r : rx) {
    out.push_back(at(t, r));
    t += 5;
  }
  return out;
}

// The longest stall is in seconds.
struct Expect {
  std::uint32_t stalls;
  std::uint64_t longest;
  bool gaps;
};

void expect_stalls(const std::vector<LinkReading>& readings, Expect e, const char* what) {
  const auto s = summarize_link_samples(readings);
  // Must stop here on an empty result, because the lines below dereference it.
  ASSERT_TRUE(s) << what;
  EXPECT_EQ(s->stalls, e.stalls) << what;
  EXPECT_EQ(s->longest_stall, e.longest) << what;
  EXPECT_EQ(s->gaps, e.gaps) << what;
  EXPECT_EQ(s->switches, 0u) << what;
}

TEST(SummarizeLinkSamples, TooFewReadings) {
  EXPECT_EQ(summarize_link_samples(std::vector<LinkReading>{}), std::nullopt);
  // Three readings but one sample: a step needs two.
  EXPECT_EQ(summarize_link_samples(std::vector<LinkReading>{at(1, 0), missing(2), missing(3)}),
            std::nullopt);
}

TEST(SummarizeLinkSamples, Stalls) {
  // Traffic of 20000 bytes in 5 s comes first, then the counter stands from t = 105 to 120, which
  // gives 15 s. The stall ends at the last standing reading, not at 125 where bytes flow again.
  expect_stalls(every_5s({10000, 30000, 30000, 30000, 30000, 40000}), {1, 15, false},
                "stall of 15 s");
  expect_stalls(every_5s({10000, 30000, 30000, 30000, 40000, 50000}), {1, 10, false},
                "moving again a reading earlier");
  expect_stalls(every_5s({10000, 30000, 30000, 40000}), {1, 5, false}, "one standing step");
  // The standing step from 105 to 109 is 4 s and does not count, while the 5 s step above does.
  expect_stalls({at(100, 10000), at(105, 30000), at(109, 30000), at(114, 40000)}, {0, 0, false},
                "a standing step of 4 s");
  expect_stalls(every_5s({500, 500, 500, 500, 500, 900}), {0, 0, false}, "standing from start");
  // 9995 bytes in 5 s are 1999 B/s, too slow for the stop to count as a stall; the next row has
  // 10000 bytes, 2000 B/s, and does count.
  expect_stalls(every_5s({0, 9995, 19990, 19990, 19990, 19990}), {0, 0, false},
                "after slow traffic (1999 B/s)");
  expect_stalls(every_5s({0, 10000, 10000, 10000}), {1, 10, false}, "running to the end");
  expect_stalls(every_5s({0, 10000, 10000, 20000, 30000, 30000, 30000, 40000}), {2, 10, false},
                "two stalls");
}

TEST(SummarizeLinkSamples, Gaps) {
  expect_stalls({at(100, 0), at(116, 50000)}, {0, 0, true}, "16 s apart");
  expect_stalls({at(100, 0), at(101, 0), at(101, 0)}, {0, 0, true}, "no time passed");
  // The stall runs from 105 to 115; the step to 120 is unusable since the counter fell.
  expect_stalls({at(100, 0), at(105, 20000), at(110, 20000), at(115, 20000), at(120, 10)},
                {1, 10, true}, "counter reset closes the stall at the previous reading");
  // The counter stands from 120 to 130 too, but no traffic was seen since the hole, so just the 5
  // s before it count.
  expect_stalls({at(100, 0), at(105, 20000), at(110, 20000), missing(115), at(120, 20000),
                 at(125, 20000), at(130, 20000)},
                {1, 5, true}, "after a hole the state starts afresh");
  // Readings without a sample at either end do not widen the span, so it runs from 100 to 110.
  const auto s = summarize_link_samples(
      std::vector<LinkReading>{missing(90), at(100, 0), missing(105), at(110, 10), missing(120)});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->from, 100u);
  EXPECT_EQ(s->to, 110u);
  EXPECT_TRUE(s->gaps);
}

TEST(SummarizeLinkSamples, SignalAndBadPackets) {
  // Bad packets are added up over usable steps. The jump from 12 to 100 falls in the 25 s step and
  // the one from 101 to 200 in the step where received bytes fell, so neither 88 nor 99 is added.
  // Readings without a signal do not lower the weakest value.
  const auto s = summarize_link_samples(
      std::vector<LinkReading>{at(100, 0, 5, 70), at(105, 100, 7), at(110, 200, 10, 55),
                               at(115, 300, 12, 80), at(140, 400, 100),  // unusable: 25 s
                               at(145, 500, 101), at(150, 400, 200)});   // unusable: counter fell
  ASSERT_TRUE(s);
  EXPECT_EQ(s->weakest_signal, 55);
  EXPECT_EQ(s->rx_bad, 8u);  // 2 + 3 + 2 + 1
  EXPECT_TRUE(s->gaps);
  const auto wired = summarize_link_samples(every_5s({0, 1}));
  ASSERT_TRUE(wired);
  EXPECT_EQ(wired->weakest_signal, std::nullopt);
  EXPECT_EQ(wired->from, 100u);
  EXPECT_EQ(wired->to, 105u);
}

}  // namespace
}  // namespace kovra::core
