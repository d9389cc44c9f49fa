/*
 * Reads and writes the player's settings and decodes the language and community-chat arguments of
 * commands. Files and arguments share the descriptions in settings_json.h, so a language has the
 * same code in both.
 */
#include "core/records/settings.h"

#include "core/json/json.h"
#include "core/records/command_args.h"
#include "core/records/settings_json.h"

namespace kovra::core {

std::string_view language_code(Language language) {
  return describe(json::Tag<Language>{}).wire_name(language);
}

// Only consent differs from a default Settings, where it is true.
Settings unusable_file_settings() {
  Settings s;
  s.mods_consent = false;
  return s;
}

std::expected<Settings, json::Error> settings_from_bytes(std::string_view bytes) {
  return json::from_text<Settings>(bytes);
}

// A file holding {} reads and so counts as consent; a missing or unreadable file gives
// mods_consent false.
Settings settings_or_defaults(std::optional<std::string_view> bytes) {
  if (!bytes)
    return unusable_file_settings();
  auto read = settings_from_bytes(*bytes);
  return read ? std::move(*read) : unusable_file_settings();
}

std::string settings_file_text(const Settings& settings) {
  return json::to_stored_file(settings);
}

std::expected<Language, std::string> parse_language_arg(const json::Value& args,
                                                        std::string_view command) {
  return decode_arg<Language>(args, command, "language");
}

// A null `language` gives none, but a code outside the table is still refused.
std::expected<std::optional<Language>, std::string> parse_optional_language_arg(
    const json::Value& args, std::string_view command) {
  return decode_optional_arg<Language>(args, command, "language");
}

// The command name here only goes into the refusal text.
std::expected<Discord, std::string> decode_discord_arg(const json::Value& args) {
  return decode_arg<Discord>(args, "open_community", "place");
}

}  // namespace kovra::core
