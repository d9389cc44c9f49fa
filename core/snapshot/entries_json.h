/*
 * Gives the log form of the launcher's state and of the server list, one describe overload for
 * each type. The descriptions nest as the structs do: a ServerEntry may hold an A2sInfo, which may
 * hold a WorldTime, and LauncherState may hold a VpnBypass. Each inner description stands above
 * the outer one. Keys repeat the member names, but as separate strings, so renaming a member does
 * not rename its key.
 */
#pragma once

// Declarations of the records and enums of entries.h (core/json/declare.h): include where they are
// read, written or printed in their log form.

#include "core/json/declare.h"
#include "core/snapshot/entries.h"

namespace kovra::core {

// These are outcomes of a launch; "no outcome yet" has no text and is the empty optional in
// LauncherState.
inline const auto& describe(json::Tag<VpnBypass>) {
  static const auto d = json::enumeration<VpnBypass>("a vpn bypass outcome",
                                                     {{VpnBypass::Past, "PAST"},
                                                      {VpnBypass::NotNeeded, "NOT_NEEDED"},
                                                      {VpnBypass::Blocked, "BLOCKED"},
                                                      {VpnBypass::NoDirectPath, "NO_DIRECT_PATH"},
                                                      {VpnBypass::Declined, "DECLINED"},
                                                      {VpnBypass::Failed, "FAILED"}});
  return d;
}

// The key "required" holds the minimum version and is itself optional, as it is set only while
// that minimum is above the running version. The flags are plain bools and so required: a false
// flag is a value, not a missing key. A new member of the struct has to be added here too, or it
// stays out of the log form.
inline const auto& describe(json::Tag<LauncherState>) {
  using L = LauncherState;
  static const auto d = json::record<L>(
      "LauncherState", json::required("version", &L::version),
      json::required("diagnostics", &L::diagnostics),
      json::required("self_update", &L::self_update), json::optional("update", &L::update),
      json::required("checked", &L::checked), json::required("check_failed", &L::check_failed),
      json::required("checking", &L::checking), json::optional("checked_at", &L::checked_at),
      json::required("installing", &L::installing),
      json::required("install_failed", &L::install_failed),
      json::optional("required", &L::required),
      json::required("ru_relay_available", &L::ru_relay_available),
      json::required("battleye_relay_supported", &L::battleye_relay_supported),
      json::required("battleye_relay_active", &L::battleye_relay_active),
      json::required("battleye_relay_managed", &L::battleye_relay_managed),
      json::required("vpn_bypass_supported", &L::vpn_bypass_supported),
      json::optional("vpn_bypass", &L::vpn_bypass),
      json::optional("log_elsewhere", &L::log_elsewhere), json::required("log_lost", &L::log_lost));
  return d;
}

// The declaration sets no bounds: the limit of 0 to 1439 for minute has to be kept by the code
// that fills the struct.
inline const auto& describe(json::Tag<WorldTime>) {
  static const auto d =
      json::record<WorldTime>("WorldTime", json::required("minute", &WorldTime::minute),
                              json::required("day_speed_x10", &WorldTime::day_speed_x10),
                              json::required("night_speed_x10", &WorldTime::night_speed_x10));
  return d;
}

// version is required although it may be empty, so an empty string stands for an unknown version.
// world_time is optional, and its absence differs from minute 0, which is midnight.
inline const auto& describe(json::Tag<A2sInfo>) {
  static const auto d = json::record<A2sInfo>(
      "A2sInfo", json::required("name", &A2sInfo::name), json::required("map", &A2sInfo::map),
      json::required("players", &A2sInfo::players),
      json::required("max_players", &A2sInfo::max_players),
      json::required("ping_ms", &A2sInfo::ping_ms), json::required("version", &A2sInfo::version),
      json::optional("world_time", &A2sInfo::world_time));
  return d;
}

// live and checked are read together: no live and checked false means no query has finished yet,
// while no live and checked true means the server did not answer.
inline const auto& describe(json::Tag<ServerEntry>) {
  static const auto d = json::record<ServerEntry>(
      "ServerEntry", json::required("id", &ServerEntry::id),
      json::required("name", &ServerEntry::name), json::required("address", &ServerEntry::address),
      json::optional("live", &ServerEntry::live), json::required("checked", &ServerEntry::checked),
      json::required("has_passport", &ServerEntry::has_passport));
  return d;
}

}  // namespace kovra::core
