#pragma once

// The player's own choices ("settings.json") and the two small enums that travel with them and
// with command arguments: the interface language and the community-chat link.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.h"

namespace kovra::core {

// The six interface languages, in the order failure texts list them.
enum class Language { Ru, En, Uk, Pl, Cs, De };

inline const auto& describe(json::Tag<Language>) {
  static const auto d = json::enumeration<Language>("string or map", {{Language::Ru, "ru"},
                                                                      {Language::En, "en"},
                                                                      {Language::Uk, "uk"},
                                                                      {Language::Pl, "pl"},
                                                                      {Language::Cs, "cs"},
                                                                      {Language::De, "de"}});
  return d;
}

// The two-letter code: "ru", "en", ….
[[nodiscard]] std::string_view language_code(Language language);

// Which community-chat link `open_community` opens.
enum class Discord { Invite, Support };

inline const auto& describe(json::Tag<Discord>) {
  static const auto d = json::enumeration<Discord>(
      "string or map", {{Discord::Invite, "INVITE"}, {Discord::Support, "SUPPORT"}});
  return d;
}

// Default member values are those of a key missing from a file that reads: a file without
// `mods_consent` counts as agreement.
struct Settings {
  std::optional<std::string> profile_name;
  std::optional<Language> language;
  std::optional<std::string> server_id;
  bool auto_update = false;
  bool steam_restart_auto = false;
  bool auto_download_mods = true;
  bool mods_consent = true;
  bool ru_relay = false;
  bool vpn_bypass = false;
  bool operator==(const Settings&) const = default;
};

inline const auto& describe(json::Tag<Settings>) {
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

// The settings of a start without a usable file: as for missing keys, except that the player has
// not agreed to mods downloads yet.
[[nodiscard]] Settings unusable_file_settings();

// Reads the bytes of "settings.json": the record or the read's failure.
[[nodiscard]] std::expected<Settings, json::Error> settings_from_bytes(std::string_view bytes);

// What the launcher starts with: the file's record, or the unusable-file settings when the file
// is missing (none) or does not read. Never fails; the failure is not reported.
[[nodiscard]] Settings settings_or_defaults(std::optional<std::string_view> bytes);

// The whole content of "settings.json": nine members, indented, one final line feed.
[[nodiscard]] std::string settings_file_text(const Settings& settings);

// Command arguments. `language` of `open_news`, `sign_in` and `set_tray_language`:
[[nodiscard]] std::expected<Language, std::string> parse_language_arg(const json::Value& args,
                                                                      std::string_view command);
// `language` of `set_language`: missing or null is no language.
[[nodiscard]] std::expected<std::optional<Language>, std::string> parse_optional_language_arg(
    const json::Value& args, std::string_view command);
// `place` of `open_community`.
[[nodiscard]] std::expected<Discord, std::string> decode_discord_arg(const json::Value& args);

}  // namespace kovra::core
