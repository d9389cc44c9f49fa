/*
 * Turns the helper's messages into marked text lines and back, and drives Workshop items through
 * subscription and download one pass at a time. A run is built once from the item ids; each pass
 * then looks at the stop flag, the sign-in, the waiting Steam events and lastly the state of the
 * items that have not failed. What one pass has to remember for the next lives in HelperRun, so
 * the same object must be handed to every pass. A pass prints nothing itself: it returns the lines
 * to write and sets an exit code once the run is over.
 */
#include "core/steam/helper_protocol.h"

#include <fmt/format.h>

#include <limits>

#include "core/encoding/decimal.h"
#include "core/encoding/utf8.h"

namespace kovra::core {
namespace {

constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

std::optional<std::int32_t> parse_i32(std::string_view word) {
  bool negative = false;
  if (word.starts_with('+') || word.starts_with('-')) {
    negative = word.front() == '-';
    word.remove_prefix(1);
  }
  // The negative side reaches one further than the positive: "-2147483648" is read, while
  // "2147483648" gives none.
  constexpr std::uint64_t kMaxMagnitude = std::uint64_t{std::numeric_limits<std::int32_t>::max()};
  const auto magnitude = parse_digits_up_to(word, negative ? kMaxMagnitude + 1 : kMaxMagnitude);
  if (!magnitude)
    return std::nullopt;
  // Negated in 64 bits, because a magnitude of 2147483648 does not fit in 32 signed bits until the
  // minus is applied.
  const auto m = static_cast<std::int64_t>(*magnitude);
  return static_cast<std::int32_t>(negative ? -m : m);
}

bool is_protocol_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The words are views into `text`, so they must not outlive it. Runs of separators give no empty
// words: "item  5" has two words, and a blank text has none.
std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_protocol_space(text[i]))
      ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_protocol_space(text[i]))
      ++i;
    if (i > start)
      words.push_back(text.substr(start, i - start));
  }
  return words;
}

std::string_view fail_word(const ModsJobProblem& reason) {
  using P = ModsJobProblem;
  if (std::holds_alternative<P::Unsupported>(reason.value))
    return "unsupported";
  if (std::holds_alternative<P::SteamUnavailable>(reason.value))
    return "steam";
  if (std::holds_alternative<P::SignedOut>(reason.value))
    return "signed-out";
  if (std::holds_alternative<P::Stalled>(reason.value))
    return "stalled";
  // An item's failure travels as its own error line; as a whole it is the helper's failure.
  return "helper";
}

ModsJobProblem fail_reason(std::string_view word) {
  if (word == "unsupported")
    return ModsJobProblem::Unsupported{};
  if (word == "steam")
    return ModsJobProblem::SteamUnavailable{};
  if (word == "signed-out")
    return ModsJobProblem::SignedOut{};
  if (word == "stalled")
    return ModsJobProblem::Stalled{};
  // Also the answer for a word not listed above, so a "fail" line with an unknown reason still
  // counts as a failure instead of being dropped.
  return ModsJobProblem::HelperFailed{};
}

// The kind and the exact number of fields must both match, so "done 1" or an "item" line cut short
// gives none rather than a partly filled message.
std::optional<HelperMessage> read_words(const std::vector<std::string_view>& words) {
  if (words.empty())
    return std::nullopt;
  const std::string_view kind = words[0];
  const std::size_t fields = words.size() - 1;
  if (kind == "ready" && fields == 0)
    return HelperMessage::Ready{};
  if (kind == "done" && fields == 0)
    return HelperMessage::Done{};
  if (kind == "fail" && fields == 1)
    return HelperMessage::Fail{fail_reason(words[1])};
  if (kind == "item" && fields == 4) {
    auto id = parse_workshop_id(words[1]);
    // Bounded to 32 bits here, so that the cast further down loses nothing.
    const auto phase = parse_plus_decimal(words[2], std::numeric_limits<std::uint32_t>::max());
    const auto downloaded = parse_plus_decimal(words[3], kU64Max);
    const auto total = parse_plus_decimal(words[4], kU64Max);
    if (!id || !phase || !downloaded || !total)
      return std::nullopt;
    // On the line the phase comes right after the id, but in the struct it is the last member.
    return HelperMessage::Item{std::move(*id), *downloaded, *total,
                               static_cast<std::uint32_t>(*phase)};
  }
  if (kind == "error" && fields == 2) {
    auto id = parse_workshop_id(words[1]);
    const auto result = parse_i32(words[2]);
    if (!id || !result)
      return std::nullopt;
    return HelperMessage::Error{std::move(*id), *result};
  }
  return std::nullopt;
}

