/*
 * Checks the functions that read Steam's text logs and those that turn the readings into steady
 * answers. Log text is built from lines, oldest first, and parsed into a game update state, a
 * sign-in state or a time. Sign-in readings can then be merged and passed, with a clock value,
 * through a tracker that remembers earlier calls, so the order of those calls matters. The last
 * tests judge a game launch from how long it has been watched and how long the game was seen.
 * Times are passed in as plain values, so the limits are tested to the second without waiting.
 */
#include "core/steam/steam_logs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace kovra::core {
namespace {

using namespace std::chrono_literals;

// Adds the line ending after the last line too, so text without a final line feed needs its own
// test.
std::string join_lines(const std::vector<std::string>& lines, const char* eol = "\n") {
  std::string out;
  for (const auto& line : lines) {
    out += line;
    out += eol;
  }
  return out;
}

// ---- content log ----------------------------------------------------------------------------

constexpr const char* kQueued =
    "[2024-03-01 10:00:00] AppID 221100 state changed : Update Required,Fully Installed,";

TEST(ContentLog, Table) {
  using Applying = GameUpdateState::Applying;
  using Downloading = GameUpdateState::Downloading;
  using UpdatePaused = GameUpdateState::UpdatePaused;
  using UpdateQueued = GameUpdateState::UpdateQueued;
  using Validating = GameUpdateState::Validating;
  struct Row {
    const char* name;
    std::vector<std::string> lines;  // oldest first
    std::optional<GameUpdateState> want;
  };
  // One second after kQueued, though the rows rely on the order of the lines: several of them
  // carry "[x]" instead of a time and are still read.
  const std::string t = "[2024-03-01 10:00:01] ";
  // The newest state line gives the base answer and the newest update line after it can refine it.
  // "None" hands the decision back to the state line, while a value in another form of update line
  // gives no answer at all. A later client version line voids what came before, and an update line
  // without a state line is not enough. AppID 2211000 must not match 221100, although it begins
  // with the same digits.
  const Row rows[] = {
      {"state line alone", {kQueued}, UpdateQueued{}},
      {"app form downloading",
       {kQueued, t + "AppID 221100 App update changed : Running Update,Downloading,"},
       Downloading{}},
      {"app form staging only",
       {kQueued, t + "AppID 221100 App update changed : Running Update,Staging,"},
       Applying{}},
      {"app form staging while downloading",
       {kQueued, t + "AppID 221100 App update changed : Running Update,Downloading,Staging,"},
       Downloading{}},
      {"app form committing",
       {kQueued, t + "AppID 221100 App update changed : Running Update,Committing,"},
       Applying{}},
      {"app form verifying",
       {kQueued, t + "AppID 221100 App update changed : Running Update,Verifying Install,"},
       Validating{}},
      {"app form none leaves it to the state line",
       {kQueued, t + "AppID 221100 App update changed : None"},
       UpdateQueued{}},
      {"only the newest update line counts",
       {kQueued, t + "AppID 221100 App update changed : Running Update,Committing,",
        t + "AppID 221100 App update changed :  None "},
       UpdateQueued{}},
      {"other form with a value",
       {kQueued, t + "AppID 221100 Scheduler update changed : Running"},
       std::nullopt},
      {"other form with none",
       {kQueued, t + "AppID 221100 Scheduler update changed : None"},
       UpdateQueued{}},
      {"suspended and required",
       {"[2024-03-01 10:00:00] AppID 221100 state changed : Update Required,Fully "
        "Installed,(Suspended),"},
       UpdatePaused{}},
      {"suspended without required",
       {"[2024-03-01 10:00:00] AppID 221100 state changed : Fully Installed,(Suspended),"},
       std::nullopt},
      {"update running",
       {"[x] AppID 221100 state changed : Fully Installed,Update Running,"},
       Downloading{}},
      {"update started", {"[x] AppID 221100 state changed : Update Started"}, Downloading{}},
      {"fully installed", {"[x] AppID 221100 state changed : Fully Installed,"}, std::nullopt},
      {"items compare whole",
       {"[x] AppID 221100 state changed : Update Required Soon,"},
       std::nullopt},
      {"client version newer than the game's lines",
       {kQueued, "[2024-03-01 10:05:00] Client version: 1700000000"},
       std::nullopt},
      {"client version older than the state line",
       {"[2024-03-01 09:00:00] Client version: 1700000000", kQueued},
       UpdateQueued{}},
      {"other apps are passed over",
       {kQueued, "[x] AppID 2211000 state changed : Fully Installed,",
        "[x] AppID 1 state changed : Fully Installed,"},
       UpdateQueued{}},
      {"a state line that does not follow the marker",
       {"[x] AppID 221100 scheduler state changed : Update Required,"},
       std::nullopt},
      {"no state line",
       {t + "AppID 221100 App update changed : Running Update,Downloading,"},
       std::nullopt},
      {"nothing", {}, std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(read_content_log(join_lines(row.lines), "221100"), row.want) << row.name;
    // With CRLF a carriage return ends up behind the last word. If it were kept, "None" would no
    // longer compare equal and the rows that fall back to the state line would fail.
    EXPECT_EQ(read_content_log(join_lines(row.lines, "\r\n"), "221100"), row.want)
        << row.name << " (CRLF)";
  }
}

TEST(ContentLog, LastLineWithoutLineFeedCounts) {
  // kQueued is passed without any line ending. A reader that waits for a line feed before it
  // accepts a line would return nothing here.
  EXPECT_EQ(read_content_log(kQueued, "221100"), GameUpdateState{GameUpdateState::UpdateQueued{}});
}

// ---- connection log -------------------------------------------------------------------------

constexpr const char* kOn = "[2024-03-01 10:00:00] [Logged On,1,0] [U:1:5] session";
constexpr const char* kOff = "[2024-03-01 10:20:00] [Logged Off,3,0] [U:1:5] session";

// The duration is the settle time: how long a signed-out reading has to last before
// debounce_steam_sign_in accepts it. Zero means at once.
SteamSignInState out(SteadyDuration d) {
  return SteamSignInState::SignedOut{d};
}

TEST(ConnectionLog, Table) {
  struct Row {
    const char* name;
    std::vector<std::string> lines;  // oldest first
    SteamSignInState want;
  };
  // A plain sign-out by the player, Steam ending and coming straight back without an account.
  const std::vector<std::string> fast = {
      kOn,
      "[2024-03-01 10:00:30] user initiated logoff",
      "[2024-03-01 10:00:31] Log session ended",
      "  ",
      "[2024-03-01 10:00:33] Client version: 1700000000",
      "[2024-03-01 10:00:34] [Logged Off,0,0] [U:1:0] anonymous",
  };
  // Replaces one line of a copy of fast. Index 1 is the player's logoff, 2 the end of the session
  // and 4 the start of the next run, so each changed row breaks or stretches one link of that
  // chain.
  auto with = [&](std::size_t index, std::string line) {
    auto copy = fast;
    copy[index] = std::move(line);
    return copy;
  };
  // A signed-out line for [U:1:0] settles at once only if the whole chain holds: the player's
  // logoff, a session end and a new start at most 5 s later. The end is at 10:00:31, so a start at
  // 10:00:36 still gives 0 s, while 10:00:37 or a start before the end gives 15 s. A signed-out
  // line for a real account needs the player's logoff before it, otherwise the reading is Unknown.
  const Row rows[] = {
      {"logged on", {kOn}, SteamSignInState::SignedIn{}},
      {"logged off after logged on", {kOn, kOff}, SteamSignInState::Unknown{}},
      {"logged off after the player's logoff",
       {"[2024-03-01 10:19:59] user initiated logoff", kOff},
       out(10s)},
      {"newest line is the player's logoff",
       {kOn, "[2024-03-01 10:30:00] user initiated logoff"},
       out(10s)},
      {"session ended",
       {kOn, "[2024-03-01 10:30:00] Log session ended"},
       SteamSignInState::Unknown{}},
      {"new run of steam",
       {kOn, "[2024-03-01 10:30:00] Client version: 1"},
       SteamSignInState::Unknown{}},
      {"other head",
       {"[2024-03-01 10:00:00] [Connecting,1,0] [U:1:5]"},
       SteamSignInState::Unknown{}},
      {"no status line",
       {"[2024-03-01 10:00:00] nothing here", "[x] no comma ] [ here"},
       SteamSignInState::Unknown{}},
      {"only logged off", {kOff}, SteamSignInState::Unknown{}},
      {"anonymous after the player's logoff", fast, out(0s)},
      {"anonymous, gap of 5 s", with(4, "[2024-03-01 10:00:36] Client version: 1"), out(0s)},
      {"anonymous, gap of 6 s", with(4, "[2024-03-01 10:00:37] Client version: 1"), out(15s)},
      {"anonymous, start before the end", with(4, "[2024-03-01 10:00:30] Client version: 1"),
       out(15s)},
      {"anonymous, end line is not a session end", with(2, "[2024-03-01 10:00:31] something else"),
       out(15s)},
      {"anonymous, end line without time", with(2, "Log session ended"), out(15s)},
      {"anonymous, start line without time", with(4, "xx] Client version: 1"), out(15s)},
      {"anonymous, no logoff before a logon",
       with(1, "[2024-03-01 10:00:30] [Logged On,1,0] [U:1:5]"), out(15s)},
      {"anonymous, no earlier run", {"[2024-03-01 10:00:33] Client version: 1", fast[5]}, out(15s)},
      {"anonymous, no client version line", {fast[5]}, out(15s)},
      {"anonymous, plain start",
       {"[2024-03-01 10:00:33] Client version: 1",
        "[2024-03-01 10:00:34] [Logged Off,0,0] [U:1:0] a"},
       out(15s)},
      {"anonymous line after a logged off is read by its head",
       {kOn, "[2024-03-01 10:00:34] [Logged On,0,0] [U:1:0] a", kOff},
       SteamSignInState::Unknown{}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(read_connection_log(join_lines(row.lines)), row.want) << row.name;
    EXPECT_EQ(read_connection_log(join_lines(row.lines, "\r\n")), row.want)
        << row.name << " (CRLF)";
  }
  // Empty text has no line to judge and must give Unknown rather than a signed-out reading.
  EXPECT_EQ(read_connection_log(""), SteamSignInState{SteamSignInState::Unknown{}});
}

// ---- log time -------------------------------------------------------------------------------

// The standard library's calendar as the reference (the C library's timegm is not on every system).
std::int64_t utc(int year, int month, int day, int hour, int minute, int second) {
  // Takes real calendar dates; the rows with an impossible day pass the date they are expected to
  // roll over to.
  const std::chrono::sys_days date{std::chrono::year{year} / month / day};
  const auto at =
      date + std::chrono::hours{hour} + std::chrono::minutes{minute} + std::chrono::seconds{second};
  // Adding seconds makes the sum a time point in seconds, so count() is the number of seconds
  // since 1970-01-01.
  return static_cast<std::int64_t>(at.time_since_epoch().count());
}

TEST(LogTime, Table) {
  struct Row {
    std::string line;
    std::optional<std::int64_t> want;
  };
  // Days up to 31 are accepted in any month and roll over: February 2023 has 28 days, so the 31st
  // becomes 3 March, and in the leap year 2024 it becomes 2 March. Second 60 rolls into the next
  // minute, but 61 is refused, as are times before 1970. The row with the two-byte character is
  // split into two literals because the digit 1 after \xa9 would otherwise be read as part of the
  // hex escape.
  const Row rows[] = {
      {"[1970-01-01 00:00:00]", 0},
      {"[2024-02-29 12:34:56] text after", utc(2024, 2, 29, 12, 34, 56)},
      {"[2023-02-31 00:00:00]", utc(2023, 3, 3, 0, 0, 0)},
      {"[2024-02-31 00:00:00]", utc(2024, 3, 2, 0, 0, 0)},
      {"[2000-12-31 23:59:60]", utc(2001, 1, 1, 0, 0, 0)},
      {"[9999-12-31 23:59:59]", utc(9999, 12, 31, 23, 59, 59)},
      {"[2024/03/01T10:00:00]", utc(2024, 3, 1, 10, 0, 0)},  // separators are not tested
      {"[2024-+3-01 10:00:00]", utc(2024, 3, 1, 10, 0, 0)},
      {"[1969-12-31 23:59:59]", std::nullopt},
      {"[2024-13-01 00:00:00]", std::nullopt},
      {"[2024-00-01 00:00:00]", std::nullopt},
      {"[2024-01-00 00:00:00]", std::nullopt},
      {"[2024-01-32 00:00:00]", std::nullopt},
      {"[2024-01-01 24:00:00]", std::nullopt},
      {"[2024-01-01 00:60:00]", std::nullopt},
      {"[2024-01-01 00:00:61]", std::nullopt},
      {"[2024-01-01 00:00:0", std::nullopt},  // 19 bytes
      {" 2024-01-01 00:00:00]", std::nullopt},
      {"[2024-0a-01 00:00:00]", std::nullopt},
      {"[2024-+-01 00:00:00]x", std::nullopt},
      {"[2024\xc3\xa9"
       "1-01 00:00:00]",
       std::nullopt},  // a field boundary inside a character
      {"", std::nullopt},
  };
  for (const auto& row : rows)
    EXPECT_EQ(parse_log_time(row.line), row.want) << row.line;
}

// ---- combining readings ---------------------------------------------------------------------

TEST(EarlierSignInReading, Table) {
  const SteamSignInState in = SteamSignInState::SignedIn{};
  const SteamSignInState unknown = SteamSignInState::Unknown{};
  struct Row {
    SteamSignInState first, second, want;
  };
  // Of two signed-out readings the one with the shorter settle time wins, so 15 s and 10 s give 10
  // s. Signed out beats signed in, and Unknown gives way to either. Swapping the two arguments
  // does not change the result.
  const Row rows[] = {
      {out(15s), out(10s), out(10s)},
      {out(10s), out(15s), out(10s)},
      {in, out(15s), out(15s)},
      {out(15s), in, out(15s)},
      {in, unknown, in},
      {unknown, in, in},
      {unknown, unknown, unknown},
      {out(5s), unknown, out(5s)},
  };
  for (const auto& row : rows)
    EXPECT_EQ(earlier_sign_in_reading(row.first, row.second), row.want);
}

// ---- debounce -------------------------------------------------------------------------------

struct Step {
  // What the log said, whether Steam was running, the seconds since the scenario began, and the
  // answer expected from that call.
  SteamSignInState reading;
  bool running;
  int at_secs;
  SettledSignIn want;
};

// The tracker comes in by value, so a scenario works on its own copy and the same fresh tracker
// can start the next one.
void run_steps(const char* name, SteamSignInTracker tracker, const std::vector<Step>& steps) {
  const SteadyInstant origin{1000s};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const auto& s = steps[i];
    // Each call also updates the tracker, so a step depends on all steps before it and a scenario
    // cannot be reordered or thinned out freely.
    EXPECT_EQ(debounce_steam_sign_in(tracker, s.reading, s.running,
                                     origin + std::chrono::seconds(s.at_secs)),
              s.want)
        << name << ", step " << i << " at " << s.at_secs << " s";
  }
}

TEST(SignInDebounce, Scenarios) {
  using enum SettledSignIn;
  const SteamSignInState in = SteamSignInState::SignedIn{};
  const SteamSignInState unknown = SteamSignInState::Unknown{};
  SteamSignInTracker fresh;
  SteamSignInTracker closed_by_launcher;
  closed_by_launcher.phase = kSteamPhaseClosed;
  SteamSignInTracker started_by_launcher;
  started_by_launcher.phase = kSteamPhaseStarted;

  // The limit is inclusive: 9 s after the first signed-out reading is too early, 10 s is enough.
  run_steps("signed out settles after its time", fresh,
            {{out(10s), true, 0, Unknown},
             {out(10s), true, 9, Unknown},
             {out(10s), true, 10, SignedOut}});
  // The sign-in at 5 s discards the run begun at 0 s. A new one begins at 6 s and settles at 6 +
  // 10 = 16 s; until then the earlier SignedIn answer stands.
  run_steps("a signed-in reading answers at once and breaks the run", fresh,
            {{out(10s), true, 0, Unknown},
             {in, true, 5, SignedIn},
             {out(10s), true, 6, SignedIn},
             {out(10s), true, 15, SignedIn},
             {out(10s), true, 16, SignedOut}});
  // The reading asks for 10 s, but in this phase at least 15 s are needed, so the answer at 10 s
  // and 14 s is still Unknown.
  run_steps("phase 1 raises the settle time to 15 s", closed_by_launcher,
            {{out(10s), true, 0, Unknown},
             {out(10s), true, 10, Unknown},
             {out(10s), true, 14, Unknown},
             {out(10s), true, 15, SignedOut}});
  // The hold counts from Steam's return, not from its absence: back at 5 s, it ends at 5 + 90 = 95
  // s. The reading's own 10 s have long passed by then.
  run_steps("steam away, then back signed out: held for 90 s", fresh,
            {{out(10s), false, 0, Unknown},
             {out(10s), true, 5, Unknown},
             {out(10s), true, 50, Unknown},
             {out(10s), true, 94, Unknown},
             {out(10s), true, 95, SignedOut}});
  run_steps(
      "the launcher started steam: held for 90 s, phase 2 raises the settle time",
      started_by_launcher,
      {{out(0s), true, 0, Unknown}, {out(0s), true, 89, Unknown}, {out(0s), true, 90, SignedOut}});
  // The 60 s count from the first unknown reading at 10 s, so the answer lasts until just before
  // 70 s. Counting from the last signed-out reading at 0 s would already end it at 69 s.
  run_steps("unknown readings keep a signed-out answer for 60 s", fresh,
            {{out(0s), true, 0, SignedOut},
             {unknown, true, 10, SignedOut},
             {unknown, true, 69, SignedOut},
             {unknown, true, 70, Unknown},
             {unknown, true, 71, Unknown}});
  // Only a signed-out answer is carried across unknown readings; a signed-in one is given up on
  // the next call.
  run_steps("unknown after signed in answers unknown", fresh,
            {{in, true, 0, SignedIn}, {unknown, true, 1, Unknown}});
  // Without the reset, the unknown reading at 2 s would fall within the 60 s and still answer
  // SignedOut.
  run_steps(
      "steam not running resets everything", fresh,
      {{out(0s), true, 0, SignedOut}, {out(0s), false, 1, Unknown}, {unknown, true, 2, Unknown}});
  SteamSignInTracker signed_in_then_started;
  signed_in_then_started.last = SignedIn;
  signed_in_then_started.phase = kSteamPhaseStarted;
  // During the 90 s hold the answer is whatever was last settled, here SignedIn. The scenarios
  // that show Unknown in the hold simply had no earlier answer.
  run_steps("a held-back signed-out reading keeps the earlier answer", signed_in_then_started,
            {{out(0s), true, 0, SignedIn},
             {out(0s), true, 89, SignedIn},
             {out(0s), true, 90, SignedOut}});
  // The sign-in at 2 s ends the distrust left by the absence at 1 s. Without that, the signed-out
  // reading at 3 s would be held for 90 s.
  run_steps("back after a sign-in, steam is trusted again at once", fresh,
            {{in, true, 0, SignedIn},
             {out(0s), false, 1, Unknown},
             {in, true, 2, SignedIn},
             {out(0s), true, 3, SignedOut}});
}

TEST(SignInDebounce, TrackerBookkeeping) {
  SteamSignInTracker tracker;
  tracker.phase = kSteamPhaseStarted;
  const SteadyInstant t0{50s};
  EXPECT_EQ(debounce_steam_sign_in(tracker, SteamSignInState::SignedIn{}, true, t0),
            SettledSignIn::SignedIn);
  EXPECT_EQ(tracker.phase, kSteamPhaseNone);  // a sign-in ends the launcher's start
  EXPECT_FALSE(tracker.watch_since);

  tracker.phase = kSteamPhaseClosed;
  EXPECT_EQ(debounce_steam_sign_in(tracker, SteamSignInState::SignedIn{}, true, t0),
            SettledSignIn::SignedIn);
  EXPECT_EQ(tracker.phase, kSteamPhaseClosed);  // phase 1 stays

  // While Steam is not running the reading is ignored, even a signed-in one.
  EXPECT_EQ(debounce_steam_sign_in(tracker, SteamSignInState::SignedIn{}, false, t0),
            SettledSignIn::Unknown);
  // The absence has to be remembered in the tracker, because the hold begins on a later call, when
  // Steam is back.
  EXPECT_TRUE(tracker.steam_was_away);
  EXPECT_EQ(tracker.last, SettledSignIn::Unknown);
}

// ---- launch timing --------------------------------------------------------------------------

constexpr SteadyDuration kWait = 45s;
// kWait limits how long a game may stay unseen, and kHold is how long it must have been seen to
// count as started. The limits in the rows below go with these two values.
constexpr SteadyDuration kHold = 60s;

TEST(LaunchWatchExpired, Table) {
  struct Row {
    std::uint64_t start, now;
    LaunchExpiry want;
  };
  // The result pairs the age in seconds with whether the watch is over; 240 s is the first expired
  // age. Both stamps are unsigned, so a plain 1000 - 1001 would wrap to a huge number, while the
  // expected age is -1.
  const Row rows[] = {
      {1000, 1239, {239, false}},
      {1000, 1240, {240, true}},
      {1000, 1000, {0, false}},
      {1001, 1000, {-1, true}},  // stamped in the future
  };
  for (const auto& row : rows)
    EXPECT_EQ(launch_watch_expired(row.start, row.now, kWait, kHold), row.want) << row.now;
}

TEST(JudgeLaunch, SeenTable) {
  using V = LaunchVerdict;
  struct Row {
    const char* name;
    // In order: the time watched so far, how long the game was seen, an optional time that is
    // empty if it was never seen and that ExitedEarly reports, a flag passed on into TimedOut, and
    // whether the starter is still running.
    LaunchWatchFacts facts;
    bool running;
    LaunchVerdict want;
  };
  // A game never seen times out after 45 s, or after 180 s while the starter runs, but not if it
  // is running at this moment. Once seen, 60 s of being seen make it Started, even if it has gone
  // since. Gone with less, such as 39 s, it is ExitedEarly.
  const Row rows[] = {
      {"never seen, 44 s", {44s, 0s, std::nullopt, false, false}, false, V::Waiting{}},
      {"never seen, 45 s", {45s, 0s, std::nullopt, true, false}, false, V::TimedOut{true}},
      {"never seen, starter running, 179 s",
       {179s, 0s, std::nullopt, true, true},
       false,
       V::Waiting{}},
      {"never seen, starter running, 180 s",
       {180s, 0s, std::nullopt, true, true},
       false,
       V::TimedOut{true}},
      {"never seen but running now", {300s, 0s, std::nullopt, false, false}, true, V::Waiting{}},
      {"seen at 10 s, gone at 50 s", {50s, 39s, 40s, true, false}, false, V::ExitedEarly{40s}},
      {"seen for 60 s, then gone", {80s, 60s, 70s, true, false}, false, V::Started{}},
      {"running, seen for 59 s", {80s, 59s, 60s, true, false}, true, V::Waiting{}},
      {"running, seen for 60 s", {80s, 60s, 61s, true, false}, true, V::Started{}},
  };
  for (const auto& row : rows)
    EXPECT_EQ(judge_launch_seen(row.facts, row.running, kWait, kHold), row.want) << row.name;
}

TEST(JudgeLaunch, UnseenTable) {
  using V = LaunchVerdict;
  struct Row {
    const char* name;
    LaunchWatchFacts facts;
    LaunchVerdict want;
  };
  // Here nobody can say whether the game runs now, so nothing is decided before 240 s. A game seen
  // for just 20 s then gives OutcomeUnknown, not ExitedEarly, because its end was not observed.
  const Row rows[] = {
      {"before 240 s", {239s, 0s, std::nullopt, true, true}, V::Waiting{}},
      {"never seen at 240 s", {240s, 0s, std::nullopt, false, false}, V::TimedOut{false}},
      {"seen long enough", {240s, 60s, 100s, true, false}, V::Started{}},
      {"seen too briefly", {240s, 20s, 100s, true, false}, V::OutcomeUnknown{}},
  };
  for (const auto& row : rows)
    EXPECT_EQ(judge_launch_unseen(row.facts, kWait, kHold), row.want) << row.name;
}

TEST(JudgeLaunch, ExitedEarlySecondsSaturate) {
  // Fractions are cut off, not rounded.
  EXPECT_EQ(exited_early_secs(40500ms), 40u);
  // 200 years are 6,307,200,000 s, more than 32 bits can hold, so the result stops at the largest
  // value instead of wrapping.
  EXPECT_EQ(exited_early_secs(std::chrono::hours(24 * 365 * 200)), 4294967295u);
  EXPECT_EQ(exited_early_secs(-5s), 0u);
}

}  // namespace
}  // namespace kovra::core
