#include "app/commands/command_table.h"

#include "app/commands/command_args.h"
#include "app/commands/voice_native.h"
#include "core/encoding/utf8.h"
#include "core/json/json.h"
#include "tests/app/commands/command_support.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

using app::ArgValue;
using app::CommandAnswer;

struct Row {
  std::string_view name;
  bool inline_command;
  std::string_view good_args;     // JSON object
  std::vector<ArgValue> decoded;  // what the body receives for good_args
  std::string_view required_key;  // empty: no required argument
  std::string_view wrong_value;   // JSON of the wrong type for required_key
};

core::json::Object object_of(std::string_view json) {
  core::json::Value v = core::json::parse(json).value();
  if (auto* object = v.get_if<core::json::Object>())
    return std::move(*object);
  return {};
}

std::string compact(core::json::Object object) {
  return core::json::to_text(core::json::Value(std::move(object)), core::json::Layout::Compact);
}

std::string without(std::string_view args_json, std::string_view key) {
  core::json::Object object = object_of(args_json);
  object.erase(std::string(key));
  return compact(std::move(object));
}

std::string with(std::string_view args_json, std::string_view key, std::string_view value) {
  core::json::Object object = object_of(args_json);
  object.insert_or_assign(std::string(key), core::json::parse(value).value());
  return compact(std::move(object));
}

using Texts = std::vector<std::string>;
using core::Language;

const std::vector<Row>& rows() {
  static const std::vector<Row> r = {
      {"get_snapshot", true, "{}", {}, "", ""},
      {"refresh", true, "{}", {}, "", ""},
      {"refresh_news", true, R"({"force":true})", {true}, "force", "1"},
      {"probe", true, R"({"report":"ok"})", {std::string("ok")}, "report", "{}"},
      {"set_tray_language", true, R"({"language":"de"})", {Language::De}, "language", "\"xx\""},
      {"voice_native_supported", true, "{}", {}, "", ""},
      {"launch", false, "{}", {}, "", ""},
      {"get_diagnostics", false, "{}", {}, "", ""},
      {"select_server", false, R"({"id":"eu-1"})", {std::string("eu-1")}, "id", "5"},
      {"set_profile_name", false, R"({"name":"Ann"})", {std::optional<std::string>("Ann")}, "", ""},
      {"set_language",
       false,
       R"({"language":"pl"})",
       {std::optional<Language>(Language::Pl)},
       "",
       ""},
      {"start_steam", false, "{}", {}, "", ""},
      {"restart_steam", false, "{}", {}, "", ""},
      {"decline_steam_restart", false, "{}", {}, "", ""},
      {"set_auto_restart_steam", false, R"({"on":true})", {true}, "on", "\"true\""},
      {"set_auto_download_mods", false, R"({"on":false})", {false}, "on", "0"},
      {"download_mods", false, "{}", {}, "", ""},
      {"open_workshop", false, R"({"modId":"123"})", {std::string("123")}, "modId", "123"},
      {"check_mod_files", false, R"({"modId":"7"})", {std::string("7")}, "modId", "null"},
      {"check_connection", false, "{}", {}, "", ""},
      {"fix_as_admin",
       false,
       R"({"fix":"BATTLEYE_SERVICE"})",
       {core::Fix::BattleyeService},
       "fix",
       "\"CLOCKS\""},
      {"redownload_mod", false, R"({"modId":"9"})", {std::string("9")}, "modId", "[]"},
      {"open_config", false, "{}", {}, "", ""},
      {"open_community",
       false,
       R"({"place":"SUPPORT"})",
       {core::Discord::Support},
       "place",
       "\"support\""},
      {"validate_game", false, "{}", {}, "", ""},
      {"open_downloads", false, "{}", {}, "", ""},
      {"open_log", false, "{}", {}, "", ""},
      {"install_update", false, "{}", {}, "", ""},
      {"check_update", false, "{}", {}, "", ""},
      {"set_auto_update", false, R"({"on":true})", {true}, "on", "\"true\""},
      {"set_ru_relay", false, R"({"on":true})", {true}, "on", "null"},
      {"set_vpn_bypass", false, R"({"on":false})", {false}, "on", "{}"},
      {"set_battleye_relay", false, R"({"on":true})", {true}, "on", "1.5"},
      {"mark_news_read", false, R"({"ids":["a","b"]})", {Texts{"a", "b"}}, "ids", R"(["a",1])"},
      {"open_news",
       false,
       R"({"id":"p1","language":"uk"})",
       {std::string("p1"), Language::Uk},
       "id",
       "false"},
      {"sign_in", false, R"({"language":"cs"})", {Language::Cs}, "language", "\"CS\""},
      {"sign_out", false, "{}", {}, "", ""},
      {"voice_native_connect",
       false,
       R"({"url":"wss://v","token":"t","muted":false,"deafened":true,"inputDevice":"i",)"
       R"("outputDevice":"o","volumes":{"ann":100,"bob":0}})",
       {std::string("wss://v"), std::string("t"), false, true, std::string("i"), std::string("o"),
        app::VolumeMap{{"ann", 100}, {"bob", 0}}},
       "url",
       "1"},
      {"voice_native_disconnect", false, "{}", {}, "", ""},
      {"voice_native_set_mute", false, R"({"muted":true})", {true}, "muted", "\"yes\""},
      {"voice_native_set_deafen", false, R"({"deafened":false})", {false}, "deafened", "0"},
      {"voice_native_set_volume",
       false,
       R"({"identity":"ann","pct":150})",
       {std::string("ann"), std::uint16_t{150}},
       "identity",
       "7"},
      {"voice_native_set_input_device",
       false,
       R"({"deviceName":"mic"})",
       {std::string("mic")},
       "deviceName",
       "null"},
      {"voice_native_set_output_device",
       false,
       R"({"deviceName":"out"})",
       {std::string("out")},
       "deviceName",
       "true"},
      {"voice_native_list_devices", false, "{}", {}, "", ""},
      {"voice_native_mic_test_start",
       false,
       R"({"deviceName":"mic"})",
       {std::string("mic")},
       "deviceName",
       "[]"},
      {"voice_native_mic_test_stop", false, "{}", {}, "", ""},
  };
  return r;
}

