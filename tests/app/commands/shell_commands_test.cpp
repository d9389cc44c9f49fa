#include "app/commands/shell_commands.h"

#include "app/commands/voice_native.h"
#include "core/snapshot/snapshot.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/publishing/snapshot_publishing.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/app/commands/command_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::test {
namespace {

using namespace std::chrono_literals;
using app::CommandAnswer;
using runtime::CoordinatorState;

const CommandAnswer kNull{true, "null"};

class ShellCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { bed.f.create(); }
  runtime::Coordinator& c() { return bed.f.coordinator(); }
  CommandBed bed;
};

TEST_F(ShellCommandsTest, GetSnapshotAnswersTheLastPublishedOne) {
  const CommandAnswer first = bed.answer("get_snapshot");
  EXPECT_EQ(first, (CommandAnswer{true, core::snapshot_to_json(runtime::current_snapshot(c()))}));
  EXPECT_TRUE(first.json.starts_with("{\"seq\":1,"));
  // Publishing what did not change keeps the same snapshot and sequence number.
  runtime::publish_snapshot(c());
  EXPECT_EQ(bed.answer("get_snapshot"), first);
}

TEST_F(ShellCommandsTest, RefreshWakesReadinessLiveServersAndSteamWatchForOneMorePass) {
  bed.f.start_run();
  bed.settle();
  const auto before = [&](runtime::LoopId loop) { return c().rounds(loop); };
  const auto readiness = before(runtime::LoopId::Readiness);
  const auto live = before(runtime::LoopId::LiveServers);
  const auto steam = before(runtime::LoopId::SteamWatch);
  const auto news = before(runtime::LoopId::News);
  EXPECT_EQ(bed.answer("refresh"), kNull);
  EXPECT_EQ(c().rounds(runtime::LoopId::Readiness), readiness + 1);
  EXPECT_EQ(c().rounds(runtime::LoopId::LiveServers), live + 1);
  EXPECT_EQ(c().rounds(runtime::LoopId::SteamWatch), steam + 1);
  EXPECT_EQ(c().rounds(runtime::LoopId::News), news);
}

TEST_F(ShellCommandsTest, RefreshDuringASteamWatchPassGivesOneMorePassRightAfter) {
  bed.f.start_run();
  bed.settle();
  const auto first = c().rounds(runtime::LoopId::SteamWatch);
  // The period starts a pass, which waits on its blocking reads.
  bed.f.rt.advance(30s);
  ASSERT_EQ(c().rounds(runtime::LoopId::SteamWatch), first + 1);
  ASSERT_GT(bed.f.rt.pool.pending(), 0u);
  auto refreshed = bed.call(app::launcher_commands(), "refresh", "{}");
  EXPECT_EQ(refreshed->answer, kNull);
  bed.f.rt.drain();
  EXPECT_EQ(c().rounds(runtime::LoopId::SteamWatch), first + 1);
  // The pass ends, and the next one follows without waiting for the period.
  bed.settle();
  EXPECT_EQ(c().rounds(runtime::LoopId::SteamWatch), first + 2);
}

