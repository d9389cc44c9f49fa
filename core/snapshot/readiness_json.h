/*
 * Ties the readiness tree to its JSON keys and spellings. Readiness is the root: its declaration
 * leads to the state, the notice, the mod rows and the passport verdict, whose own describe
 * overloads stand above it or come from the included headers. Members held in std::optional are
 * declared with json::optional and the others with json::required, a match to keep when a member
 * changes type.
 */
#pragma once

// Declarations of the records and enums of readiness.h (core/json/declare.h): include where they
// are read, written or printed in their log form.

#include "core/json/declare.h"
#include "core/snapshot/entries_json.h"
#include "core/snapshot/errors_json.h"
#include "core/snapshot/problem_json.h"
#include "core/snapshot/readiness.h"

namespace kovra::core {

// These spellings also appear in log lines, since readiness_log_line prints the state in its log
// form. Changing one therefore alters the logs as well as the JSON.
inline const auto& describe(json::Tag<ReadinessState>) {
  using R = ReadinessState;
  static const auto d = json::enumeration<R>(
      "a readiness state", {
                               {R::Booting, "BOOTING"},
                               {R::ConfigError, "CONFIG_ERROR"},
                               {R::SteamNotFound, "STEAM_NOT_FOUND"},
                               {R::DayzNotFound, "DAYZ_NOT_FOUND"},
                               {R::SteamNotRunning, "STEAM_NOT_RUNNING"},
                               {R::SteamLoginRequired, "STEAM_LOGIN_REQUIRED"},
                               {R::DayzUpdateRequired, "DAYZ_UPDATE_REQUIRED"},
                               {R::BattleyeMissing, "BATTLEYE_MISSING"},
                               {R::SystemSetupRequired, "SYSTEM_SETUP_REQUIRED"},
                               {R::LauncherUpdateRequired, "LAUNCHER_UPDATE_REQUIRED"},
                               {R::PassportInvalid, "PASSPORT_INVALID"},
                               {R::ServerUnavailable, "SERVER_UNAVAILABLE"},
                               {R::GameVersionMismatch, "GAME_VERSION_MISMATCH"},
                               {R::ServerUpdating, "SERVER_UPDATING"},
                               {R::ModsNotReady, "MODS_NOT_READY"},
                               {R::Launching, "LAUNCHING"},
                               {R::Running, "RUNNING"},
                               {R::Ready, "READY"},
                           });
  return d;
}

// READY and SERVER_UPDATING occur in the ReadinessState table too, but here they speak of one mod,
// not the whole server. A reader has to know which field it is looking at.
inline const auto& describe(json::Tag<ModState>) {
  static const auto d =
      json::enumeration<ModState>("a mod state", {{ModState::Ready, "READY"},
                                                  {ModState::Missing, "MISSING"},
                                                  {ModState::Downloading, "DOWNLOADING"},
                                                  {ModState::UpdatePending, "UPDATE_PENDING"},
                                                  {ModState::ServerUpdating, "SERVER_UPDATING"},
                                                  {ModState::ServerRejected, "SERVER_REJECTED"},
                                                  {ModState::Mismatch, "MISMATCH"},
                                                  {ModState::Unknown, "UNKNOWN"}});
  return d;
}

// The three versions may be absent independently: a mod with a server version but no local one is
// a valid row.
inline const auto& describe(json::Tag<ModEntry>) {
  static const auto d = json::record<ModEntry>(
      "ModEntry", json::required("id", &ModEntry::id), json::required("name", &ModEntry::name),
      json::required("state", &ModEntry::state), json::optional("local", &ModEntry::local),
      json::optional("server", &ModEntry::server), json::optional("workshop", &ModEntry::workshop));
  return d;
}

// Since outdated is required, false is stated and not left to be inferred. An accepted passport of
// revision 7 that is not yet confirmed carries revision 7 and outdated true.
inline const auto& describe(json::Tag<PassportState::Accepted>) {
  static const auto d = json::record<PassportState::Accepted>(
      "ACCEPTED", json::required("revision", &PassportState::Accepted::revision),
      json::required("build", &PassportState::Accepted::build),
      json::required("outdated", &PassportState::Accepted::outdated));
  return d;
}

inline const auto& describe(json::Tag<PassportState::Rejected>) {
  static const auto d = json::record<PassportState::Rejected>(
      "REJECTED", json::required("error", &PassportState::Rejected::error));
  return d;
}

// None has no overload in this header: its UnitCase base supplies a friend describe with the
// spelling NONE, found through the tag's type argument.
inline const auto& describe(json::Tag<PassportState>) {
  static const auto d = json::tagged("kind", &PassportState::value);
  return d;
}

// The list is kept by hand, whereas the defaulted == of Readiness covers new members by itself. A
// member added to the struct but not here would count as a change yet never appear in the output.
inline const auto& describe(json::Tag<Readiness>) {
  using R = Readiness;
  static const auto d = json::record<R>(
      "Readiness", json::required("server_id", &R::server_id), json::required("state", &R::state),
      json::required("notice", &R::notice), json::required("mods", &R::mods),
      json::optional("server", &R::server), json::required("mods_incomplete", &R::mods_incomplete),
      json::optional("client_version", &R::client_version),
      json::required("version_unchecked", &R::version_unchecked),
      json::required("steam_login_unchecked", &R::steam_login_unchecked),
      json::required("passport", &R::passport));
  return d;
}

}  // namespace kovra::core
