/*
 * Pins what the settings record reads, refuses and writes, and how command arguments decode into
 * enums. Stored input goes through settings_or_defaults, which hides a failure behind the fallback
 * record, while settings_from_bytes and the shared read helpers expose the record or the message.
 * Two baselines run through the cases: Settings{} stands for a file that reads but says nothing,
 * and unusable_file_settings() for one that is absent or refused.
 */
#include "core/records/settings.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/json/json.h"
#include "core/records/settings_json.h"
#include "tests/core/records/roads.h"

namespace kovra::core::testing {
namespace {

// The change applies on top of Settings{}, where auto_download_mods and mods_consent are already
// true, so a case names only the fields that differ from an empty file.
Settings with(auto change) {
  Settings s;
  change(s);
  return s;
}

TEST(Settings, UnusableFileDefaultsAreWrittenAsTheStarterFile) {
  const std::string text = settings_file_text(unusable_file_settings());
  EXPECT_EQ(text, golden("settings_default.json"));
  // Eleven line feeds are the two brace lines plus one line for each of the nine keys, the last
  // brace included.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);
}

TEST(Settings, NoFileAndAnEmptyFileDifferOnlyInModsConsent) {
  const Settings none = settings_or_defaults(std::nullopt);
  EXPECT_FALSE(none.mods_consent);
  EXPECT_TRUE(none.auto_download_mods);
  EXPECT_EQ(none, unusable_file_settings());
  // The empty array is the array form with all nine elements missing, so it must land on the same
  // record as an empty object.
  for (const char* empty : {"{}", "[]", " \n{ }\n"}) {
    const Settings s = settings_or_defaults(empty);
    EXPECT_TRUE(s.mods_consent) << empty;
    EXPECT_TRUE(s.auto_download_mods) << empty;
    EXPECT_EQ(s, Settings{}) << empty;
  }
  EXPECT_NE(Settings{}, unusable_file_settings());
}

TEST(Settings, FileCases) {
  struct Case {
    const char* input;
    Settings expected;
  };
  // Rows that expect this record include a null boolean, a key given twice, text after the object,
  // and an array of ten elements for nine fields. In the first row the valid vpn_bypass is lost
  // along with the bad language code.
  const Settings unusable = unusable_file_settings();
  const Case cases[] = {
      // One bad value costs all settings.
      {R"({"language":"RU","vpn_bypass":true})", unusable},
      {R"({"language":"fr"})", unusable},
      {R"({"auto_update":"true"})", unusable},
      {R"({"auto_update":null})", unusable},
      {R"({"ru_relay":1})", unusable},
      {R"({"vpn_bypass":true,"vpn_bypass":false})", unusable},
      {R"({"vpn_bypass":true} x)", unusable},
      {R"({"vpn_bypass":true)", unusable},
      {"", unusable},
      {R"({"profile_name":5})", unusable},
      {R"(["a","pl",null,false,false,true,true,false,false,true])", unusable},
      // Null texts and language are absent.
      {R"({"language":null,"server_id":null,"profile_name":null})", Settings{}},
      {R"({"language":{"de":null}})", with([](Settings& s) { s.language = Language::De; })},
      {R"({"language":"uk","server_id":"main-1","mods_consent":false})", with([](Settings& s) {
         s.language = Language::Uk;
         s.server_id = "main-1";
         s.mods_consent = false;
       })},
      // Undeclared keys are passed over, whatever they hold.
      {R"({"theme":{"dark":[1,2,{"x":null}]},"auto_update":true})",
       with([](Settings& s) { s.auto_update = true; })},
      // The array form: missing elements take their values for a missing key.
      {R"(["Nick","pl"])", with([](Settings& s) {
         s.profile_name = "Nick";
         s.language = Language::Pl;
       })},
      {R"([null,null,"x",true,true,false,false,true,true])", with([](Settings& s) {
         // Elements map to fields by position, in the order the keys are written: the third is
         // server_id, the next two are auto_update and steam_restart_auto, and the two false ones
         // are auto_download_mods and mods_consent. Reordering the fields would change what an
         // array means.
         s.server_id = "x";
         s.auto_update = s.steam_restart_auto = s.ru_relay = s.vpn_bypass = true;
         s.auto_download_mods = s.mods_consent = false;
       })},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(settings_or_defaults(c.input), c.expected) << c.input;
  }
}

TEST(Settings, BothRoadsReadTheSameContent) {
  EXPECT_EQ(
      read_both<Settings>(R"({"language":{"cs":null},"profile_name":"Ivan","x":1})"),
      R"({"profile_name":"Ivan","language":"cs","server_id":null,"auto_update":false,)"
      R"("steam_restart_auto":false,"auto_download_mods":true,"mods_consent":true,"ru_relay":false,)"
      R"("vpn_bypass":false})");
  EXPECT_EQ(read_both<Settings>(R"(["Nick","pl"])"),
            json::to_compact(*settings_from_bytes(R"(["Nick","pl"])")));
  EXPECT_EQ(read_both<Settings>(R"({"language":"RU"})"),
            "unknown variant `RU`, expected one of `ru`, `en`, `uk`, `pl`, `cs`, `de`");
  EXPECT_EQ(read_both<Settings>(R"({"auto_update":null})"),
            "invalid type: null, expected a boolean");
  // Only the first road positions its failures.
  EXPECT_EQ(read_on<Settings>(Road::Text, R"({"language":"RU"})"),
            "data: unknown variant `RU`, expected one of `ru`, `en`, `uk`, `pl`, `cs`, `de` at "
            "line 1 column 16");
}

TEST(Settings, WritingPutsAllNineKeysInDeclaredOrder) {
  // The input puts the last key first, adds an undeclared one and holds a quote that needs
  // escaping, so order, dropping and escaping are checked at once. Writing the record back
  // therefore loses zzz.
  const auto read =
      settings_from_bytes(R"({"vpn_bypass":true,"zzz":[],"language":"de","profile_name":"A\"B"})");
  ASSERT_TRUE(read);
  EXPECT_EQ(settings_file_text(*read),
            "{\n  \"profile_name\": \"A\\\"B\",\n  \"language\": \"de\",\n  \"server_id\": null,\n"
            "  \"auto_update\": false,\n  \"steam_restart_auto\": false,\n  "
            "\"auto_download_mods\": true,\n"
            "  \"mods_consent\": true,\n  \"ru_relay\": false,\n  \"vpn_bypass\": true\n}\n");
  EXPECT_EQ(
      json::to_compact(*read),
      R"({"profile_name":"A\"B","language":"de","server_id":null,"auto_update":false,)"
      R"("steam_restart_auto":false,"auto_download_mods":true,"mods_consent":true,"ru_relay":false,)"
      R"("vpn_bypass":true})");
  // What is written reads back as the same record.
  EXPECT_EQ(settings_from_bytes(settings_file_text(*read)), *read);
}

