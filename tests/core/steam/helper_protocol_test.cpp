/*
 * Checks the line protocol a helper process writes, the parsing of item ids, and the pass-by-pass
 * logic that drives downloads through a Steam port. The pass tests use ScriptedSteam, whose
 * answers the test sets between passes, and Runner, which keeps the run state and counts the
 * passes. Time is measured purely in passes, so limits are checked by exact pass numbers without
 * any waiting. A pass returns the messages to write and, once the helper should stop, an exit
 * reason.
 */
#include "core/steam/helper_protocol.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kovra::core {
namespace {

using Msg = HelperMessage;
// The literal is split because a hex escape takes in every hex digit that follows. Written as one
// piece, the "d" of "dzl" would become part of the escape.
const std::string kMark =
    "\x1e"
    "dzl ";

// ---- lines ----------------------------------------------------------------------------------

TEST(HelperLine, FormatTable) {
  struct Row {
    HelperMessage message;
    std::string text;
  };
  // The order differs between struct and line. The struct holds id, downloaded, total and state,
  // while the line puts the state straight after the id: Item{"123", 10, 20, 5} becomes "item 123
  // 5 10 20".
  const Row rows[] = {
      {Msg::Ready{}, "ready"},
      {Msg::Item{"123", 10, 20, 5}, "item 123 5 10 20"},
      {Msg::Item{"18446744073709551615", 18446744073709551615u, 0, 4294967295u},
       "item 18446744073709551615 4294967295 18446744073709551615 0"},
      {Msg::Error{"0042", -5}, "error 0042 -5"},
      {Msg::Error{"7", 16}, "error 7 16"},
      {Msg::Fail{ModsJobProblem::Unsupported{}}, "fail unsupported"},
      {Msg::Fail{ModsJobProblem::SteamUnavailable{}}, "fail steam"},
      {Msg::Fail{ModsJobProblem::SignedOut{}}, "fail signed-out"},
      {Msg::Fail{ModsJobProblem::ItemFailed{"1", 9}}, "fail helper"},
      {Msg::Fail{ModsJobProblem::Stalled{}}, "fail stalled"},
      {Msg::Fail{ModsJobProblem::HelperFailed{}}, "fail helper"},
      {Msg::Done{}, "done"},
  };
  for (const auto& row : rows) {
    const auto line = format_helper_line(row.message);
    EXPECT_EQ(line, kMark + row.text);
    // Every line reads back as its message; an item's failure reads back as the helper's.
    const bool item_failed = row.text == "fail helper";
    // Writing ItemFailed loses its id and code, because both it and HelperFailed become "fail
    // helper". The round trip can therefore only give back HelperFailed for that text.
    EXPECT_EQ(parse_helper_line(line),
              item_failed ? HelperMessage(Msg::Fail{ModsJobProblem::HelperFailed{}}) : row.message)
        << line;
  }
}

TEST(HelperLine, ParseTable) {
  struct Row {
    std::string line;
    std::optional<HelperMessage> want;
  };
  // Only the text after the last mark counts: anything before it is ignored, and a bad message
  // there is not rescued by a good one earlier. Numbers may carry one plus sign, ids may not. The
  // state must fit 32 unsigned bits, so 4294967296 fails, and an error code must fit a signed
  // 32-bit integer. Ids keep their leading zeros. A missing or extra word rejects the line, yet an
  // unknown single reason after "fail" still reads as HelperFailed.
  const Row rows[] = {
      {kMark + "item 123 5 10 20", Msg::Item{"123", 10, 20, 5}},
      {kMark + "item 123 5 10 20 6", std::nullopt},
      {kMark + "item 123 5 10", std::nullopt},
      {kMark + "item 123 +5 +10 +20", Msg::Item{"123", 10, 20, 5}},
      {kMark + "item 123 ++5 10 20", std::nullopt},
      {kMark + "item 123 -5 10 20", std::nullopt},
      {kMark + "item 123 4294967296 10 20", std::nullopt},
      {kMark + "item 123 1 18446744073709551616 0", std::nullopt},
      {kMark + "item +123 1 2 3", std::nullopt},
      {kMark + "item 12a 1 2 3", std::nullopt},
      {kMark + "item 18446744073709551615 1 2 3", Msg::Item{"18446744073709551615", 2, 3, 1}},
      {kMark + "item 18446744073709551616 1 2 3", std::nullopt},
      {kMark + "item 00000000000000000000000000000123 1 2 3",
       Msg::Item{"00000000000000000000000000000123", 2, 3, 1}},
      {kMark + "error 1 -5", Msg::Error{"1", -5}},
      {kMark + "error 1 +5", Msg::Error{"1", 5}},
      {kMark + "error 1 -2147483648", Msg::Error{"1", -2147483648}},
      {kMark + "error 1 2147483648", std::nullopt},
      {kMark + "error 1 -2147483649", std::nullopt},
      {kMark + "error 1 -", std::nullopt},
      {kMark + "error 1", std::nullopt},
      {kMark + "fail", std::nullopt},
      {kMark + "fail whatever", Msg::Fail{ModsJobProblem::HelperFailed{}}},
      {kMark + "fail steam extra", std::nullopt},
      {kMark + "Ready", std::nullopt},
      {kMark + "ready now", std::nullopt},
      {kMark, std::nullopt},
      {kMark + "hello", std::nullopt},
      {"ready", std::nullopt},
      {"dzl ready", std::nullopt},
      {"other output " + kMark + "done", Msg::Done{}},
      {kMark + "fail steam" + kMark + "done", Msg::Done{}},
      {kMark + "done" + kMark + "bogus", std::nullopt},
      {kMark + " \t\f done \r\n", Msg::Done{}},
      {kMark + "item\t1\t2\t3\t4", Msg::Item{"1", 3, 4, 2}},
      {kMark + "done\v", std::nullopt},  // a vertical tab is not a word break
  };
  for (const auto& row : rows)
    EXPECT_EQ(parse_helper_line(row.line), row.want) << row.line;
}

TEST(WorkshopId, Table) {
  struct Row {
    std::string text;
    bool valid;
  };
  // The limit is on the value, not the length: 2^64 - 1 passes even behind a long run of zeros,
  // while 2^64 fails. A valid id comes back as the same text, zeros included, and signs or spaces
  // are refused instead of trimmed.
  const Row rows[] = {
      {"1", true},
      {"0", true},
      {"18446744073709551615", true},
      {"000000000000000000000000018446744073709551615", true},
      {"18446744073709551616", false},
      {"99999999999999999999", false},
      {"", false},
      {"+1", false},
      {"-1", false},
      {" 1", false},
      {"1 ", false},
      {"1a", false},
      {"\xd9\xa1", false},  // a digit of another script
  };
  for (const auto& row : rows) {
    EXPECT_EQ(parse_workshop_id(row.text),
              row.valid ? std::optional<std::string>(row.text) : std::nullopt)
        << row.text;
  }
}

TEST(HelperArgs, ItemIds) {
  const std::vector<std::string_view> args = {"1",
                                              "x",
                                              "+2",
                                              "007",
                                              "18446744073709551616",
                                              "\xff"
                                              "1",
                                              "",
                                              "+",
                                              "3"};
  // Arguments that are not numbers or overflow 64 bits are skipped without stopping the rest, and
  // order is kept. Unlike parse_workshop_id, this accepts a leading plus, so "+2" gives 2, and
  // "007" gives 7.
  EXPECT_EQ(helper_item_ids(args), (std::vector<std::uint64_t>{1, 2, 7, 3}));

  std::vector<std::string> many;
  for (int i = 0; i < 300; ++i)
    many.push_back(std::to_string(i + 1));
  // The views point into the strings of many, so that vector must be complete before they are
  // taken and must not change afterwards. The bad first argument shows that the limit of 256
  // counts accepted ids: counting raw arguments would end at 255.
  std::vector<std::string_view> views = {"skip-me"};
  for (const auto& id : many)
    views.push_back(id);
  const auto ids = helper_item_ids(views);
  ASSERT_EQ(ids.size(), 256u);
  EXPECT_EQ(ids.front(), 1u);
  EXPECT_EQ(ids.back(), 256u);
}

// ---- passes ---------------------------------------------------------------------------------

class ScriptedSteam : public HelperSteamPort {
 public:
  bool logged_on = true;
  // An id with no entry reads as 0, meaning no flags. Subscribing or requesting a download does
  // not alter this map, so a test must set each new state itself.
  std::map<std::uint64_t, std::uint32_t> states;
  std::map<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>> figures;
  std::set<std::uint64_t> refuse_subscribe;
  std::vector<SteamEvent> events;  // delivered at the next pump
  // Reading a counter with [] adds an entry of 0. A test that checks for an empty map must not
  // look up an id in it first.
  std::map<std::uint64_t, int> subscribes, downloads, state_reads;

