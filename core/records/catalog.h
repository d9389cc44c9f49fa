#pragma once

// The signed catalog of the community's servers, the passport pointer and the passport with its
// mods. All five records refuse keys they do not declare: these documents are signed, and a key
// the launcher does not know means a format it does not speak. Values are judged afterwards by the
// document checks (expiry, rollback, limits, identifiers, keys).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/error.h"
#include "core/json/value.h"

namespace kovra::core {

// One server of the catalog.
struct RawServer {
  std::string id;
  std::string name;
  std::string host;
  std::uint16_t port = 0;
  std::uint16_t query_port = 0;
  std::optional<std::string> passport_url;  // none: the server has no passport
  std::string passport_key;
  std::uint64_t min_passport_revision = 0;
  std::optional<std::uint32_t> update_grace_minutes;  // none: the accepted entry takes 60
  std::optional<std::string> showcase_key;            // none: the catalog's own
  bool operator==(const RawServer&) const = default;
};

// The catalog body.
struct RawPointer {
  std::uint64_t schema = 0;
  std::uint64_t revision = 0;
  std::uint64_t expires_at = 0;  // Unix seconds
  std::optional<std::string> showcase_key;
  std::optional<std::string> min_launcher_version;
  std::vector<RawServer> servers;
  bool operator==(const RawPointer&) const = default;
};

// The small unsigned document at a server's `passport_url`.
struct RawPassportPointer {
  std::uint64_t schema = 0;
  std::uint64_t revision = 0;
  bool operator==(const RawPassportPointer&) const = default;
};

// One Workshop mod of a passport; both numbers are decimal texts.
struct PassportMod {
  std::string id;
  std::string manifest;
  bool operator==(const PassportMod&) const = default;
};

// The passport body: the build a server runs and the mods it needs.
struct RawPassport {
  std::uint64_t schema = 0;
  std::string server;
  std::string build;
  std::uint64_t revision = 0;
  std::vector<PassportMod> mods;
  bool operator==(const RawPassport&) const = default;
};

[[nodiscard]] std::expected<RawPointer, json::Error> raw_pointer_from_value(json::Value v);
[[nodiscard]] std::expected<RawServer, json::Error> raw_server_from_value(json::Value v);
[[nodiscard]] std::expected<RawPassportPointer, json::Error> raw_passport_pointer_from_value(
    json::Value v);
[[nodiscard]] std::expected<RawPassport, json::Error> raw_passport_from_value(json::Value v);
[[nodiscard]] std::expected<PassportMod, json::Error> passport_mod_from_value(json::Value v);

// Whether a mod from `position` on has the id `text` (same bytes). `position` moves just past the
// entry found, or to the end of the list.
[[nodiscard]] bool find_equal_text(std::span<const PassportMod> mods, std::size_t& position,
                                   std::string_view text);

}  // namespace kovra::core