TEST_F(ShellCommandsTest, RefreshNewsWakesTheNewsLoopUnlessTooSoonOrLoading) {
  struct Row {
    std::string_view args;
    std::optional<std::chrono::milliseconds> last_load_ago;  // none: never loaded
    bool loading;
    bool wakes;
  };
  const std::vector<Row> rows = {
      {R"({"force":false})", std::nullopt, false, true},
      {R"({"force":false})", 14'900ms, false, false},
      {R"({"force":false})", 15'000ms, false, true},
      {R"({"force":true})", 14'900ms, false, true},
      {R"({"force":true})", std::nullopt, true, false},
      {R"({"force":false})", 20'000ms, true, false},
  };
  bed.f.rt.advance(60s);
  for (const Row& row : rows) {
    SCOPED_TRACE(fmt::format("{} {}", row.args, row.loading));
    (void)c().wake_news.try_consume();
    const auto now = c().clock().now();
    c().with_state([&](CoordinatorState& s) {
      community_area(s).news_loading = row.loading;
      community_area(s).news_loaded_at.reset();
      if (row.last_load_ago)
        community_area(s).news_loaded_at = now - *row.last_load_ago;
    });
    EXPECT_EQ(bed.answer("refresh_news", row.args), kNull);
    EXPECT_EQ(c().wake_news.pending(), row.wakes);
  }
}

TEST_F(ShellCommandsTest, ProbeDropsItsReport) {
  (void)bed.f.new_log_lines();
  EXPECT_EQ(bed.answer("probe", R"({"report":"frame 16 ms"})"), kNull);
  EXPECT_TRUE(bed.f.new_log_lines().empty());
}

TEST_F(ShellCommandsTest, SetTrayLanguageRelabelsTheTrayOrRefuses) {
  EXPECT_EQ(bed.answer("set_tray_language", R"({"language":"de"})"), kNull);
  EXPECT_EQ(bed.answer("set_tray_language", R"({"language":"xx"})"),
            (CommandAnswer{false, json_text("invalid args `language` for command "
                                            "`set_tray_language`: unknown variant `xx`, expected "
                                            "one of `ru`, `en`, `uk`, `pl`, `cs`, `de`")}));
  EXPECT_EQ(bed.tray_languages, std::vector<core::Language>{core::Language::De});

  // Without a shell to relabel, the call still answers null.
  app::ShellValues values = bed.values();
  values.app.reset();
  std::optional<CommandAnswer> answer;
  app::invoke_command(app::launcher_commands(), values, "set_tray_language",
                      core::json::parse(R"({"language":"pl"})").value(),
                      app::Responder([&](CommandAnswer a) { answer = std::move(a); }));
  EXPECT_EQ(answer, kNull);
}

TEST_F(ShellCommandsTest, VoiceNativeIsNotSupportedAndItsCommandsAreStubs) {
  struct Row {
    std::string_view name;
    std::string_view args;
    CommandAnswer answer;
  };
  const std::string full_connect =
      R"({"url":"wss://v","token":"t","muted":false,"deafened":false,"inputDevice":"",)"
      R"("outputDevice":"","volumes":{"ann":150}})";
  const CommandAnswer unavailable{false, json_text(app::kNativeVoiceUnavailable)};
  const std::vector<Row> rows = {
      {"voice_native_supported", "{}", {true, "false"}},
      {"voice_native_list_devices", "{}", {true, R"({"inputs":[],"outputs":[]})"}},
      {"voice_native_connect", full_connect, unavailable},
      {"voice_native_connect",
       R"({"token":"t"})",
       {false, json_text("invalid args `url` for command `voice_native_connect`: command "
                         "voice_native_connect missing required key url")}},
      {"voice_native_connect",
       R"({"url":"u","token":"t","muted":false,"deafened":false,"inputDevice":"","outputDevice":"","volumes":{"ann":70000}})",
       {false, json_text("invalid args `volumes` for command `voice_native_connect`: invalid "
                         "value: integer `70000`, expected u16")}},
      {"voice_native_mic_test_start", R"({"deviceName":"mic"})", unavailable},
      {"voice_native_mic_test_stop", "{}", kNull},
      {"voice_native_disconnect", "{}", kNull},
      {"voice_native_set_mute", R"({"muted":true})", kNull},
      {"voice_native_set_deafen", R"({"deafened":true})", kNull},
      {"voice_native_set_volume", R"({"identity":"ann","pct":150})", kNull},
      {"voice_native_set_volume",
       R"({"identity":"ann","pct":70000})",
       {false, json_text("invalid args `pct` for command `voice_native_set_volume`: invalid "
                         "value: integer `70000`, expected u16")}},
      {"voice_native_set_input_device", R"({"deviceName":"a"})", kNull},
      {"voice_native_set_output_device", R"({"deviceName":"b"})", kNull},
  };
  for (const Row& row : rows)
    EXPECT_EQ(bed.answer(row.name, row.args), row.answer) << row.name << " " << row.args;
}

TEST_F(ShellCommandsTest, LaunchRefusesWithThePlayFlowsProblem) {
  c().with_state([](CoordinatorState& s) { game_area(s).game_running = true; });
  EXPECT_EQ(bed.answer("launch"), (CommandAnswer{false, R"({"code":"RUNNING"})"}));
}

TEST_F(ShellCommandsTest, AnArgumentRefusalLeavesTheSettingAlone) {
  EXPECT_FALSE(bed.answer("set_auto_update", R"({"on":"true"})").ok);
  EXPECT_FALSE(bed.f.exists("settings.json"));
  EXPECT_EQ(bed.answer("set_auto_update", R"({"on":true})"), kNull);
  EXPECT_TRUE(bed.f.exists("settings.json"));
}

TEST_F(ShellCommandsTest, DiagnosticsHideServerPasswordsThenTheSignInKey) {
  EXPECT_TRUE(app::diagnostics_input(c()).hidden_words.empty());
  c().with_state([](CoordinatorState& s) {
    server_list_area(s).servers.resize(3);
    server_list_area(s).servers[0].password = "first";
    server_list_area(s).servers[2].password = "third";
    community_area(s).sign_in_key.key = "site-key";
  });
  const runtime::DiagnosticsHanded input = app::diagnostics_input(c());
  EXPECT_EQ(input.hidden_words, (std::vector<std::string>{"first", "third", "site-key"}));
  EXPECT_EQ(input.version, "0.1.5");
  EXPECT_EQ(core::snapshot_to_json(input.snapshot),
            core::snapshot_to_json(runtime::current_snapshot(c())));
}

TEST_F(ShellCommandsTest, DiagnosticsAnswerTheReportOrTimedOutAfterTenSeconds) {
  auto held = bed.call(app::launcher_commands(), "get_diagnostics", "{}");
  bed.f.rt.drain();
  bed.f.rt.advance(9'999ms);
  EXPECT_FALSE(held->answer.has_value());
  bed.f.rt.advance(1ms);
  EXPECT_EQ(held->answer, (CommandAnswer{true, json_text(app::kDiagnosticsTimedOut)}));

  auto gathered = bed.call(app::launcher_commands(), "get_diagnostics", "{}");
  bed.f.rt.drain();
  bed.f.rt.pool.run_all();
  bed.f.rt.drain();
  ASSERT_TRUE(gathered->answer.has_value());
  EXPECT_TRUE(gathered->answer->ok);
  EXPECT_NE(gathered->answer->json, json_text(app::kDiagnosticsTimedOut));
  EXPECT_NE(gathered->answer->json.find("0.1.5"), std::string::npos);
}

TEST_F(ShellCommandsTest, DiagnosticsWhoseJobFailedDoNotSayTimedOut) {
  auto dropped = bed.call(app::launcher_commands(), "get_diagnostics", "{}");
  bed.f.rt.drain();
  for (const std::size_t job : bed.f.rt.pool.held())
    bed.f.rt.pool.drop(job);
  bed.f.rt.drain();
  EXPECT_EQ(dropped->answer,
            (CommandAnswer{true, json_text("diagnostics blocking job dropped before it ran")}));
}

}  // namespace
}  // namespace kovra::test
