#pragma once

// The download helper's line protocol: the helper (this program started with "--workshop-helper")
// reports to its parent over standard output, one line per message, each line made of the marker
// 0x1E "dzl ", the message text and a line feed. Also the Workshop id rule, the helper's exit codes
// and its passes over the items, written against a small port so the helper mode only wires the
// real Steam library to it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/snapshot/mods.h"
#include "core/snapshot/tagged.h"

namespace kovra::core {

inline constexpr std::string_view kHelperMarker =
    "\x1e"
    "dzl ";

// Item state bits as Steam's client library reports them; other bits pass through untouched.
inline constexpr std::uint32_t kItemSubscribed = 0x1;
inline constexpr std::uint32_t kItemInstalled = 0x4;
inline constexpr std::uint32_t kItemNeedsUpdate = 0x8;
inline constexpr std::uint32_t kItemDownloading = 0x10;
inline constexpr std::uint32_t kItemDownloadPending = 0x20;

struct HelperMessage {
  // The helper reached Steam and starts working.
  struct Ready {
    bool operator==(const Ready&) const = default;
  };
  // The current state of one item. Written as "item <id> <phase> <downloaded> <total>".
  struct Item {
    std::string id;
    std::uint64_t downloaded = 0;
    std::uint64_t total = 0;
    std::uint32_t phase = 0;  // the item state bits
    bool operator==(const Item&) const = default;
  };
  // The item failed with a Steam result code (never 1, success).
  struct Error {
    std::string id;
    std::int32_t result = 0;
    bool operator==(const Error&) const = default;
  };
  // The helper gives up as a whole.
  struct Fail {
    ModsJobProblem reason;
    bool operator==(const Fail&) const = default;
  };
  // Every item has been dealt with.
  struct Done {
    bool operator==(const Done&) const = default;
  };

  using Case = std::variant<Ready, Item, Error, Fail, Done>;
  Case value;

  HelperMessage() = default;
  template <CaseOf<Case> C>
  HelperMessage(C&& c) : value(std::in_place_type<std::remove_cvref_t<C>>, std::forward<C>(c)) {}

  bool operator==(const HelperMessage&) const = default;
};

// The line without its final line feed, marker included.
[[nodiscard]] std::string format_helper_line(const HelperMessage& message);

// The message of a line, or none for anything that is not exactly one valid message. Output before
// the last marker on the line is ignored.
[[nodiscard]] std::optional<HelperMessage> parse_helper_line(std::string_view line);

// A Workshop item id: one or more ASCII digits whose value fits in 64 bits. Leading zeros are
// allowed and kept; anything else is refused, never normalised.
[[nodiscard]] std::optional<std::string> parse_workshop_id(std::string_view text);

// ---- the helper's side ----------------------------------------------------------------------

enum class HelperExit : int {
  Done = 0,         // every item dealt with
  InputEnded = 1,   // the parent closed the helper's standard input
  SignedOut = 2,    // Steam reported no signed-in user for 10 passes in a row
  SteamFailed = 3,  // Steam's client library could not be loaded or started
};

inline constexpr std::size_t kHelperMaxItems = 256;

// The item ids of the helper's arguments after the Steam folder: those that are valid UTF-8 and
// read as a 64-bit decimal number (one leading "+" allowed), the first 256 of them.
[[nodiscard]] std::vector<std::uint64_t> helper_item_ids(std::span<const std::string_view> args);

// One completion notice of Steam's client library.
struct SteamEvent {
  enum class Kind : std::uint32_t { Subscribed = 0, Downloaded = 1 };
  Kind kind = Kind::Subscribed;
  std::int32_t result = 0;  // Steam's result code; 1 is success
  std::uint64_t item = 0;
  bool operator==(const SteamEvent&) const = default;
};

inline constexpr std::int32_t kSteamResultOk = 1;
inline constexpr std::int32_t kSteamResultFail =
    2;  // Steam did not accept the subscription request
inline constexpr std::int32_t kSteamResultTimeout = 16;  // the item did not get anywhere in time

[[nodiscard]] HelperMessage helper_item_error(std::uint64_t id, std::int32_t result);

// What a pass needs of Steam's client library.
class HelperSteamPort {
 public:
  virtual ~HelperSteamPort() = default;
  [[nodiscard]] virtual bool user_logged_on() = 0;
  [[nodiscard]] virtual std::vector<SteamEvent> pump_events() = 0;
  [[nodiscard]] virtual std::uint32_t item_state(std::uint64_t id) = 0;
  // False when Steam did not accept the request.
  [[nodiscard]] virtual bool subscribe_item(std::uint64_t id) = 0;
  virtual void download_item(std::uint64_t id) = 0;
  // Bytes downloaded and in all, when Steam gives them.
  [[nodiscard]] virtual std::optional<std::pair<std::uint64_t, std::uint64_t>> download_info(
      std::uint64_t id) = 0;
};

struct HelperItemTrack {
  std::uint64_t id = 0;
  bool failed = false;
  bool subscribe_requested = false;
  std::uint32_t passes = 0;  // passes counted towards the current time limit
  std::uint32_t download_requests = 0;
  bool download_confirmed = false;
  std::optional<HelperMessage::Item> last_written;
};

struct HelperRun {
  std::vector<HelperItemTrack> items;
  std::uint32_t signed_out_passes = 0;
};

[[nodiscard]] HelperRun start_helper_run(std::span<const std::uint64_t> ids);

struct HelperPassResult {
  std::vector<HelperMessage> lines;  // to write, in order
  std::optional<HelperExit> exit;    // the helper ends after writing them
};

// One pass of the helper: the first right after "ready", each further one 500 ms after the
// previous pass ended. `input_ended` is the helper's stop flag (standard input closed or failed).
[[nodiscard]] HelperPassResult run_helper_pass(HelperRun& run, HelperSteamPort& steam,
                                               bool input_ended);

}  // namespace kovra::core
