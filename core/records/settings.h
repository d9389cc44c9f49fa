#pragma once

// The player's own choices ("settings.json") and the two small enums that travel with them and
// with command arguments: the interface language and the community-chat link.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/error.h"
#include "core/json/value.h"

namespace kovra::core {

// The six interface languages, in the order failure texts list them.
enum class Language { Ru, En, Uk, Pl, Cs, De };

// The two-letter code: "ru", "en", ….
[[nodiscard]] std::string_view language_code(Language language);

// Which community-chat link `open_community` opens.
enum class Discord { Invite, Support };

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