TEST(Settings, LanguageCodes) {
  EXPECT_EQ(language_code(Language::Ru), "ru");
  EXPECT_EQ(language_code(Language::De), "de");
}

// Dereferences the parse result unchecked, so the text passed in must be well-formed JSON.
json::Value args(std::string_view text) {
  return *json::parse(text);
}

// The argument is required: null and a missing key both fail, with different endings after the
// same prefix. Comparing the whole std::expected checks the value or the exact message in one
// step.
TEST(CommandArgs, LanguageArgument) {
  struct Case {
    const char* args;
    std::expected<Language, std::string> expected;
  };
  const Case cases[] = {
      {R"({"language":"de"})", Language::De},
      {R"({"language":{"uk":null}})", Language::Uk},
      {R"({"language":"DE"})",
       std::unexpected(
           "invalid args `language` for command `open_news`: unknown variant `DE`, expected one of "
           "`ru`, `en`, `uk`, `pl`, `cs`, `de`")},
      {R"({"language":5})",
       std::unexpected(
           "invalid args `language` for command `open_news`: invalid type: integer `5`, expected "
           "string or map")},
      {R"({"language":null})", std::unexpected("invalid args `language` for command `open_news`: "
                                               "invalid type: null, expected string or map")},
      {R"({"language":{"fr":null}})",
       std::unexpected(
           "invalid args `language` for command `open_news`: unknown variant `fr`, expected one of "
           "`ru`, `en`, `uk`, `pl`, `cs`, `de`")},
      {R"({"lang":"de"})", std::unexpected("invalid args `language` for command `open_news`: "
                                           "command open_news missing required key "
                                           "language")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse_language_arg(args(c.args), "open_news"), c.expected) << c.args;
}

// Here null and a missing key both mean no language, which is a success holding nullopt; a value
// of the wrong type still fails.
TEST(CommandArgs, OptionalLanguageOfSetLanguage) {
  using Result = std::expected<std::optional<Language>, std::string>;
  EXPECT_EQ(parse_optional_language_arg(args("{}"), "set_language"), Result(std::nullopt));
  EXPECT_EQ(parse_optional_language_arg(args(R"({"language":null})"), "set_language"),
            Result(std::nullopt));
  EXPECT_EQ(parse_optional_language_arg(args(R"({"language":"ru"})"), "set_language"),
            Result(Language::Ru));
  EXPECT_EQ(parse_optional_language_arg(args(R"({"language":true})"), "set_language"),
            Result(std::unexpected(
                "invalid args `language` for command `set_language`: invalid type: boolean "
                "`true`, expected string or map")));
}

// Place names match by exact case, so `invite` is refused where `INVITE` is read, and the one-key
// object with null works as it does for languages.
TEST(CommandArgs, DiscordPlace) {
  EXPECT_EQ(decode_discord_arg(args(R"({"place":"INVITE"})")), Discord::Invite);
  EXPECT_EQ(decode_discord_arg(args(R"({"place":{"SUPPORT":null}})")), Discord::Support);
  EXPECT_EQ(decode_discord_arg(args(R"({"place":"invite"})")).error(),
            "invalid args `place` for command `open_community`: unknown variant `invite`, expected "
            "`INVITE` or "
            "`SUPPORT`");
  EXPECT_EQ(decode_discord_arg(args("{}")).error(),
            "invalid args `place` for command `open_community`: command open_community missing "
            "required key place");
}

}  // namespace
}  // namespace kovra::core::testing
