#pragma once

// The pure half of the game-server queries (the Source engine's A2S_INFO and A2S_RULES): reply
// framing and the payload readers.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/snapshot/entries.h"

namespace kovra::core {

// Why a reply cannot be read ("bad A2S_INFO", "bad A2S_RULES", "short split reply").
struct A2sReplyError {
  std::string text;

  friend bool operator==(const A2sReplyError&, const A2sReplyError&) = default;
};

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

// The split-reply state of one try.
struct SplitState {
  std::optional<std::array<char, 4>> id;
  std::vector<std::optional<std::string>> slots;
};

// Reads one datagram: a whole payload (single reply or the last missing part of a split one), an
// error ("short split reply"), or none when the datagram is ignored or more parts are needed.
[[nodiscard]] std::optional<std::expected<std::string, A2sReplyError>> take_datagram(
    std::string_view datagram, SplitState& split);

// The keywords' day speed ("etm"), night speed ("entm") and time ("hh:mm") pieces; none unless all
// three are there.
[[nodiscard]] std::optional<WorldTime> parse_server_tags(std::string_view keywords);

[[nodiscard]] std::expected<A2sInfo, A2sReplyError> parse_info_payload(std::string_view payload,
                                                                       std::uint32_t ping_ms);

// The rules' two-byte names sorted by their little-endian key, their values joined and unescaped:
// the mod-list blob.
[[nodiscard]] std::expected<std::string, A2sReplyError> mod_blob_from_rules(
    std::string_view payload);

[[nodiscard]] std::string unescape_mod_blob(std::string_view joined);

[[nodiscard]] std::expected<ModBlob, A2sReplyError> parse_mod_blob(std::string_view blob);

}  // namespace kovra::core
