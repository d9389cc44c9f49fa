/*
 * Maps the JSON keys of the catalog's pointer, server and passport records to struct members, with
 * one describe() overload per record. A caller picks the overload by passing the json::Tag of the
 * type and gets back a description that is built on the first call and shared afterwards. Every
 * record here ends in refuse_unknown(), so a key new to these documents has to be declared here
 * before they may carry it.
 */
#pragma once

// Declarations of the records and enums of catalog.h (core/json/declare.h): include where they are
// read, written or printed in their log form.

#include "core/json/declare.h"
#include "core/records/catalog.h"

namespace kovra::core {

// `passport_key` is required even where `passport_url` is left out. A missing
// `min_passport_revision` reads as 0, while a missing `update_grace_minutes` reads as none, which
// stays distinct from a written 0.
inline const auto& describe(json::Tag<RawServer>) {
  // A static local of an inline function is one object for the whole program, initialised once
  // even when threads race to it, so the returned reference stays valid for later callers.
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

inline const auto& describe(json::Tag<RawPointer>) {
  // The name "Raw" is shared with RawPassportPointer and RawPassport, so it does not tell these
  // records apart.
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

// Both keys also exist in RawPointer, yet a full pointer does not read as this record: its
// `servers` key, for one, is not declared here.
inline const auto& describe(json::Tag<RawPassportPointer>) {
  static const auto d =
      json::record<RawPassportPointer>("Raw", json::required("schema", &RawPassportPointer::schema),
                                       json::required("revision", &RawPassportPointer::revision))
          .refuse_unknown();
  return d;
}

inline const auto& describe(json::Tag<PassportMod>) {
  static const auto d =
      json::record<PassportMod>("PassportMod", json::required("id", &PassportMod::id),
                                json::required("manifest", &PassportMod::manifest))
          .refuse_unknown();
  return d;
}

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

}  // namespace kovra::core