  bool user_logged_on() override { return logged_on; }
  // std::exchange empties the queue as it hands it over, so each scripted event is seen by one
  // pass only.
  std::vector<SteamEvent> pump_events() override { return std::exchange(events, {}); }
  std::uint32_t item_state(std::uint64_t id) override {
    ++state_reads[id];
    return states[id];
  }
  bool subscribe_item(std::uint64_t id) override {
    // The call is counted before the refusal is decided, so refused attempts show up in the
    // counter too.
    ++subscribes[id];
    return !refuse_subscribe.contains(id);
  }
  void download_item(std::uint64_t id) override { ++downloads[id]; }
  std::optional<std::pair<std::uint64_t, std::uint64_t>> download_info(std::uint64_t id) override {
    const auto it = figures.find(id);
    if (it == figures.end())
      return std::nullopt;
    return it->second;
  }
};

struct Runner {
  ScriptedSteam steam;
  HelperRun run;
  int passes = 0;

  explicit Runner(std::vector<std::uint64_t> ids) : run(start_helper_run(ids)) {}

  HelperPassResult pass(bool input_ended = false) {
    // Counting starts at 1 with the first pass, so pass numbers in the tests include the passes
    // made before until_output().
    ++passes;
    return run_helper_pass(run, steam, input_ended);
  }