TEST(CommandTable, HoldsEveryCommandOfTheContractOnce) {
  std::vector<std::string_view> names;
  for (const auto& spec : app::launcher_commands())
    names.push_back(spec.name);
  std::vector<std::string_view> expected;
  for (const Row& row : rows())
    expected.push_back(row.name);
  EXPECT_EQ(names, expected);
}

// The names and argument keys that the page's calls are typed by (screen/src/bridge/commands.ts,
// held to the same file by the page's own test): a command or key renamed in the table alone
// fails here.
TEST(CommandTable, TakesTheCommandsAndArgumentKeysThePageSends) {
  core::json::Object table;
  for (const auto& spec : app::launcher_commands()) {
    core::json::Array keys;
    for (const app::ArgSpec& arg : spec.args)
      keys.emplace_back(std::string(arg.key));
    table.emplace(std::string(spec.name), std::move(keys));
  }
  const auto page = core::json::parse(whole_file(KOVRA_PAGE_COMMANDS_FILE));
  ASSERT_TRUE(page.has_value()) << KOVRA_PAGE_COMMANDS_FILE << " holds no JSON";
  // Both in the file's own form, which the failure shows as a difference of lines.
  EXPECT_EQ(core::json::to_stored_file(*page),
            core::json::to_stored_file(core::json::Value(table)));
}

class CommandTableTest : public ::testing::Test {
 protected:
  void SetUp() override { bed.f.create(); }

  // Calls on the recording table; drains; the answer, with what ran.
  std::shared_ptr<CallResult> call(std::string_view name, std::string_view args) {
    return bed.call(table, name, args);
  }

