/*
 * Fixes the three texts of a `Problem` and of the enums it carries: JSON written straight from the
 * record, JSON written from a `json::Value`, and the log form. Written directly, an object starts
 * with its `code` and goes on in declared order; through a value its keys come out sorted. The
 * tables list samples with their expected texts, and the tests after them cover absent fields,
 * indentation, equality, the helpers that build an `ActionFailed`, and the value given as a
 * command's error answer.
 */
#include "core/snapshot/problem.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/json/json.h"
#include "core/snapshot/problem_json.h"
#include "tests/core/snapshot/form_table.h"

namespace kovra::core::testing {
namespace {

using Prob = Problem;

TEST(ProblemRecords, ProblemTable) {
  // The largest values make a narrowing or signed conversion visible. 18446744073709551615 has no
  // exact double, and 4294967295 would print as -1 from a signed 32-bit integer.
  constexpr auto kU64Max = std::numeric_limits<std::uint64_t>::max();
  constexpr auto kU32Max = std::numeric_limits<std::uint32_t>::max();
  // The third column is the JSON with sorted keys and stays empty where `code` already sorts first
  // and the rest follow in order. `ServerClosed` needs it because `open_at` sorts before `reason`,
  // and `GameCrashed` because `cause` sorts before `code`. The `Config` row nests three tagged
  // values, each an object with its own `code`. The `GameCrashed` row shows that a present
  // optional is written bare in JSON, `"OUT_OF_MEMORY"`, but wrapped in the log,
  // `Some(OutOfMemory)`.
  check_json_table<Problem>({
      {Prob::Config{ConfigError::CatalogRejected{DocumentError::Expired{}}},
       R"({"code":"CONFIG","error":{"code":"CATALOG_REJECTED","error":{"code":"EXPIRED"}}})", "",
       "Config { error: CatalogRejected { error: Expired } }"},
      {Prob::ServerNotFound{"eu-1"}, R"({"code":"SERVER_NOT_FOUND","id":"eu-1"})", "",
       R"(ServerNotFound { id: "eu-1" })"},
      {Prob::SteamNotFound{}, R"({"code":"STEAM_NOT_FOUND"})", "", "SteamNotFound"},
      {Prob::DayzNotFound{}, R"({"code":"DAYZ_NOT_FOUND"})", "", "DayzNotFound"},
      {Prob::SteamNotRunning{}, R"({"code":"STEAM_NOT_RUNNING"})", "", "SteamNotRunning"},
      {Prob::SteamSignedOut{}, R"({"code":"STEAM_SIGNED_OUT"})", "", "SteamSignedOut"},
      {Prob::DayzUpdateQueued{}, R"({"code":"DAYZ_UPDATE_QUEUED"})", "", "DayzUpdateQueued"},
      {Prob::DayzDownloading{kU64Max}, R"({"code":"DAYZ_DOWNLOADING","size":18446744073709551615})",
       "", "DayzDownloading { size: 18446744073709551615 }"},
      {Prob::DayzApplying{}, R"({"code":"DAYZ_APPLYING"})", "", "DayzApplying"},
      {Prob::DayzUpdatePaused{}, R"({"code":"DAYZ_UPDATE_PAUSED"})", "", "DayzUpdatePaused"},
      {Prob::DayzValidating{}, R"({"code":"DAYZ_VALIDATING"})", "", "DayzValidating"},
      {Prob::DayzFilesBroken{}, R"({"code":"DAYZ_FILES_BROKEN"})", "", "DayzFilesBroken"},
      {Prob::DayzStateUnknown{}, R"({"code":"DAYZ_STATE_UNKNOWN"})", "", "DayzStateUnknown"},
      {Prob::BattleyeMissing{}, R"({"code":"BATTLEYE_MISSING"})", "", "BattleyeMissing"},
      {Prob::MapCountLow{65530, 1048576}, R"({"code":"MAP_COUNT_LOW","have":65530,"need":1048576})",
       "", "MapCountLow { have: 65530, need: 1048576 }"},
      {Prob::PassportRejected{DocumentError::WrongServer{}},
       R"({"code":"PASSPORT_REJECTED","error":{"code":"WRONG_SERVER"}})", "",
       "PassportRejected { error: WrongServer }"},
      {Prob::LauncherUpdateRequired{}, R"({"code":"LAUNCHER_UPDATE_REQUIRED"})", "",
       "LauncherUpdateRequired"},
      {Prob::LauncherBelowMinimum{"1.4.0"}, R"({"code":"LAUNCHER_BELOW_MINIMUM","min":"1.4.0"})",
       "", R"(LauncherBelowMinimum { min: "1.4.0" })"},
      {Prob::LauncherUpdating{}, R"({"code":"LAUNCHER_UPDATING"})", "", "LauncherUpdating"},
      {Prob::ServerUnavailable{}, R"({"code":"SERVER_UNAVAILABLE"})", "", "ServerUnavailable"},
      {Prob::ServerClosed{Closed::ByAdmin, std::nullopt},
       R"({"code":"SERVER_CLOSED","reason":"BY_ADMIN","open_at":null})",
       R"({"code":"SERVER_CLOSED","open_at":null,"reason":"BY_ADMIN"})",
       "ServerClosed { reason: ByAdmin, open_at: None }"},
      {Prob::ServerUnreachable{}, R"({"code":"SERVER_UNREACHABLE"})", "", "ServerUnreachable"},
      {Prob::GameVersionMismatch{"1.26.1", "1.27.0"},
       R"({"code":"GAME_VERSION_MISMATCH","client":"1.26.1","server":"1.27.0"})",
       R"({"client":"1.26.1","code":"GAME_VERSION_MISMATCH","server":"1.27.0"})",
       R"(GameVersionMismatch { client: "1.26.1", server: "1.27.0" })"},
      {Prob::ServerGameUpdating{"1.27.0", "1.26.1"},
       R"({"code":"SERVER_GAME_UPDATING","client":"1.27.0","server":"1.26.1"})",
       R"({"client":"1.27.0","code":"SERVER_GAME_UPDATING","server":"1.26.1"})",
       R"(ServerGameUpdating { client: "1.27.0", server: "1.26.1" })"},
      {Prob::ModListIncomplete{}, R"({"code":"MOD_LIST_INCOMPLETE"})", "", "ModListIncomplete"},
      {Prob::PassportStale{}, R"({"code":"PASSPORT_STALE"})", "", "PassportStale"},
      {Prob::Changed{}, R"({"code":"CHANGED"})", "", "Changed"},
      {Prob::ModsMissing{kU32Max}, R"({"code":"MODS_MISSING","count":4294967295})", "",
       "ModsMissing { count: 4294967295 }"},
      {Prob::ModsDownloading{2}, R"({"code":"MODS_DOWNLOADING","count":2})", "",
       "ModsDownloading { count: 2 }"},
      {Prob::ModsUpdatePending{3}, R"({"code":"MODS_UPDATE_PENDING","count":3})", "",
       "ModsUpdatePending { count: 3 }"},
      {Prob::ModsUnknown{4}, R"({"code":"MODS_UNKNOWN","count":4})", "",
       "ModsUnknown { count: 4 }"},
      {Prob::ModsMismatch{5}, R"({"code":"MODS_MISMATCH","count":5})", "",
       "ModsMismatch { count: 5 }"},
      {Prob::ServerUpdating{6}, R"({"code":"SERVER_UPDATING","count":6})", "",
       "ServerUpdating { count: 6 }"},
      {Prob::ServerRejectedUpdate{7}, R"({"code":"SERVER_REJECTED_UPDATE","count":7})", "",
       "ServerRejectedUpdate { count: 7 }"},
      {Prob::Running{}, R"({"code":"RUNNING"})", "", "Running"},
      {Prob::Launching{}, R"({"code":"LAUNCHING"})", "", "Launching"},
      {Prob::Ready{}, R"({"code":"READY"})", "", "Ready"},
      {Prob::LaunchTimedOut{}, R"({"code":"LAUNCH_TIMED_OUT"})", "", "LaunchTimedOut"},
      {Prob::BattleyeFailed{}, R"({"code":"BATTLEYE_FAILED"})", "", "BattleyeFailed"},
      {Prob::GameExitedEarly{kU32Max}, R"({"code":"GAME_EXITED_EARLY","after_secs":4294967295})",
       R"({"after_secs":4294967295,"code":"GAME_EXITED_EARLY"})",
       "GameExitedEarly { after_secs: 4294967295 }"},
      {Prob::GameCrashed{CrashCause::OutOfMemory},
       R"({"code":"GAME_CRASHED","cause":"OUT_OF_MEMORY"})",
       R"({"cause":"OUT_OF_MEMORY","code":"GAME_CRASHED"})",
       "GameCrashed { cause: Some(OutOfMemory) }"},
      {Prob::AlreadyLaunching{}, R"({"code":"ALREADY_LAUNCHING"})", "", "AlreadyLaunching"},
      {Prob::AntivirusBlocked{}, R"({"code":"ANTIVIRUS_BLOCKED"})", "", "AntivirusBlocked"},
      {Prob::ActionFailed{Action::SaveSettings, "timed out"},
       R"({"code":"ACTION_FAILED","action":"SAVE_SETTINGS","detail":"timed out"})",
       R"({"action":"SAVE_SETTINGS","code":"ACTION_FAILED","detail":"timed out"})",
       R"(ActionFailed { action: SaveSettings, detail: "timed out" })"},
      {Prob::BadWorkshopId{}, R"({"code":"BAD_WORKSHOP_ID"})", "", "BadWorkshopId"},
      {Prob::NewsNotFound{}, R"({"code":"NEWS_NOT_FOUND"})", "", "NewsNotFound"},
      {Prob::BadProfileName{ProfileNameError::TooLong},
       R"({"code":"BAD_PROFILE_NAME","error":"TOO_LONG"})", "",
       "BadProfileName { error: TooLong }"},
  });
}

TEST(ProblemRecords, ActionTable) {
  // A plain enum is written as a bare string and not as an object with a `code`, so there are no
  // keys to sort and the third column is empty throughout. The JSON spelling and the log name are
  // separate texts: `SaveSettings` is `SAVE_SETTINGS` in one and keeps its own name in the other.
  check_json_table<Action>({
      {Action::Launch, R"("LAUNCH")", "", "Launch"},
      {Action::StartSteam, R"("START_STEAM")", "", "StartSteam"},
      {Action::RestartSteam, R"("RESTART_STEAM")", "", "RestartSteam"},
      {Action::OpenWorkshop, R"("OPEN_WORKSHOP")", "", "OpenWorkshop"},
      {Action::OpenConfig, R"("OPEN_CONFIG")", "", "OpenConfig"},
      {Action::OpenLog, R"("OPEN_LOG")", "", "OpenLog"},
      {Action::ValidateGame, R"("VALIDATE_GAME")", "", "ValidateGame"},
      {Action::OpenDownloads, R"("OPEN_DOWNLOADS")", "", "OpenDownloads"},
      {Action::DownloadMods, R"("DOWNLOAD_MODS")", "", "DownloadMods"},
      {Action::CheckModFiles, R"("CHECK_MOD_FILES")", "", "CheckModFiles"},
      {Action::RedownloadMod, R"("REDOWNLOAD_MOD")", "", "RedownloadMod"},
      {Action::CheckConnection, R"("CHECK_CONNECTION")", "", "CheckConnection"},
      {Action::FixAsAdmin, R"("FIX_AS_ADMIN")", "", "FixAsAdmin"},
      {Action::SaveSettings, R"("SAVE_SETTINGS")", "", "SaveSettings"},
      {Action::UpdateLauncher, R"("UPDATE_LAUNCHER")", "", "UpdateLauncher"},
      {Action::CheckUpdate, R"("CHECK_UPDATE")", "", "CheckUpdate"},
      {Action::OpenNews, R"("OPEN_NEWS")", "", "OpenNews"},
      {Action::OpenCommunity, R"("OPEN_COMMUNITY")", "", "OpenCommunity"},
      {Action::SignIn, R"("SIGN_IN")", "", "SignIn"},
      {Action::SignOut, R"("SIGN_OUT")", "", "SignOut"},
  });
  // The value form of an action is a plain string value with the same spelling as its JSON in the
  // table.
  EXPECT_EQ(action_to_value(Action::OpenLog), json::Value("OPEN_LOG"));
}

TEST(ProblemRecords, ClosedTable) {
  // These spellings also appear inside a `ServerClosed` problem, as its `reason`, so changing one
  // here changes that problem's JSON too.
  check_json_table<Closed>({
      {Closed::Restart, R"("RESTART")", "", "Restart"},
      {Closed::Starting, R"("STARTING")", "", "Starting"},
      {Closed::ByAdmin, R"("BY_ADMIN")", "", "ByAdmin"},
      {Closed::Down, R"("DOWN")", "", "Down"},
      {Closed::Other, R"("OTHER")", "", "Other"},
  });
}

TEST(ProblemRecords, OptionalFieldsAreWrittenAsNullAndPrintedAsNone) {
  // The optional needs a sample without a value because the table only has a known cause. The key
  // must remain with `null` in the JSON, and the log must say `None`, so an unknown cause is still
  // reported.
  const Problem crashed = Prob::GameCrashed{std::nullopt};
  EXPECT_EQ(json::to_compact(crashed), R"({"code":"GAME_CRASHED","cause":null})");
  EXPECT_EQ(log_form(crashed), "GameCrashed { cause: None }");
  const Problem closed = Prob::ServerClosed{Closed::Restart, 1767225600};
  // This is the reverse of the table's `ServerClosed` row: with a value present, the JSON holds
  // the bare number, while the log wraps it in `Some(...)`. `reason` stays ahead of `open_at`, as
  // declared.
  EXPECT_EQ(json::to_compact(closed),
            R"({"code":"SERVER_CLOSED","reason":"RESTART","open_at":1767225600})");
  EXPECT_EQ(log_form(closed), "ServerClosed { reason: Restart, open_at: Some(1767225600) }");
}

TEST(ProblemRecords, IndentedLayout) {
  // The indented layout uses two spaces per level, one space after each colon and no line break
  // after the closing brace. Keys keep the declared order here too: `code`, `action`, `detail`,
  // where sorting would put `action` first.
  EXPECT_EQ(json::to_indented(Problem(Prob::ActionFailed{Action::SaveSettings, "timed out"})),
            "{\n"
            "  \"code\": \"ACTION_FAILED\",\n"
            "  \"action\": \"SAVE_SETTINGS\",\n"
            "  \"detail\": \"timed out\"\n"
            "}");
  // A nested object opens on its key's line, its own keys move in by two more spaces, and its
  // closing brace lines up with that key.
  EXPECT_EQ(json::to_indented(Problem(Prob::Config{ConfigError::NoServers{}})),
            "{\n"
            "  \"code\": \"CONFIG\",\n"
            "  \"error\": {\n"
            "    \"code\": \"NO_SERVERS\"\n"
            "  }\n"
            "}");
  // An object with a single key is still spread over three lines; the indented layout has no short
  // form for small objects.
  EXPECT_EQ(json::to_indented(Problem(Prob::Ready{})), "{\n  \"code\": \"READY\"\n}");
}

TEST(ProblemRecords, EqualityComparesCaseAndEveryField) {
  // `equal` is the expected result, so one loop can check matching and differing pairs alike.
  struct Pair {
    Problem a;
    Problem b;
    bool equal;
  };
  // Most of the unequal pairs differ in one thing only, so a field left out of the comparison
  // turns a `false` row into a failure. An absent `open_at` must differ from 0, `ModsMissing{1}`
  // from `ModsDownloading{1}` although both carry the same count, and "x" from "X". The last row
  // goes one level down: the two `Rollback` values differ only in their second number, 1 against
  // 0.
  const Pair pairs[] = {
      {Prob::Ready{}, Prob::Ready{}, true},
      {Prob::Ready{}, Prob::Running{}, false},
      {Prob::ServerClosed{Closed::Restart, std::nullopt}, Prob::ServerClosed{Closed::Restart, 0},
       false},
      {Prob::ServerClosed{Closed::Restart, 5}, Prob::ServerClosed{Closed::Restart, 5}, true},
      {Prob::ServerClosed{Closed::Restart, 5}, Prob::ServerClosed{Closed::Down, 5}, false},
      {Prob::ModsMissing{1}, Prob::ModsMissing{2}, false},
      {Prob::ModsMissing{1}, Prob::ModsDownloading{1}, false},
      {Prob::GameCrashed{std::nullopt}, Prob::GameCrashed{CrashCause::GraphicsDriver}, false},
      {Prob::ActionFailed{Action::SignIn, "x"}, Prob::ActionFailed{Action::SignOut, "x"}, false},
      {Prob::ActionFailed{Action::SignIn, "x"}, Prob::ActionFailed{Action::SignIn, "X"}, false},
      {Prob::Config{ConfigError::BadId{"a"}}, Prob::Config{ConfigError::BadId{"a"}}, true},
      {Prob::PassportRejected{DocumentError::Rollback{2, 1}},
       Prob::PassportRejected{DocumentError::Rollback{2, 0}}, false},
  };
  for (const auto& p : pairs) {
    // Both sides are streamed in log form, because a bare mismatch of two booleans wouldn't say
    // which pair failed.
    EXPECT_EQ(p.a == p.b, p.equal) << log_form(p.a) << " / " << log_form(p.b);
    // Comparing in the other direction as well catches an equality that depends on which operand
    // comes first.
    EXPECT_EQ(p.b == p.a, p.equal);
  }
}

// A stand-alone error type known only to this test; its `text` has to end up as the problem's
// `detail`.
struct ProblemIoError {
  std::string text;
};

TEST(ProblemRecords, ActionFailedBuilders) {
  // Three sources of the same message, an owned string, a literal and an error object, must all
  // produce this one problem, so callers can use whichever they have without changing what is
  // shown.
  const Problem expected = Prob::ActionFailed{Action::FixAsAdmin, "the user said no"};
  EXPECT_EQ(action_failed_from_string(Action::FixAsAdmin, std::string("the user said no")),
            expected);
  EXPECT_EQ(action_failed_from_str(Action::FixAsAdmin, "the user said no"), expected);
  EXPECT_EQ(action_failed_from_error(Action::FixAsAdmin, ProblemIoError{"the user said no"}),
            expected);
  // The log line uses the action's log name, `SaveSettings`, not its JSON spelling, and adds the
  // detail without quotes, unlike the log form of an `ActionFailed` problem.
  EXPECT_EQ(action_failed_log_line(Action::SaveSettings, "timed out"),
            "SaveSettings failed: timed out");
}

TEST(ProblemRecords, CommandErrorAnswerIsTheValueForm) {
  // The absent `open_at` is deliberate: it lets the checks below tell a key holding `null` from a
  // key that was dropped.
  const json::Value answer = problem_to_value(Prob::ServerClosed{Closed::Restart, std::nullopt});
  // The lookups that follow dereference their results, so the test has to stop here if the answer
  // isn't an object.
  ASSERT_TRUE(answer.is_object());
  EXPECT_EQ(*answer.find("code"), json::Value("SERVER_CLOSED"));
  EXPECT_TRUE(answer.find("open_at")->is_null());
  // The same kind of problem written directly gives `code`, `reason`, `open_at`. Through a value
  // the keys are sorted, so `open_at` comes before `reason`. Code that compares such texts must
  // therefore know which of the two routes produced them.
  EXPECT_EQ(json::to_text(answer, json::Layout::Compact),
            R"({"code":"SERVER_CLOSED","open_at":null,"reason":"RESTART"})");
}

}  // namespace
}  // namespace kovra::core::testing
