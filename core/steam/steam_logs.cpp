/*
 * Reads Steam's content and connection logs from the newest line backwards to tell a game's update
 * state and the sign-in, steadies the sign-in over time, and judges whether a launched game really
 * started. The log readers work on text alone and keep no state; when no line decides, they answer
 * none or Unknown. A signed-out reading carries a hold, which debounce_steam_sign_in waits out
 * before it answers SignedOut. Its memory is the tracker, so successive calls must share one. The
 * launch functions stand apart and work only on the times and facts they are given.
 */
#include "core/steam/steam_logs.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "core/encoding/decimal.h"
#include "core/encoding/unicode_tables.h"
#include "core/encoding/utc_time.h"
#include "core/encoding/utf8.h"

namespace kovra::core {
namespace {

using namespace std::chrono_literals;

// Marks the start of a Steam run; both log readers stop there, because older lines describe an
// earlier run.
constexpr std::string_view kClientVersion = "] Client version: ";
constexpr std::string_view kSessionEnded = "Log session ended";
constexpr std::string_view kUserLogoff = "user initiated logoff";

// Lines split at line feeds; a carriage return right before a line feed belongs to the break.
// A final line feed does not open an empty last line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (nl != std::string_view::npos && line.ends_with('\r'))
      line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos)
      break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

// `length` is set whenever a character decodes, white or not. Invalid UTF-8 counts as not white
// and leaves it untouched, so trimming stops there.
bool is_white(std::string_view text, std::size_t pos, std::size_t& length) {
  const auto decoded = utf8_decode(text, pos);
  if (!decoded)
    return false;
  length = decoded->length;
  return has_white_space_property(decoded->code_point);
}

std::string_view trim(std::string_view text) {
  std::size_t len = 0;
  while (!text.empty() && is_white(text, 0, len))
    text.remove_prefix(len);
  // Walk back to the start of the last character before testing it.
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    // Continuation bytes have the form 10xxxxxx. For a no-break space, stored as C2 A0, this steps
    // from A0 back to C2.
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
      --start;
    // The decoded character must end exactly at the end of the text. With a space followed by a
    // stray 0x80 the walk lands on the space, but its length of 1 does not cover both bytes, so
    // nothing is cut.
    if (!is_white(text, start, len) || start + len != text.size())
      break;
    text.remove_suffix(len);
  }
  return text;
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// One of the value's comma-separated parts, trimmed, equals `item`.
bool has_item(std::string_view value, std::string_view item) {
  // Whole parts are compared, so "Update Required" is found in "Fully Installed, Update Required"
  // but not in "Update Required Later". The last part has no comma and is tested before the loop
  // gives up.
  while (true) {
    const auto comma = value.find(',');
    if (trim(value.substr(0, comma)) == item)
      return true;
    if (comma == std::string_view::npos)
      return false;
    value.remove_prefix(comma + 1);
  }
}

std::optional<GameUpdateState> decide_from_state_value(std::string_view state) {
  // Suspension is tested first, so a suspended value never reads as Downloading, even when it also
  // lists "Update Started".
  if (contains(state, "(Suspended)")) {
    if (has_item(state, "Update Required"))
      return GameUpdateState::UpdatePaused{};
    return std::nullopt;
  }
  // Tested before "Update Required", since a value may list both, and an update under way outranks
  // a queued one.
  if (has_item(state, "Update Running") || has_item(state, "Update Started"))
    return GameUpdateState::Downloading{};
  if (has_item(state, "Update Required"))
    return GameUpdateState::UpdateQueued{};
  return std::nullopt;
}

// `value` is a view into the log text and must not outlive it.
struct UpdateLine {
  std::string_view value;
  bool app_form = false;
};

std::optional<GameUpdateState> decide_content(const std::optional<UpdateLine>& update,
                                              std::string_view state) {
  // An update line in another form than "App update changed" is not interpreted: unless its value
  // is "None", the whole answer is none and the state value is not consulted.
  if (update && !update->app_form) {
    if (trim(update->value) != "None")
      return std::nullopt;
  } else if (update) {
    const std::string_view v = update->value;
    if (contains(v, "Verifying"))
      return GameUpdateState::Validating{};
    if (has_item(v, "Committing"))
      return GameUpdateState::Applying{};
    // "Downloading, Staging" is not taken here and ends up as Downloading below; only staging
    // without a download counts as applying.
    if (has_item(v, "Staging") && !has_item(v, "Downloading"))
      return GameUpdateState::Applying{};
    // Whatever else is listed counts as a download, an unknown word included. Only "None" leaves
    // the decision to the state value.
    if (trim(v) != "None")
      return GameUpdateState::Downloading{};
  }
  return decide_from_state_value(state);
}

// The head of a status line: the text between the first "] [" and the next comma.
std::optional<std::string_view> status_head(std::string_view line) {
  const auto open = line.find("] [");
  if (open == std::string_view::npos)
    return std::nullopt;
  const auto comma = line.find(',', open + 3);
  if (comma == std::string_view::npos)
    return std::nullopt;
  // Skips the three characters of "] [", so a line going on with "] [Logged On, " gives "Logged
  // On".
  return line.substr(open + 3, comma - open - 3);
}

SteamSignInState signed_out(SteadyDuration hold) {
  return SteamSignInState::SignedOut{hold};
}

// Steam is on without an account. A start right after the previous run ended with the player's own
// logoff is a fast sign-out; a plain start on the login screen waits longer before it counts.
SteamSignInState anonymous_reading(const std::vector<std::string_view>& lines, std::size_t at) {
  // The answer whenever a piece of evidence for the fast sign-out is missing.
  const auto slow = signed_out(15s);
  std::size_t i = at;
  std::optional<std::size_t> start;
  while (i > 0) {
    --i;
    if (contains(lines[i], kClientVersion)) {
      start = i;
      break;
    }
  }
  if (!start)
    return slow;
  std::optional<std::size_t> end;
  // Goes on from the start line with the same index, so the first line found that is not blank is
  // the last one of the previous run.
  while (i > 0) {
    --i;
    if (!trim(lines[i]).empty()) {
      end = i;
      break;
    }
  }
  if (!end)
    return slow;
  const auto start_time = parse_log_time(lines[*start]);
  const auto end_time = parse_log_time(lines[*end]);
  if (!start_time || !end_time || !contains(lines[*end], kSessionEnded))
    return slow;
  const std::int64_t gap = *start_time - *end_time;
  // A session that ended at 12:00:00 and a start at 12:00:04 give 4 and pass. A gap of 6 seconds,
  // or a start dated before the end, does not link the two runs.
  if (gap < 0 || gap > 5)
    return slow;
  // Searches the previous run backwards. The logoff must turn up before a "Logged On" status, or
  // the account had signed in again after it, and before that run's own start.
  while (i > 0) {
    --i;
    const std::string_view line = lines[i];
    if (contains(line, kUserLogoff))
      return signed_out(0s);
    if (contains(line, kClientVersion))
      return slow;
    if (status_head(line) == std::optional<std::string_view>("Logged On"))
      return slow;
  }
  return slow;
}

std::optional<unsigned> field_number(std::string_view line, std::size_t from, std::size_t to) {
  // Every field has at most four digits, so a value always fits.
  const auto value = parse_plus_decimal(line.substr(from, to - from), 9999);
  if (!value)
    return std::nullopt;
  return static_cast<unsigned>(*value);
}

// An instant later than `now` counts as no time passed, not as a negative duration.
SteadyDuration elapsed_since(SteadyInstant since, SteadyInstant now) {
  return now < since ? SteadyDuration::zero() : now - since;
}

}  // namespace