  CommandBed bed;
  std::shared_ptr<std::vector<RanCommand>> ran = std::make_shared<std::vector<RanCommand>>();
  app::CommandTable table = recording_table(ran);
};

TEST_F(CommandTableTest, EveryCommandRunsItsBodyWithItsDecodedArguments) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    ran->clear();
    auto result = call(row.name, row.good_args);
    // Inline commands answer before the dispatcher returns; tasks only once the runtime runs.
    EXPECT_EQ(result->answer.has_value(), row.inline_command);
    bed.f.rt.drain();
    ASSERT_EQ(result->answers, 1);
    EXPECT_EQ(result->answer, (CommandAnswer{true, "null"}));
    ASSERT_EQ(ran->size(), 1u);
    EXPECT_EQ(ran->front().name, row.name);
    EXPECT_EQ(ran->front().args, app::DecodedArgs(row.decoded));
  }
}

TEST_F(CommandTableTest, AMissingOrMistypedArgumentRefusesAndRunsNothing) {
  for (const Row& row : rows()) {
    if (row.required_key.empty())
      continue;
    SCOPED_TRACE(row.name);
    ran->clear();
    auto missing = call(row.name, without(row.good_args, row.required_key));
    auto wrong = call(row.name, with(row.good_args, row.required_key, row.wrong_value));
    bed.f.rt.drain();
    EXPECT_TRUE(ran->empty());
    const std::string prefix =
        fmt::format("invalid args `{}` for command `{}`: ", row.required_key, row.name);
    EXPECT_EQ(
        missing->answer,
        (CommandAnswer{false, json_text(prefix + fmt::format("command {} missing required key {}",
                                                             row.name, row.required_key))}));
    ASSERT_TRUE(wrong->answer.has_value());
    EXPECT_FALSE(wrong->answer->ok);
    const std::string open_prefix = json_text(prefix).substr(0, json_text(prefix).size() - 1);
    EXPECT_TRUE(wrong->answer->json.starts_with(open_prefix)) << wrong->answer->json;
    EXPECT_NE(wrong->answer->json, missing->answer->json);
  }
}