// The item-state bits that tell whether Steam has the item ready.
constexpr std::uint32_t kInstallBits =
    kItemInstalled | kItemNeedsUpdate | kItemDownloading | kItemDownloadPending;
constexpr std::uint32_t kUnsubscribedPassLimit = 39;  // 40 passes, about 20 s
constexpr std::uint32_t kQuietPassLimit = 120;        // about 60 s without download activity
// The first request counts too, so a stalled item gets two repeats before it fails.
constexpr std::uint32_t kMaxDownloadRequests = 3;
constexpr std::uint32_t kSignedOutPassLimit = 10;

// Setting the flag together with the line keeps it to one error line per track, since passes skip
// failed items.
void fail_item(HelperItemTrack& item, std::int32_t result, std::vector<HelperMessage>& lines) {
  item.failed = true;
  lines.push_back(helper_item_error(item.id, result));
}

// Acts on one item's state; returns whether it is still pending.
bool step_item(HelperItemTrack& item, HelperSteamPort& steam, std::vector<HelperMessage>& lines) {
  // Read once, so the decisions and the reported line agree. The effect of a request made below
  // shows in a later pass at the earliest.
  const std::uint32_t state = steam.item_state(item.id);
  std::uint64_t downloaded = 0;
  std::uint64_t total = 0;
  bool pending = true;

  if ((state & kItemSubscribed) == 0) {
    if (!item.subscribe_requested) {
      item.subscribe_requested = true;
      item.passes = 0;
      if (!steam.subscribe_item(item.id)) {
        fail_item(item, kSteamResultFail, lines);
        return false;
      }
    } else if (++item.passes > kUnsubscribedPassLimit) {
      // Reached on the 40th pass after the request, when the counter goes from 39 to 40.
      fail_item(item, kSteamResultTimeout, lines);
      return false;
    }
  } else {
    const bool active = (state & (kItemDownloading | kItemDownloadPending)) != 0;
    // Both bits are tested together: state 0x5 masks to 0x4 and is current, while 0xD masks to 0xC
    // and still needs its update.
    const bool installed_current = (state & (kItemInstalled | kItemNeedsUpdate)) == kItemInstalled;
    if (active || installed_current) {
      // Ask once even for an installed item, so that Steam checks it is current.
      if (item.download_requests == 0) {
        steam.download_item(item.id);
        item.download_requests = 1;
        item.passes = 0;
      } else if (active) {
        // Activity restarts the quiet count, so a slow download does not time out while Steam
        // reports it as active or pending.
        item.passes = 0;
      } else {
        ++item.passes;
      }
      if (active) {
        if (const auto info = steam.download_info(item.id))
          std::tie(downloaded, total) = *info;
      }
    } else if (item.download_requests == 0) {
      steam.download_item(item.id);
      item.download_requests = 1;
      // The same counter served the subscription wait, so it must start again from zero for the
      // quiet limit.
      item.passes = 0;
    } else if (item.passes < kQuietPassLimit) {
      ++item.passes;
    } else if (item.download_requests >= kMaxDownloadRequests) {
      fail_item(item, kSteamResultTimeout, lines);
      return false;
    } else {
      steam.download_item(item.id);
      ++item.download_requests;
      item.passes = 0;
    }
    // Finished means installed with no update or download bit set, plus either a Downloaded event
    // or 120 quiet passes. A missing event therefore only delays the end of an installed item.
    pending = !((state & kInstallBits) == kItemInstalled &&
                (item.download_confirmed || item.passes >= kQuietPassLimit));
  }

  HelperMessage::Item line{std::to_string(item.id), downloaded, total, state};
  // An unchanged state writes no line. The copy is stored before the move below empties `line`.
  if (item.last_written != line) {
    item.last_written = line;
    lines.push_back(std::move(line));
  }
  return pending;
}

}  // namespace

