#pragma once

// The pure half of the game-server queries (the Source engine's A2S_INFO and A2S_RULES): reply
// framing and the payload readers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/snapshot/entries.h"

namespace kovra::core {

// Why a reply cannot be read.
inline constexpr std::string_view kBadInfoText = "bad A2S_INFO";
inline constexpr std::string_view kBadRulesText = "bad A2S_RULES";
inline constexpr std::string_view kShortSplitText = "short split reply";
inline constexpr std::string_view kOversizedSplitText = "oversized split reply";

struct A2sReplyError {
  std::string text;

  friend bool operator==(const A2sReplyError&, const A2sReplyError&) = default;
};

// Whether a query's failure text is one of the above: the server answered, but what it sent cannot
// be read (unlike silence or a network failure).
[[nodiscard]] bool unreadable_reply_text(std::string_view text);

struct ServerMod {
  std::string id;  // Workshop item id in decimal, "0" for an empty id
  std::string name;
  std::uint32_t hash = 0;

  friend bool operator==(const ServerMod&, const ServerMod&) = default;
};

struct ModBlob {
  std::vector<ServerMod> mods;
  bool incomplete = false;

  friend bool operator==(const ModBlob&, const ModBlob&) = default;
};

// What one reply may hold, far above any real server's (a DayZ server with a hundred mods sends a
// few hundred rules in a few kilobytes) and low enough that reading a hostile reply stays cheap
// within the query's budget.
inline constexpr std::size_t kA2sMaxSplitParts = 128;
inline constexpr std::size_t kA2sMaxReplyBytes = 262144;
inline constexpr std::size_t kA2sMaxRules = 4096;

// The split-reply state of one try.
struct SplitState {
  std::optional<std::array<char, 4>> id;
  std::vector<std::optional<std::string>> slots;
  std::size_t bytes = 0;  // held in the slots
};

// Reads one datagram: a whole payload (single reply or the last missing part of a split one), an
// error (a short split reply, or an oversized one: more parts announced or more bytes brought than
// a reply may hold), or none when the datagram is ignored or more parts are needed.
[[nodiscard]] std::optional<std::expected<std::string, A2sReplyError>> take_datagram(
    std::string_view datagram, SplitState& split);

// The keywords' day speed ("etm"), night speed ("entm") and time ("hh:mm") pieces; none unless all
// three are there.
[[nodiscard]] std::optional<WorldTime> parse_server_tags(std::string_view keywords);

[[nodiscard]] std::expected<A2sInfo, A2sReplyError> parse_info_payload(std::string_view payload,
                                                                       std::uint32_t ping_ms);

// The rules' two-byte names sorted by their little-endian key, their values joined and unescaped:
// the mod-list blob. A reply declaring more than kA2sMaxRules rules is refused.
[[nodiscard]] std::expected<std::string, A2sReplyError> mod_blob_from_rules(
    std::string_view payload);

[[nodiscard]] std::string unescape_mod_blob(std::string_view joined);

// The blob's mod entries. After them the server may list its signature keys (a count, then each
// name behind its length byte) and then a description (its length byte, then its bytes); a blob
// that does not end where these end, or ends inside them, is refused: its count of mods cannot be
// trusted.
[[nodiscard]] std::expected<ModBlob, A2sReplyError> parse_mod_blob(std::string_view blob);

}  // namespace kovra::core