std::optional<GameUpdateState> read_content_log(std::string_view text, std::string_view app_id) {
  std::string marker = "AppID ";
  marker.append(app_id);
  // The closing space keeps app 22 from matching the lines of app 221.
  marker.push_back(' ');
  constexpr std::string_view kUpdateChanged = " update changed : ";
  constexpr std::string_view kStateChanged = "state changed : ";

  const auto lines = split_lines(text);
  std::optional<UpdateLine> update;
  // The newest state line of the app decides. An update line is met on the way only if it is newer
  // than that state line, which is why it may overrule the state.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const std::string_view line = *it;
    if (contains(line, kClientVersion))
      return std::nullopt;  // only the current run of Steam counts
    const auto at = line.find(marker);
    if (at == std::string_view::npos)
      continue;
    const std::string_view rest = line.substr(at + marker.size());
    if (const auto changed = rest.find(kUpdateChanged); changed != std::string_view::npos) {
      // Going backwards, the first update line met is the newest, so older ones are ignored.
      if (!update) {
        update = UpdateLine{rest.substr(changed + kUpdateChanged.size()),
                            changed == 3 && rest.starts_with("App")};
      }
      continue;
    }
    if (rest.starts_with(kStateChanged))
      return decide_content(update, rest.substr(kStateChanged.size()));
  }
  return std::nullopt;
}

