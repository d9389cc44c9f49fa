/*
 * Gives each problem case and its helper enums a fixed JSON spelling. A describe overload is
 * picked by the type inside its json::Tag argument; it builds its table on the first call, in a
 * function-local static, and returns a reference to that same table afterwards. C++ makes this
 * first build thread-safe, and because the functions are inline, every translation unit shares one
 * table per type. Control goes from Problem to the case its variant holds, then to that case's
 * fields. Return types are deduced, so an overload must be defined before code that calls it.
 */
#pragma once

// Declarations of the records and enums of problem.h (core/json/declare.h): include where they are
// read, written or printed in their log form.

#include "core/json/declare.h"
#include "core/snapshot/errors_json.h"
#include "core/snapshot/problem.h"

namespace kovra::core {

// The text is tied to the enumerator, not to its number, so reordering Action leaves the output
// unchanged: Action::StartSteam stays START_STEAM wherever it stands in the enum. A new enumerator
// needs its own pair here to get a spelling.
inline const auto& describe(json::Tag<Action>) {
  static const auto d =
      json::enumeration<Action>("an action", {
                                                 {Action::Launch, "LAUNCH"},
                                                 {Action::StartSteam, "START_STEAM"},
                                                 {Action::RestartSteam, "RESTART_STEAM"},
                                                 {Action::OpenWorkshop, "OPEN_WORKSHOP"},
                                                 {Action::OpenConfig, "OPEN_CONFIG"},
                                                 {Action::OpenLog, "OPEN_LOG"},
                                                 {Action::ValidateGame, "VALIDATE_GAME"},
                                                 {Action::OpenDownloads, "OPEN_DOWNLOADS"},
                                                 {Action::DownloadMods, "DOWNLOAD_MODS"},
                                                 {Action::CheckModFiles, "CHECK_MOD_FILES"},
                                                 {Action::RedownloadMod, "REDOWNLOAD_MOD"},
                                                 {Action::CheckConnection, "CHECK_CONNECTION"},
                                                 {Action::FixAsAdmin, "FIX_AS_ADMIN"},
                                                 {Action::SaveSettings, "SAVE_SETTINGS"},
                                                 {Action::UpdateLauncher, "UPDATE_LAUNCHER"},
                                                 {Action::CheckUpdate, "CHECK_UPDATE"},
                                                 {Action::OpenNews, "OPEN_NEWS"},
                                                 {Action::OpenCommunity, "OPEN_COMMUNITY"},
                                                 {Action::SignIn, "SIGN_IN"},
                                                 {Action::SignOut, "SIGN_OUT"},
                                             });
  return d;
}

// Spellings within one table must stay distinct: if two reasons shared a text, the written form
// could no longer tell them apart.
inline const auto& describe(json::Tag<Closed>) {
  static const auto d =
      json::enumeration<Closed>("a closed reason", {{Closed::Restart, "RESTART"},
                                                    {Closed::Starting, "STARTING"},
                                                    {Closed::ByAdmin, "BY_ADMIN"},
                                                    {Closed::Down, "DOWN"},
                                                    {Closed::Other, "OTHER"}});
  return d;
}

// The first argument of json::record is the case's wire spelling, not its C++ name. Renaming the
// struct therefore leaves the output alone, while changing "CONFIG" changes what readers of the
// JSON see.
inline const auto& describe(json::Tag<Problem::Config>) {
  static const auto d =
      json::record<Problem::Config>("CONFIG", json::required("error", &Problem::Config::error));
  return d;
}

inline const auto& describe(json::Tag<Problem::ServerNotFound>) {
  static const auto d = json::record<Problem::ServerNotFound>(
      "SERVER_NOT_FOUND", json::required("id", &Problem::ServerNotFound::id));
  return d;
}

inline const auto& describe(json::Tag<Problem::DayzDownloading>) {
  static const auto d = json::record<Problem::DayzDownloading>(
      "DAYZ_DOWNLOADING", json::required("size", &Problem::DayzDownloading::size));
  return d;
}

// Both numbers travel with the problem, so a reader can show the gap without looking it up: have
// 1000 and need 5000 go out as those two values beside the MAP_COUNT_LOW spelling.
inline const auto& describe(json::Tag<Problem::MapCountLow>) {
  static const auto d = json::record<Problem::MapCountLow>(
      "MAP_COUNT_LOW", json::required("have", &Problem::MapCountLow::have),
      json::required("need", &Problem::MapCountLow::need));
  return d;
}

inline const auto& describe(json::Tag<Problem::PassportRejected>) {
  static const auto d = json::record<Problem::PassportRejected>(
      "PASSPORT_REJECTED", json::required("error", &Problem::PassportRejected::error));
  return d;
}

inline const auto& describe(json::Tag<Problem::LauncherBelowMinimum>) {
  static const auto d = json::record<Problem::LauncherBelowMinimum>(
      "LAUNCHER_BELOW_MINIMUM", json::required("min", &Problem::LauncherBelowMinimum::min));
  return d;
}

// The two keys differ in kind: reason must be there, but open_at may be absent, so a consumer has
// to cope with a closed server that gives no opening time.
inline const auto& describe(json::Tag<Problem::ServerClosed>) {
  static const auto d = json::record<Problem::ServerClosed>(
      "SERVER_CLOSED", json::required("reason", &Problem::ServerClosed::reason),
      json::optional("open_at", &Problem::ServerClosed::open_at));
  return d;
}

inline const auto& describe(json::Tag<Problem::GameVersionMismatch>) {
  static const auto d = json::record<Problem::GameVersionMismatch>(
      "GAME_VERSION_MISMATCH", json::required("client", &Problem::GameVersionMismatch::client),
      json::required("server", &Problem::GameVersionMismatch::server));
  return d;
}

// Has the same two keys, client and server, as GAME_VERSION_MISMATCH. The fields alone do not tell
// the two cases apart; only the spelling under "code" does.
inline const auto& describe(json::Tag<Problem::ServerGameUpdating>) {
  static const auto d = json::record<Problem::ServerGameUpdating>(
      "SERVER_GAME_UPDATING", json::required("client", &Problem::ServerGameUpdating::client),
      json::required("server", &Problem::ServerGameUpdating::server));
  return d;
}

// The first of several cases whose sole field is count. They stay separate records because the
// spelling carries the meaning: a count of 3 under MODS_MISSING and a count of 3 under
// MODS_DOWNLOADING differ in nothing else.
inline const auto& describe(json::Tag<Problem::ModsMissing>) {
  static const auto d = json::record<Problem::ModsMissing>(
      "MODS_MISSING", json::required("count", &Problem::ModsMissing::count));
  return d;
}

inline const auto& describe(json::Tag<Problem::ModsDownloading>) {
  static const auto d = json::record<Problem::ModsDownloading>(
      "MODS_DOWNLOADING", json::required("count", &Problem::ModsDownloading::count));
  return d;
}

inline const auto& describe(json::Tag<Problem::ModsUpdatePending>) {
  static const auto d = json::record<Problem::ModsUpdatePending>(
      "MODS_UPDATE_PENDING", json::required("count", &Problem::ModsUpdatePending::count));
  return d;
}

inline const auto& describe(json::Tag<Problem::ModsUnknown>) {
  static const auto d = json::record<Problem::ModsUnknown>(
      "MODS_UNKNOWN", json::required("count", &Problem::ModsUnknown::count));
  return d;
}

inline const auto& describe(json::Tag<Problem::ModsMismatch>) {
  static const auto d = json::record<Problem::ModsMismatch>(
      "MODS_MISMATCH", json::required("count", &Problem::ModsMismatch::count));
  return d;
}

// ReadinessState and ModState also have a SERVER_UPDATING spelling, each in its own table. The
// three are independent, so changing this one does not change the others.
inline const auto& describe(json::Tag<Problem::ServerUpdating>) {
  static const auto d = json::record<Problem::ServerUpdating>(
      "SERVER_UPDATING", json::required("count", &Problem::ServerUpdating::count));
  return d;
}

inline const auto& describe(json::Tag<Problem::ServerRejectedUpdate>) {
  static const auto d = json::record<Problem::ServerRejectedUpdate>(
      "SERVER_REJECTED_UPDATE", json::required("count", &Problem::ServerRejectedUpdate::count));
  return d;
}

inline const auto& describe(json::Tag<Problem::GameExitedEarly>) {
  static const auto d = json::record<Problem::GameExitedEarly>(
      "GAME_EXITED_EARLY", json::required("after_secs", &Problem::GameExitedEarly::after_secs));
  return d;
}

// The only field is optional, so a crash without a cause is still a complete value, identified by
// its spelling alone.
inline const auto& describe(json::Tag<Problem::GameCrashed>) {
  static const auto d = json::record<Problem::GameCrashed>(
      "GAME_CRASHED", json::optional("cause", &Problem::GameCrashed::cause));
  return d;
}

// Unlike the cause of GAME_CRASHED, both keys are required here: a failed action is always
// declared with its detail.
inline const auto& describe(json::Tag<Problem::ActionFailed>) {
  static const auto d = json::record<Problem::ActionFailed>(
      "ACTION_FAILED", json::required("action", &Problem::ActionFailed::action),
      json::required("detail", &Problem::ActionFailed::detail));
  return d;
}

inline const auto& describe(json::Tag<Problem::BadProfileName>) {
  static const auto d = json::record<Problem::BadProfileName>(
      "BAD_PROFILE_NAME", json::required("error", &Problem::BadProfileName::error));
  return d;
}

// Works on the variant inside Problem: the spelling of the case it holds goes under "code",
// together with that case's own fields. The key differs from the "kind" of PassportState, so the
// two tagged types cannot be read alike. A case added to the variant needs a describe of its own,
// written by hand as above or supplied by UnitCase.
inline const auto& describe(json::Tag<Problem>) {
  static const auto d = json::tagged("code", &Problem::value);
  return d;
}

}  // namespace kovra::core
