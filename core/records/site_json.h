/*
 * Maps the JSON keys of the community site's answers to struct members. The played-time and staff
 * answers describe their outer shape apart from their per-server entries, since the lists between
 * them hold raw values that are read separately. None of these records calls refuse_unknown(),
 * unlike those of the catalog.
 */
#pragma once

// Declarations of the records and enums of site.h (core/json/declare.h): include where they are
// read, written or printed in their log form.

#include "core/json/declare.h"
#include "core/records/site.h"

namespace kovra::core {

// `game` has to be present even when there is nothing to report: null reads, a missing key fails
// the answer.
inline const auto& describe(json::Tag<RawPlayed>) {
  static const auto d =
      json::record<RawPlayed>("Body", json::required("format", &RawPlayed::format),
                              json::required("game", &RawPlayed::game));
  return d;
}

inline const auto& describe(json::Tag<Game>) {
  static const auto d = json::record<Game>("Game", json::required("servers", &Game::servers));
  return d;
}

// The name "Entry" is also that of RawStaffEntry, just as "Body" and "Answer" each name two
// records here.
inline const auto& describe(json::Tag<RawPlayedEntry>) {
  static const auto d =
      json::record<RawPlayedEntry>("Entry", json::required("server", &RawPlayedEntry::server),
                                   json::required("playedSeconds", &RawPlayedEntry::played_seconds),
                                   json::optional("lastSeen", &RawPlayedEntry::last_seen));
  return d;
}

// All four keys are required, also when `staff` is false. That false overrides `superadmin` is not
// enforced by the read.
inline const auto& describe(json::Tag<RawStaffList>) {
  static const auto d =
      json::record<RawStaffList>("Body", json::required("format", &RawStaffList::format),
                                 json::required("staff", &RawStaffList::staff),
                                 json::required("superadmin", &RawStaffList::superadmin),
                                 json::required("servers", &RawStaffList::servers));
  return d;
}

inline const auto& describe(json::Tag<RawStaffEntry>) {
  static const auto d =
      json::record<RawStaffEntry>("Entry", json::required("id", &RawStaffEntry::id),
                                  json::required("categories", &RawStaffEntry::categories),
                                  json::required("actions", &RawStaffEntry::actions));
  return d;
}

// `steamId` is required whatever `signedIn` says; only the name and the avatar may be left out.
inline const auto& describe(json::Tag<RawMeAnswer>) {
  static const auto d = json::record<RawMeAnswer>(
      "Answer", json::required("format", &RawMeAnswer::format),
      json::required("signedIn", &RawMeAnswer::signed_in),
      json::required("steamId", &RawMeAnswer::steam_id), json::optional("name", &RawMeAnswer::name),
      json::optional("avatar", &RawMeAnswer::avatar));
  return d;
}

// This description includes the secret key because reading needs it; the log form that hides it is
// the separate log_form_append overload for this type.
inline const auto& describe(json::Tag<RawTokenAnswer>) {
  static const auto d =
      json::record<RawTokenAnswer>("Answer", json::required("format", &RawTokenAnswer::format),
                                   json::required("key", &RawTokenAnswer::key));
  return d;
}

}  // namespace kovra::core