std::string format_helper_line(const HelperMessage& message) {
  std::string out(kHelperMarker);
  std::visit(
      [&](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, HelperMessage::Ready>) {
          out += "ready";
        } else if constexpr (std::is_same_v<M, HelperMessage::Item>) {
          out += fmt::format("item {} {} {} {}", m.id, m.phase, m.downloaded, m.total);
        } else if constexpr (std::is_same_v<M, HelperMessage::Error>) {
          out += fmt::format("error {} {}", m.id, m.result);
        } else if constexpr (std::is_same_v<M, HelperMessage::Fail>) {
          out += "fail ";
          out += fail_word(m.reason);
        } else {
          // Done is the only case left here; a new message kind needs its own branch above, or it
          // would be written as "done".
          out += "done";
        }
      },
      message.value);
  return out;
}

std::optional<HelperMessage> parse_helper_line(std::string_view line) {
  const auto at = line.rfind(kHelperMarker);
  if (at == std::string_view::npos)
    return std::nullopt;
  return read_words(split_words(line.substr(at + kHelperMarker.size())));
}

std::optional<std::string> parse_workshop_id(std::string_view text) {
  if (!parse_digits_up_to(text, kU64Max))
    return std::nullopt;
  return std::string(text);
}

std::vector<std::uint64_t> helper_item_ids(std::span<const std::string_view> args) {
  std::vector<std::uint64_t> ids;
  for (const std::string_view arg : args) {
    // Refused arguments take up no place in the limit. Repeated ids are kept, and each gets its
    // own track.
    if (ids.size() == kHelperMaxItems)
      break;
    if (!utf8_valid(arg))
      continue;
    if (const auto id = parse_plus_decimal(arg, kU64Max))
      ids.push_back(*id);
  }
  return ids;
}

HelperMessage helper_item_error(std::uint64_t id, std::int32_t result) {
  return HelperMessage::Error{std::to_string(id), result};
}

HelperRun start_helper_run(std::span<const std::uint64_t> ids) {
  HelperRun run;
  for (const auto id : ids) {
    HelperItemTrack item;
    item.id = id;
    run.items.push_back(std::move(item));
  }
  return run;
}

HelperPassResult run_helper_pass(HelperRun& run, HelperSteamPort& steam, bool input_ended) {
  HelperPassResult out;
  // Tested first, so a stopped helper makes no further Steam calls and returns no lines.
  if (input_ended) {
    out.exit = HelperExit::InputEnded;
    return out;
  }
  if (steam.user_logged_on()) {
    // One signed-in pass clears the count. Signed-out passes below the limit still go on to the
    // events and items.
    run.signed_out_passes = 0;
  } else if (++run.signed_out_passes >= kSignedOutPassLimit) {
    out.lines.push_back(HelperMessage::Fail{ModsJobProblem::SignedOut{}});
    out.exit = HelperExit::SignedOut;
    return out;
  }

  // Events come before the item states, so a Downloaded notice counts in this same pass and an
  // item failed by an event is not stepped again.
  for (const SteamEvent& event : steam.pump_events()) {
    for (auto& item : run.items) {
      if (item.id != event.item || item.failed)
        continue;
      // A bad result fails the item whichever kind of event carries it. A successful Subscribed
      // event changes nothing here, as the subscription shows in the state bits.
      if (event.result != kSteamResultOk) {
        fail_item(item, event.result, out.lines);
      } else if (event.kind == SteamEvent::Kind::Downloaded) {
        item.download_confirmed = true;
      }
    }
  }

  bool any_pending = false;
  for (auto& item : run.items) {
    if (item.failed)
      continue;
    if (step_item(item, steam, out.lines))
      any_pending = true;
  }
  // Failed items do not hold up the end: a run whose items all failed, or one without items, also
  // finishes with Done.
  if (!any_pending) {
    out.lines.push_back(HelperMessage::Done{});
    out.exit = HelperExit::Done;
  }
  return out;
}

}  // namespace kovra::core