SteamSignInState read_connection_log(std::string_view text) {
  if (text.empty())
    return SteamSignInState::Unknown{};
  const auto lines = split_lines(text);
  bool first_status = true;
  bool logged_off = false;
  for (std::size_t i = lines.size(); i > 0;) {
    --i;
    const std::string_view line = lines[i];
    if (contains(line, kSessionEnded) || contains(line, kClientVersion))
      return SteamSignInState::Unknown{};
    // Tested on the whole line before the status head, so a logoff line without a head counts too.
    // It also explains newer "Logged Off" lines already passed over.
    if (contains(line, kUserLogoff))
      return signed_out(10s);
    const auto head = status_head(line);
    if (!head)
      continue;
    // Only the newest status line may give the anonymous reading; once a "Logged Off" has been
    // passed, this test no longer applies.
    if (first_status && contains(line, "] [U:1:0] "))
      return anonymous_reading(lines, i);
    if (*head == "Logged Off") {
      logged_off = true;
      first_status = false;
      continue;
    }
    if (*head == "Logged On") {
      // The account was on and then went off without the player's logoff in between, which does
      // not show that the player signed out.
      if (logged_off)
        return SteamSignInState::Unknown{};
      return SteamSignInState::SignedIn{};
    }
    // Any other status settles the reading as Unknown at once; older lines are not consulted.
    return SteamSignInState::Unknown{};
  }
  return SteamSignInState::Unknown{};
}

std::optional<std::int64_t> parse_log_time(std::string_view line) {
  // The seconds end at index 19, so 20 characters are the least that hold every field. Fields are
  // taken by position, and text after them is ignored.
  if (line.size() < 20 || line[0] != '[')
    return std::nullopt;
  const auto year = field_number(line, 1, 5);
  const auto month = field_number(line, 6, 8);
  const auto day = field_number(line, 9, 11);
  const auto hour = field_number(line, 12, 14);
  const auto minute = field_number(line, 15, 17);
  const auto second = field_number(line, 18, 20);
  if (!year || !month || !day || !hour || !minute || !second)
    return std::nullopt;
  // A second of 60 is let through, as in a leap second, and simply counts into the next minute.
  if (*year < 1970 || *year > 9999 || *month < 1 || *month > 12 || *day < 1 || *day > 31 ||
      *hour > 23 || *minute > 59 || *second > 60) {
    return std::nullopt;
  }
  // The day is not checked against the month's length: it simply counts on from the first.
  const std::int64_t days = days_from_civil(*year, *month, *day);
  return days * 86400 + std::int64_t{*hour} * 3600 + std::int64_t{*minute} * 60 +
         std::int64_t{*second};
}

// Signed out wins over signed in, and of two signed-out readings the shorter hold wins: 15 s and
// 10 s give the 10 s one. Equal holds keep the first.
SteamSignInState earlier_sign_in_reading(const SteamSignInState& first,
                                         const SteamSignInState& second) {
  const auto* out1 = std::get_if<SteamSignInState::SignedOut>(&first.value);
  const auto* out2 = std::get_if<SteamSignInState::SignedOut>(&second.value);
  if (out1 && out2)
    return out2->hold < out1->hold ? second : first;
  if (out1)
    return first;
  if (out2)
    return second;
  if (std::holds_alternative<SteamSignInState::SignedIn>(first.value) ||
      std::holds_alternative<SteamSignInState::SignedIn>(second.value)) {
    return SteamSignInState::SignedIn{};
  }
  return SteamSignInState::Unknown{};
}

