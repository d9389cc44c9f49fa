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

#include "core/json/json.h"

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

inline const auto& describe(json::Tag<RawServer>) {
  static const auto d =
      json::record<RawServer>(
          "RawServer", json::required("id", &RawServer::id),
          json::required("name", &RawServer::name), json::required("host", &RawServer::host),
          json::required("port", &RawServer::port),
          json::required("query_port", &RawServer::query_port),
          json::with_default("passport_url", &RawServer::passport_url, std::nullopt),
          json::required("passport_key", &RawServer::passport_key),
          json::with_default("min_passport_revision", &RawServer::min_passport_revision,
                             std::uint64_t{0}),
          json::with_default("update_grace_minutes", &RawServer::update_grace_minutes,
                             std::nullopt),
          json::with_default("showcase_key", &RawServer::showcase_key, std::nullopt))
          .refuse_unknown();
  return d;
}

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

inline const auto& describe(json::Tag<RawPointer>) {
  static const auto d =
      json::record<RawPointer>(
          "Raw", json::required("schema", &RawPointer::schema),
          json::required("revision", &RawPointer::revision),
          json::required("expires_at", &RawPointer::expires_at),
          json::with_default("showcase_key", &RawPointer::showcase_key, std::nullopt),
          json::with_default("min_launcher_version", &RawPointer::min_launcher_version,
                             std::nullopt),
          json::required("servers", &RawPointer::servers))
          .refuse_unknown();
  return d;
}

// The small unsigned document at a server's `passport_url`.
struct RawPassportPointer {
  std::uint64_t schema = 0;
  std::uint64_t revision = 0;
  bool operator==(const RawPassportPointer&) const = default;
};

inline const auto& describe(json::Tag<RawPassportPointer>) {
  static const auto d =
      json::record<RawPassportPointer>("Raw", json::required("schema", &RawPassportPointer::schema),
                                       json::required("revision", &RawPassportPointer::revision))
          .refuse_unknown();
  return d;
}

// One Workshop mod of a passport; both numbers are decimal texts.
struct PassportMod {
  std::string id;
  std::string manifest;
  bool operator==(const PassportMod&) const = default;
};

inline const auto& describe(json::Tag<PassportMod>) {
  static const auto d =
      json::record<PassportMod>("PassportMod", json::required("id", &PassportMod::id),
                                json::required("manifest", &PassportMod::manifest))
          .refuse_unknown();
  return d;
}

// The passport body: the build a server runs and the mods it needs.
struct RawPassport {
  std::uint64_t schema = 0;
  std::string server;
  std::string build;
  std::uint64_t revision = 0;
  std::vector<PassportMod> mods;
  bool operator==(const RawPassport&) const = default;
};

inline const auto& describe(json::Tag<RawPassport>) {
  static const auto d =
      json::record<RawPassport>("Raw", json::required("schema", &RawPassport::schema),
                                json::required("server", &RawPassport::server),
                                json::required("build", &RawPassport::build),
                                json::required("revision", &RawPassport::revision),
                                json::required("mods", &RawPassport::mods))
          .refuse_unknown();
  return d;
}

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