TEST_F(CommandTableTest, EdgeCallsOfTheContract) {
  struct Edge {
    std::string_view name;
    std::string_view args;
    std::optional<std::vector<ArgValue>> ran_with;  // none: refused
    std::string_view refusal;                       // the exact text, when refused
  };
  const std::vector<Edge> edges = {
      {"set_profile_name", R"({"name":null})", std::vector<ArgValue>{std::optional<std::string>()},
       ""},
      {"set_profile_name", "{}", std::vector<ArgValue>{std::optional<std::string>()}, ""},
      {"set_profile_name", R"({"name":5})", std::nullopt,
       "invalid args `name` for command `set_profile_name`: invalid type: integer `5`, expected a "
       "string"},
      {"set_language", R"({"language":null})", std::vector<ArgValue>{std::optional<Language>()},
       ""},
      {"set_language", "{}", std::vector<ArgValue>{std::optional<Language>()}, ""},
      {"set_language", R"({"language":"fr"})", std::nullopt,
       "invalid args `language` for command `set_language`: unknown variant `fr`, expected one of "
       "`ru`, `en`, `uk`, `pl`, `cs`, `de`"},
      {"open_news", R"({"id":"p"})", std::nullopt,
       "invalid args `language` for command `open_news`: command open_news missing required key "
       "language"},
      {"sign_in", "{}", std::nullopt,
       "invalid args `language` for command `sign_in`: command sign_in missing required key "
       "language"},
      {"mark_news_read", R"({"ids":["a",1]})", std::nullopt,
       "invalid args `ids` for command `mark_news_read`: invalid type: integer `1`, expected a "
       "string"},
      {"mark_news_read", R"({"ids":[]})", std::vector<ArgValue>{Texts{}}, ""},
      {"set_auto_update", R"({"on":"true"})", std::nullopt,
       "invalid args `on` for command `set_auto_update`: invalid type: string \"true\", expected a "
       "boolean"},
      {"voice_native_set_volume", R"({"identity":"a","pct":65535})",
       std::vector<ArgValue>{std::string("a"), std::uint16_t{65535}}, ""},
      {"voice_native_set_volume", R"({"identity":"a","pct":65536})", std::nullopt,
       "invalid args `pct` for command `voice_native_set_volume`: invalid value: integer `65536`, "
       "expected u16"},
      {"voice_native_set_volume", R"({"identity":"a","pct":50.5})", std::nullopt,
       "invalid args `pct` for command `voice_native_set_volume`: invalid type: floating point "
       "`50.5`, expected u16"},
      {"voice_native_set_volume", R"({"identity":"a","pct":-1})", std::nullopt,
       "invalid args `pct` for command `voice_native_set_volume`: invalid value: integer `-1`, "
       "expected u16"},
      {"voice_native_set_volume", R"({"pct":70000})", std::nullopt,
       "invalid args `identity` for command `voice_native_set_volume`: command "
       "voice_native_set_volume missing required key identity"},
      {"select_server", R"({"id":"eu-1","name":"x"})", std::vector<ArgValue>{std::string("eu-1")},
       ""},
      // The first failing argument decides.
      {"open_news", R"({"id":1,"language":"xx"})", std::nullopt,
       "invalid args `id` for command `open_news`: invalid type: integer `1`, expected a string"},
      {"refresh_news", "{}", std::nullopt,
       "invalid args `force` for command `refresh_news`: command refresh_news missing required key "
       "force"},
      {"Launch", "{}", std::nullopt, "Command Launch not found"},
      {"launch ", "{}", std::nullopt, "Command launch  not found"},
      {"", "{}", std::nullopt, "Command  not found"},
      // Arguments that are not an object carry no keys.
      {"set_language", "[1]", std::vector<ArgValue>{std::optional<Language>()}, ""},
      {"select_server", R"("eu-1")", std::nullopt,
       "invalid args `id` for command `select_server`: command select_server missing required key "
       "id"},
  };
  for (const Edge& e : edges) {
    SCOPED_TRACE(fmt::format("{} {}", e.name, e.args));
    ran->clear();
    auto result = call(e.name, e.args);
    bed.f.rt.drain();
    ASSERT_EQ(result->answers, 1);
    if (e.ran_with) {
      EXPECT_EQ(result->answer, (CommandAnswer{true, "null"}));
      ASSERT_EQ(ran->size(), 1u);
      EXPECT_EQ(ran->front().args, app::DecodedArgs(*e.ran_with));
    } else {
      EXPECT_TRUE(ran->empty());
      EXPECT_EQ(result->answer, (CommandAnswer{false, json_text(e.refusal)}));
    }
  }
}