SettledSignIn debounce_steam_sign_in(SteamSignInTracker& tracker, const SteamSignInState& reading,
                                     bool steam_running, SteadyInstant now) {
  // Without Steam the timers start afresh and the answer is Unknown at once, but the phase is
  // kept. The away flag opens a new watch when Steam is back.
  if (!steam_running) {
    tracker.signed_out_since.reset();
    tracker.undecided_since.reset();
    tracker.watch_since.reset();
    tracker.steam_was_away = true;
    tracker.last = SettledSignIn::Unknown;
    return SettledSignIn::Unknown;
  }
  // Steam just came back, or the launcher just started it: its first readings are not trusted yet.
  if (!tracker.watch_since && (tracker.steam_was_away || tracker.phase == kSteamPhaseStarted)) {
    tracker.watch_since = now;
  }

  SettledSignIn answer = SettledSignIn::Unknown;
  // A signed-in reading is accepted without any wait and is the only one that ends the watch while
  // Steam runs.
  if (std::holds_alternative<SteamSignInState::SignedIn>(reading.value)) {
    tracker.signed_out_since.reset();
    tracker.undecided_since.reset();
    tracker.watch_since.reset();
    tracker.steam_was_away = false;
    if (tracker.phase == kSteamPhaseStarted)
      tracker.phase = kSteamPhaseNone;
    answer = SettledSignIn::SignedIn;
  } else if (const auto* out = std::get_if<SteamSignInState::SignedOut>(&reading.value)) {
    SteadyDuration settle = out->hold;
    // While a phase is set, shorter holds are raised to 15 s, so even a hold of 0 s has to last.
    if (tracker.phase != kSteamPhaseNone)
      settle = std::max<SteadyDuration>(settle, 15s);
    // Set before the watch test below, so signed-out time already counts during the watch. With a
    // first such reading 10 s into the watch and a hold of 15 s, the answer turns to SignedOut as
    // soon as the 90 s are over.
    if (!tracker.signed_out_since)
      tracker.signed_out_since = now;
    tracker.undecided_since.reset();
    if (tracker.watch_since && (now < *tracker.watch_since || now - *tracker.watch_since < 90s)) {
      return tracker.last;
    }
    answer = elapsed_since(*tracker.signed_out_since, now) >= settle ? SettledSignIn::SignedOut
                                                                     : tracker.last;
  } else {
    if (!tracker.undecided_since)
      tracker.undecided_since = now;
    const SteadyInstant since = *tracker.undecided_since;
    // An earlier SignedOut answer survives up to 60 s of undecided readings, whereas an earlier
    // SignedIn drops to Unknown right away.
    if (tracker.last == SettledSignIn::SignedOut && (now < since || now - since < 60s)) {
      return SettledSignIn::SignedOut;
    }
    answer = SettledSignIn::Unknown;
  }
  tracker.last = answer;
  return answer;
}

LaunchExpiry launch_watch_expired(std::uint64_t started_unix, std::uint64_t now_unix,
                                  SteadyDuration wait, SteadyDuration hold) {
  LaunchExpiry out;
  // Both times are Unix seconds, far below the range where the signed difference could overflow.
  out.age_secs = static_cast<std::int64_t>(now_unix) - static_cast<std::int64_t>(started_unix);
  if (started_unix > now_unix) {
    out.given_up = true;  // the clock went back: the journal cannot be judged any more
    return out;
  }
  // Covers the longest wait for the game plus the time it must stay up. With a wait of 60 s and a
  // hold of 20 s the launch is given up from 260 s on.
  out.given_up = std::chrono::seconds(out.age_secs) >= 4 * wait + hold;
  return out;
}

LaunchVerdict judge_launch_seen(const LaunchWatchFacts& facts, bool running_now,
                                SteadyDuration wait, SteadyDuration hold) {
  // Once the game has been seen, the time since the launch no longer matters; only how long it was
  // seen, measured against the hold, decides.
  if (facts.since_first_seen) {
    if (running_now) {
      if (facts.seen_for >= hold)
        return LaunchVerdict::Started{};
      return LaunchVerdict::Waiting{};
    }
    if (facts.seen_for < hold)
      return LaunchVerdict::ExitedEarly{*facts.since_first_seen};
    return LaunchVerdict::Started{};
  }
  // The game runs but is not yet recorded as seen, so even a launch past its limit does not time
  // out here.
  if (running_now)
    return LaunchVerdict::Waiting{};
  // The anti-cheat starter may take its time (updates, service start) before the game appears.
  const SteadyDuration limit = facts.launcher_running ? 4 * wait : wait;
  if (facts.since_launch >= limit)
    return LaunchVerdict::TimedOut{facts.launcher_seen};
  return LaunchVerdict::Waiting{};
}

LaunchVerdict judge_launch_unseen(const LaunchWatchFacts& facts, SteadyDuration wait,
                                  SteadyDuration hold) {
  // There is no word here on whether the game runs now, so nothing is judged before the full
  // limit, the same one launch_watch_expired uses.
  if (facts.since_launch < 4 * wait + hold)
    return LaunchVerdict::Waiting{};
  if (!facts.since_first_seen)
    return LaunchVerdict::TimedOut{facts.launcher_seen};
  if (facts.seen_for >= hold)
    return LaunchVerdict::Started{};
  // The game was seen for less than the hold, and without a current look an early exit cannot be
  // told from a game still running.
  return LaunchVerdict::OutcomeUnknown{};
}

std::uint32_t exited_early_secs(SteadyDuration after) {
  // The cast cuts towards zero: 2.9 s gives 2, and anything under one second gives 0.
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(after).count();
  if (secs <= 0)
    return 0;
  constexpr auto cap = std::numeric_limits<std::uint32_t>::max();
  // Compared in 64 bits before narrowing, so a huge duration stays at the cap instead of wrapping
  // to a small number.
  return secs >= std::int64_t{cap} ? cap : static_cast<std::uint32_t>(secs);
}

}  // namespace kovra::core