  // Runs passes until one ends the helper or writes a line; returns that pass's number and result.
  std::pair<int, HelperPassResult> until_output(int limit = 2000) {
    for (int i = 0; i < limit; ++i) {
      auto r = pass();
      if (r.exit || !r.lines.empty())
        return {passes, r};
    }
    // Reaching the limit gives an empty result, so a run that never produces output fails the
    // test's comparison instead of looping forever.
    return {passes, {}};
  }
};

TEST(HelperPass, NoItemsIsDoneAtOnce) {
  Runner r({});
  const auto out = r.pass();
  EXPECT_EQ(out.lines, (std::vector<HelperMessage>{Msg::Done{}}));
  EXPECT_EQ(out.exit, HelperExit::Done);
}

// The closed input is noticed before any item is looked at, which the empty state_reads map
// proves.
TEST(HelperPass, ClosedInputStopsWithoutALine) {
  Runner r({5});
  const auto out = r.pass(true);
  EXPECT_TRUE(out.lines.empty());
  EXPECT_EQ(out.exit, HelperExit::InputEnded);
  EXPECT_TRUE(r.steam.state_reads.empty());
}

// Nine signed-out passes are tolerated and the tenth in a row ends the run. The signed-in pass in
// the middle sets the count back to zero; without that, the first pass of the second loop would
// already exit.
TEST(HelperPass, TenSignedOutPassesInARow) {
  Runner r({5});
  r.steam.states[5] = kItemSubscribed | kItemDownloading;
  r.steam.logged_on = false;
  for (int i = 0; i < 9; ++i)
    EXPECT_FALSE(r.pass().exit) << i;
  r.steam.logged_on = true;
  EXPECT_FALSE(r.pass().exit);  // a signed-in pass starts the count again
  r.steam.logged_on = false;
  for (int i = 0; i < 9; ++i)
    EXPECT_FALSE(r.pass().exit) << i;
  const auto out = r.pass();
  EXPECT_EQ(out.exit, HelperExit::SignedOut);
  EXPECT_EQ(out.lines, (std::vector<HelperMessage>{Msg::Fail{ModsJobProblem::SignedOut{}}}));
  EXPECT_EQ(format_helper_line(out.lines[0]), kMark + "fail signed-out");
}

// One refused item does not stop the others or change the exit, which is still Done. Item 6 is
// both installed and confirmed in the same pass, so a single pass yields the error, the item line
// and the end. State 5 is subscribed (1) plus installed (4).
TEST(HelperPass, RefusedSubscriptionFailsAtOnce) {
  Runner r({5, 6});
  r.steam.refuse_subscribe = {5};
  r.steam.states[6] = kItemSubscribed | kItemInstalled;
  r.steam.events = {{SteamEvent::Kind::Downloaded, 1, 6}};
  const auto out = r.pass();
  EXPECT_EQ(out.lines,
            (std::vector<HelperMessage>{Msg::Error{"5", 2}, Msg::Item{"6", 0, 0, 5}, Msg::Done{}}));
  EXPECT_EQ(out.exit, HelperExit::Done);
}

// Pass 1 sends the only subscription request. The state never shows it as subscribed, so after 40
// more passes, at pass 41, the item fails with code 16.
TEST(HelperPass, UnsubscribedItemTimesOutAfterFortyPasses) {
  Runner r({5});
  EXPECT_EQ(r.pass().lines, (std::vector<HelperMessage>{Msg::Item{"5", 0, 0, 0}}));
  EXPECT_EQ(r.steam.subscribes[5], 1);
  const auto [at, out] = r.until_output();
  EXPECT_EQ(at, 41);
  EXPECT_EQ(out.lines, (std::vector<HelperMessage>{Msg::Error{"5", 16}, Msg::Done{}}));
  EXPECT_EQ(r.steam.subscribes[5], 1);
}

TEST(HelperPass, DownloadThroughToDone) {
  Runner r({5});
  EXPECT_EQ(r.pass().lines, (std::vector<HelperMessage>{Msg::Item{"5", 0, 0, 0}}));

  // The pending state leads to one download request, and the later passes do not repeat it. 0x21
  // in the line is subscribed (1) plus pending (0x20).
  r.steam.states[5] = kItemSubscribed | kItemDownloadPending;
  EXPECT_EQ(r.pass().lines, (std::vector<HelperMessage>{Msg::Item{"5", 0, 0, 0x21}}));
  EXPECT_EQ(r.steam.downloads[5], 1);

  r.steam.states[5] = kItemSubscribed | kItemDownloading;
  r.steam.figures[5] = {10, 100};
  EXPECT_EQ(r.pass().lines, (std::vector<HelperMessage>{Msg::Item{"5", 10, 100, 0x11}}));
  EXPECT_TRUE(r.pass().lines.empty());  // nothing changed: no line
  r.steam.figures[5] = {60, 100};
  EXPECT_EQ(r.pass().lines, (std::vector<HelperMessage>{Msg::Item{"5", 60, 100, 0x11}}));

  r.steam.states[5] = kItemSubscribed | kItemInstalled;
  const auto installed = r.pass();
  // The scripted figures are still 60 of 100, yet the line carries zeros, so download figures are
  // not reported for an installed item.
  EXPECT_EQ(installed.lines, (std::vector<HelperMessage>{Msg::Item{"5", 0, 0, 5}}));
  EXPECT_FALSE(installed.exit);  // the download is not confirmed yet

  r.steam.events = {{SteamEvent::Kind::Downloaded, 1, 5}};
  const auto done = r.pass();
  EXPECT_EQ(done.lines, (std::vector<HelperMessage>{Msg::Done{}}));
  EXPECT_EQ(done.exit, HelperExit::Done);
  EXPECT_EQ(r.steam.downloads[5], 1);
}

// An installed item is asked for once in case a newer copy exists. If no confirmation arrives, the
// wait runs out and the item counts as finished instead of failed.
TEST(HelperPass, InstalledItemIsAskedOnceThenDoneAfterTheWait) {
  Runner r({5});
  r.steam.states[5] = kItemSubscribed | kItemInstalled;
  EXPECT_EQ(r.pass().lines, (std::vector<HelperMessage>{Msg::Item{"5", 0, 0, 5}}));
  EXPECT_EQ(r.steam.downloads[5], 1);
  const auto [at, out] = r.until_output();
  EXPECT_EQ(at, 121);  // 120 passes counted after the request
  EXPECT_EQ(out.exit, HelperExit::Done);
  EXPECT_EQ(r.steam.downloads[5], 1);
}

TEST(HelperPass, FailedDownloadNoticeFailsTheItemOnce) {
  Runner r({5, 6});
  r.steam.states[5] = kItemSubscribed | kItemDownloading;
  r.steam.states[6] = kItemSubscribed | kItemDownloading;
  (void)r.pass();
  // Only the first event has an effect. The second concerns an item that has just failed and must
  // not produce another error, and id 77 is not part of this run.
  r.steam.events = {{SteamEvent::Kind::Downloaded, 9, 5},
                    {SteamEvent::Kind::Subscribed, 2, 5},
                    {SteamEvent::Kind::Downloaded, 9, 77}};
  const int reads_before = r.steam.state_reads[5];
  const auto out = r.pass();
  EXPECT_EQ(out.lines, (std::vector<HelperMessage>{Msg::Error{"5", 9}}));
  EXPECT_EQ(r.steam.state_reads[5], reads_before);  // not looked at again
  EXPECT_FALSE(out.exit);                           // item 6 is still downloading
}

// A request followed by 120 quiet passes is repeated on the next one, so requests are 121 passes
// apart: passes 1, 122 and 243. After the third the item times out at pass 364, which is 1 + 3 ×
// 121.
TEST(HelperPass, QuietItemIsAskedThreeTimesThenTimesOut) {
  Runner r({5});
  r.steam.states[5] = kItemSubscribed | kItemInstalled | kItemNeedsUpdate;
  EXPECT_EQ(r.pass().lines, (std::vector<HelperMessage>{Msg::Item{"5", 0, 0, 0xD}}));
  EXPECT_EQ(r.steam.downloads[5], 1);
  for (int i = 0; i < 120; ++i)
    (void)r.pass();
  EXPECT_EQ(r.steam.downloads[5], 1);
  (void)r.pass();  // pass 122
  EXPECT_EQ(r.steam.downloads[5], 2);
  const auto [at, out] = r.until_output();
  EXPECT_EQ(r.steam.downloads[5], 3);
  EXPECT_EQ(at, 364);
  EXPECT_EQ(out.lines, (std::vector<HelperMessage>{Msg::Error{"5", 16}, Msg::Done{}}));
}

// The request is made in pass 1, and 100 quiet passes follow. The downloading state in pass 102
// clears the count, so the second request comes after 120 further quiet passes, at pass 223.
// Without the reset it would come at pass 122.
TEST(HelperPass, ActivityResetsTheQuietCount) {
  Runner r({5});
  r.steam.states[5] = kItemSubscribed;
  (void)r.pass();
  for (int i = 0; i < 100; ++i)
    (void)r.pass();
  r.steam.states[5] = kItemSubscribed | kItemDownloading;
  (void)r.pass();
  r.steam.states[5] = kItemSubscribed;
  for (int i = 0; i < 120; ++i)
    (void)r.pass();
  EXPECT_EQ(r.steam.downloads[5], 1);
  (void)r.pass();
  EXPECT_EQ(r.steam.downloads[5], 2);
}

}  // namespace
}  // namespace kovra::core
