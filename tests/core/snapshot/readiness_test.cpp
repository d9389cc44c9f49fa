/*
 * Checks the JSON and log text of a server's readiness: its overall state, the state of each mod,
 * the passport state and the whole record that joins them. Tables cover the single types, with a
 * sorted-key text given only where sorting moves a key. Two tests then write a full and a default
 * `Readiness` to fix the key order and the way absent parts appear, and the last checks the log
 * line.
 */
#include "core/snapshot/readiness.h"

#include <gtest/gtest.h>

#include "core/json/json.h"
#include "core/snapshot/entries.h"
#include "core/snapshot/entries_json.h"
#include "core/snapshot/readiness_json.h"
#include "tests/core/snapshot/form_table.h"

namespace kovra::core::testing {
namespace {

TEST(ReadinessRecords, ReadinessStateTable) {
  using R = ReadinessState;
  // A state is a bare string, while the notice beside it in the record is an object with a `code`.
  // Some spellings, such as `READY`, occur in both, so the two are told apart by shape and key.
  check_json_table<ReadinessState>({
      {R::Booting, R"("BOOTING")", "", "Booting"},
      {R::ConfigError, R"("CONFIG_ERROR")", "", "ConfigError"},
      {R::SteamNotFound, R"("STEAM_NOT_FOUND")", "", "SteamNotFound"},
      {R::DayzNotFound, R"("DAYZ_NOT_FOUND")", "", "DayzNotFound"},
      {R::SteamNotRunning, R"("STEAM_NOT_RUNNING")", "", "SteamNotRunning"},
      {R::SteamLoginRequired, R"("STEAM_LOGIN_REQUIRED")", "", "SteamLoginRequired"},
      {R::DayzUpdateRequired, R"("DAYZ_UPDATE_REQUIRED")", "", "DayzUpdateRequired"},
      {R::BattleyeMissing, R"("BATTLEYE_MISSING")", "", "BattleyeMissing"},
      {R::SystemSetupRequired, R"("SYSTEM_SETUP_REQUIRED")", "", "SystemSetupRequired"},
      {R::LauncherUpdateRequired, R"("LAUNCHER_UPDATE_REQUIRED")", "", "LauncherUpdateRequired"},
      {R::PassportInvalid, R"("PASSPORT_INVALID")", "", "PassportInvalid"},
      {R::ServerUnavailable, R"("SERVER_UNAVAILABLE")", "", "ServerUnavailable"},
      {R::GameVersionMismatch, R"("GAME_VERSION_MISMATCH")", "", "GameVersionMismatch"},
      {R::ServerUpdating, R"("SERVER_UPDATING")", "", "ServerUpdating"},
      {R::ModsNotReady, R"("MODS_NOT_READY")", "", "ModsNotReady"},
      {R::Launching, R"("LAUNCHING")", "", "Launching"},
      {R::Running, R"("RUNNING")", "", "Running"},
      {R::Ready, R"("READY")", "", "Ready"},
  });
}

TEST(ReadinessRecords, ModStateTable) {
  check_json_table<ModState>({
      {ModState::Ready, R"("READY")", "", "Ready"},
      {ModState::Missing, R"("MISSING")", "", "Missing"},
      {ModState::Downloading, R"("DOWNLOADING")", "", "Downloading"},
      {ModState::UpdatePending, R"("UPDATE_PENDING")", "", "UpdatePending"},
      {ModState::ServerUpdating, R"("SERVER_UPDATING")", "", "ServerUpdating"},
      {ModState::ServerRejected, R"("SERVER_REJECTED")", "", "ServerRejected"},
      {ModState::Mismatch, R"("MISMATCH")", "", "Mismatch"},
      {ModState::Unknown, R"("UNKNOWN")", "", "Unknown"},
  });
}

TEST(ReadinessRecords, PassportStateTable) {
  // This type is tagged with `kind`, but the document error inside `Rejected` keeps its own `code`
  // tag. Both payload rows need a sorted text: `build` sorts before `kind` in one and `error`
  // before `kind` in the other. The revision is the largest unsigned 64-bit value, which a double
  // couldn't hold exactly.
  check_json_table<PassportState>({
      {PassportState::None{}, R"({"kind":"NONE"})", "", "None"},
      {PassportState::Accepted{18446744073709551615u, "1.27.159674", true},
       R"({"kind":"ACCEPTED","revision":18446744073709551615,"build":"1.27.159674","outdated":true})",
       R"({"build":"1.27.159674","kind":"ACCEPTED","outdated":true,"revision":18446744073709551615})",
       R"(Accepted { revision: 18446744073709551615, build: "1.27.159674", outdated: true })"},
      {PassportState::Rejected{DocumentError::BadField{"build"}},
       R"({"kind":"REJECTED","error":{"code":"BAD_FIELD","detail":"build"}})",
       R"({"error":{"code":"BAD_FIELD","detail":"build"},"kind":"REJECTED"})",
       R"(Rejected { error: BadField { detail: "build" } })"},
  });
}

TEST(ReadinessRecords, ReadyServerWritesEveryKeyInOrder) {
  Readiness r;
  r.server_id = "eu-1";
  r.state = ReadinessState::Ready;
  // The mod is `Missing` although the overall state is `Ready`. The record is written as assigned,
  // and nothing here reconciles the two. The absent second-to-last and last versions around "5512"
  // come out as `local` and `workshop`, both `null`.
  r.mods = {
      {"1559212036", "Community Framework", ModState::Missing, std::nullopt, "5512", std::nullopt}};
  // Counts of 255 and a ping of 4294967295 must appear as plain numbers, neither as a character
  // nor as a negative value. The absent last field still writes its key, `world_time`, as `null`.
  r.server =
      A2sInfo{"KOVRA EU", "chernarusplus", 255, 255, 4294967295u, "1.27.159674", std::nullopt};
  r.client_version = "1.27.159674";
  EXPECT_EQ(
      json::to_compact(r),
      R"({"server_id":"eu-1","state":"READY","notice":{"code":"READY"},)"
      R"("mods":[{"id":"1559212036","name":"Community Framework","state":"MISSING","local":null,)"
      R"("server":"5512","workshop":null}],)"
      R"("server":{"name":"KOVRA EU","map":"chernarusplus","players":255,"max_players":255,)"
      R"("ping_ms":4294967295,"version":"1.27.159674","world_time":null},)"
      R"("mods_incomplete":false,"client_version":"1.27.159674","version_unchecked":false,)"
      R"("steam_login_unchecked":false,"passport":{"kind":"NONE"}})");
}

TEST(ReadinessRecords, DefaultNoticeIsReadyNeverNull) {
  const Readiness r;
  // The notice isn't optional: a fresh record already holds `Ready`, although its state starts as
  // `Booting`. A reader of the JSON can therefore count on an object there, unlike `server` and
  // `client_version`, which start as `null`.
  EXPECT_EQ(r.notice, Problem(Problem::Ready{}));
  EXPECT_EQ(
      json::to_compact(r),
      R"({"server_id":"","state":"BOOTING","notice":{"code":"READY"},"mods":[],"server":null,)"
      R"("mods_incomplete":false,"client_version":null,"version_unchecked":false,)"
      R"("steam_login_unchecked":false,"passport":{"kind":"NONE"}})");
}

TEST(ReadinessRecords, LogLine) {
  // State and notice both appear in their log forms, so the line has `ServerUnavailable` and
  // `open_at: None` where the JSON would have `SERVER_UNAVAILABLE` and `null`.
  EXPECT_EQ(
      readiness_log_line("eu-1", ReadinessState::ServerUnavailable,
                         Problem::ServerClosed{Closed::Restart, std::nullopt}),
      "readiness eu-1: ServerUnavailable, notice ServerClosed { reason: Restart, open_at: None }");
  EXPECT_EQ(readiness_log_line("eu-1", ReadinessState::Ready, Problem::Ready{}),
            "readiness eu-1: Ready, notice Ready");
}

}  // namespace
}  // namespace kovra::core::testing
