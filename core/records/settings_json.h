/*
 * Gives the interface languages and chat links their wire names and maps the keys of the settings
 * file to struct members. Every settings key has a default taken from a default-constructed
 * Settings, so the defaults are kept in one place, the struct itself.
 */
#pragma once

// Declarations of the records and enums of settings.h (core/json/declare.h): include where they are
// read, written or printed in their log form.

#include "core/json/declare.h"
#include "core/records/settings.h"

namespace kovra::core {

// This table serves reading and also language_code(), which looks up the wire name in it. A new
// language needs an entry here as well as an enumerator.
inline const auto& describe(json::Tag<Language>) {
  static const auto d = json::enumeration<Language>("string or map", {{Language::Ru, "ru"},
                                                                      {Language::En, "en"},
                                                                      {Language::Uk, "uk"},
                                                                      {Language::Pl, "pl"},
                                                                      {Language::Cs, "cs"},
                                                                      {Language::De, "de"}});
  return d;
}

inline const auto& describe(json::Tag<Discord>) {
  static const auto d = json::enumeration<Discord>(
      "string or map", {{Discord::Invite, "INVITE"}, {Discord::Support, "SUPPORT"}});
  return d;
}

// A new setting needs a line here too, or it is neither read from the file nor written to it.
inline const auto& describe(json::Tag<Settings>) {
  // Declared before `d`, whose construction reads its members. Being const without an initialiser,
  // it compiles only while each plain member of Settings, such as a bool, has a default member
  // value.
  static const Settings missing;
  static const auto d = json::record<Settings>(
      "Settings", json::with_default("profile_name", &Settings::profile_name, missing.profile_name),
      json::with_default("language", &Settings::language, missing.language),
      json::with_default("server_id", &Settings::server_id, missing.server_id),
      json::with_default("auto_update", &Settings::auto_update, missing.auto_update),
      json::with_default("steam_restart_auto", &Settings::steam_restart_auto,
                         missing.steam_restart_auto),
      json::with_default("auto_download_mods", &Settings::auto_download_mods,
                         missing.auto_download_mods),
      json::with_default("mods_consent", &Settings::mods_consent, missing.mods_consent),
      json::with_default("ru_relay", &Settings::ru_relay, missing.ru_relay),
      json::with_default("vpn_bypass", &Settings::vpn_bypass, missing.vpn_bypass));
  return d;
}

}  // namespace kovra::core