// An unknown name comes back as it came only when it is plain and short; any other is cut and
// quoted, so that the refusal stays short and UTF-8 whatever the page sent.
TEST_F(CommandTableTest, AnUnknownNameIsCutAndQuotedInItsRefusal) {
  const std::string a64(64, 'a');
  std::string zhe64;
  for (int i = 0; i < 64; ++i)
    zhe64 += "\u0436";
  struct Case {
    std::string name;
    std::string refusal;
  };
  const Case cases[] = {
      {"get_snapshots", "Command get_snapshots not found"},
      {a64, "Command " + a64 + " not found"},
      {zhe64, "Command " + zhe64 + " not found"},
      {a64 + "a", "Command \"" + a64 + "\"\u2026 not found"},
      {std::string(1 << 20, 'a'), "Command \"" + a64 + "\"\u2026 not found"},
      {zhe64 + "\u0436", "Command \"" + zhe64 + "\"\u2026 not found"},
      {"\xFF\xFElaunch", "Command \"\\x{ff}\\x{fe}launch\" not found"},
      {"launch\r\nX: 1", "Command \"launch\\r\\nX: 1\" not found"},
      {std::string("a\0b", 3), "Command \"a\\0b\" not found"},
      {"say \"hi\" \\o/", "Command say \"hi\" \\o/ not found"},
      {"say \"hi\"\t", "Command \"say \\\"hi\\\"\\t\" not found"},
      // A cut never splits a character; bytes that are no UTF-8 count one each.
      {std::string(63, 'a') + "\u0436\u0436",
       "Command \"" + std::string(63, 'a') + "\u0436\"\u2026 not found"},
      {std::string(63, 'a') + "\xE2\x82",
       "Command \"" + std::string(63, 'a') + "\\x{e2}\\x{82}\" not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 80));
    EXPECT_EQ(app::not_found_text(c.name), c.refusal);
    auto result = call(c.name, "{}");
    bed.f.rt.drain();
    ASSERT_EQ(result->answers, 1);
    ASSERT_TRUE(result->answer);
    EXPECT_FALSE(result->answer->ok);
    EXPECT_EQ(result->answer->json, json_text(c.refusal));
    EXPECT_TRUE(core::utf8_valid(result->answer->json));
    EXPECT_LT(result->answer->json.size(), 300U);
  }
  EXPECT_TRUE(ran->empty());
}

TEST_F(CommandTableTest, BytesPostedAsArgumentsRefuseAtTheFirstKey) {
  auto refused =
      bed.call_with(table, "voice_native_set_volume", app::CommandArgs(app::BytesPayload{}));
  auto no_keys = bed.call_with(table, "download_mods", app::CommandArgs(app::BytesPayload{}));
  bed.f.rt.drain();
  EXPECT_EQ(refused->answer,
            (CommandAnswer{false, json_text("invalid args `identity` for command "
                                            "`voice_native_set_volume`: command "
                                            "voice_native_set_volume expected a value for key "
                                            "identity but the IPC call used a bytes payload")}));
  // A command without arguments looks at no key.
  EXPECT_EQ(no_keys->answer, (CommandAnswer{true, "null"}));
  ASSERT_EQ(ran->size(), 1u);
  EXPECT_EQ(ran->front().name, "download_mods");
}

TEST_F(CommandTableTest, ABodyThatFailsUnexpectedlyStillAnswersOnce) {
  app::CommandTable faulty = table;
  for (auto& spec : faulty) {
    spec.inline_body = [](const app::ShellValues&, const app::DecodedArgs&) -> CommandAnswer {
      throw std::runtime_error("inline fault");
    };
    spec.task_body = [](app::ShellValues, app::DecodedArgs) -> asio::awaitable<CommandAnswer> {
      throw std::runtime_error("task fault");
      co_return CommandAnswer{};
    };
  }
  auto inline_call = bed.call(faulty, "refresh", "{}");
  auto task_call = bed.call(faulty, "start_steam", "{}");
  bed.f.rt.drain();
  const CommandAnswer unanswered{false, json_text(app::kUnansweredText)};
  EXPECT_EQ(inline_call->answer, unanswered);
  EXPECT_EQ(task_call->answer, unanswered);
  EXPECT_EQ(inline_call->answers, 1);
  EXPECT_EQ(task_call->answers, 1);
  EXPECT_TRUE(bed.f.logged("command refresh: ended by a fault: inline fault"));
  EXPECT_TRUE(bed.f.logged("command start_steam: ended by a fault: task fault"));
}

TEST(Responder, AnswersOnceAndADroppedOneAnswersAText) {
  std::vector<CommandAnswer> sent;
  {
    app::Responder r([&](CommandAnswer a) { sent.push_back(std::move(a)); });
    r.answer({true, "1"});
    r.answer({true, "2"});
    EXPECT_TRUE(r.answered());
  }
  {
    app::Responder dropped([&](CommandAnswer a) { sent.push_back(std::move(a)); });
    app::Responder moved = std::move(dropped);
  }
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], (CommandAnswer{true, "1"}));
  EXPECT_EQ(sent[1], (CommandAnswer{false, json_text(app::kUnansweredText)}));
}

}  // namespace
}  // namespace kovra::test
