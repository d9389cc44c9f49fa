/*
 * Checks the JSON and log text of the mod download job and the mod file check. A table row holds a
 * sample, its compact JSON with keys in declared order, the same JSON with keys sorted, and the
 * log form; the sorted text is left empty where sorting changes nothing. The remaining tests cover
 * whole records and finished log lines, with attention to absent values and empty lists.
 */
#include "core/snapshot/mods.h"

#include <gtest/gtest.h>

#include "core/json/json.h"
#include "core/snapshot/mods_json.h"
#include "tests/core/snapshot/form_table.h"

namespace kovra::core::testing {
namespace {

TEST(ModsRecords, ModsJobPhaseTable) {
  check_json_table<ModsJobPhase>({
      {ModsJobPhase::Subscribing, R"("SUBSCRIBING")", "", "Subscribing"},
      {ModsJobPhase::Queued, R"("QUEUED")", "", "Queued"},
      {ModsJobPhase::Downloading, R"("DOWNLOADING")", "", "Downloading"},
      {ModsJobPhase::Installing, R"("INSTALLING")", "", "Installing"},
      {ModsJobPhase::Done, R"("DONE")", "", "Done"},
      {ModsJobPhase::Failed, R"("FAILED")", "", "Failed"},
  });
}

TEST(ModsRecords, ModsJobProblemTable) {
  using M = ModsJobProblem;
  // `ItemFailed` is the one row whose keys move when sorted: `kind` leads in declared order, `id`
  // in sorted order. The -54 shows that the result keeps its sign.
  check_json_table<ModsJobProblem>({
      {M::Unsupported{}, R"({"kind":"UNSUPPORTED"})", "", "Unsupported"},
      {M::SteamUnavailable{}, R"({"kind":"STEAM_UNAVAILABLE"})", "", "SteamUnavailable"},
      {M::SignedOut{}, R"({"kind":"SIGNED_OUT"})", "", "SignedOut"},
      {M::ItemFailed{"1559212036", -54}, R"({"kind":"ITEM_FAILED","id":"1559212036","result":-54})",
       R"({"id":"1559212036","kind":"ITEM_FAILED","result":-54})",
       R"(ItemFailed { id: "1559212036", result: -54 })"},
      {M::Stalled{}, R"({"kind":"STALLED"})", "", "Stalled"},
      {M::HelperFailed{}, R"({"kind":"HELPER_FAILED"})", "", "HelperFailed"},
  });
}

TEST(ModsRecords, ModCheckPhaseTable) {
  check_json_table<ModCheckPhase>({
      {ModCheckPhase::Checking, R"("CHECKING")", "", "Checking"},
      {ModCheckPhase::Done, R"("DONE")", "", "Done"},
      {ModCheckPhase::Redownloading, R"("REDOWNLOADING")", "", "Redownloading"},
  });
}

TEST(ModsRecords, ModFaultTable) {
  using F = ModFault;
  // 4294967295 is the largest unsigned 32-bit value and would turn into -1 if it passed through a
  // signed one. The quotes inside the second damaged name must be escaped in the JSON and in the
  // log alike.
  check_json_table<ModFault>({
      {F::NoFolder{}, R"({"kind":"NO_FOLDER"})", "", "NoFolder"},
      {F::NoAddons{}, R"({"kind":"NO_ADDONS"})", "", "NoAddons"},
      {F::Unsigned{4294967295u}, R"({"kind":"UNSIGNED","count":4294967295})",
       R"({"count":4294967295,"kind":"UNSIGNED"})", "Unsigned { count: 4294967295 }"},
      {F::Damaged{{"a.pbo", "b \"2\".pbo"}},
       R"({"kind":"DAMAGED","names":["a.pbo","b \"2\".pbo"]})", "",
       R"(Damaged { names: ["a.pbo", "b \"2\".pbo"] })"},
      {F::Smaller{1024}, R"({"kind":"SMALLER","missing":1024})", "", "Smaller { missing: 1024 }"},
      {F::Unreadable{}, R"({"kind":"UNREADABLE"})", "", "Unreadable"},
  });
}

TEST(ModsRecords, JobWithoutProblemWritesNull) {
  ModsJob job;
  job.supported = true;
  // `downloaded` is 1 while `total` is 0, and both are written exactly as given, with no clamping
  // of one to the other.
  job.items = {{"1559212036", ModsJobPhase::Downloading, 1, 0}};
  EXPECT_EQ(
      json::to_compact(job),
      R"({"supported":true,"running":false,"items":[{"id":"1559212036","phase":"DOWNLOADING",)"
      R"("downloaded":1,"total":0}],"problem":null,"steam_starting":false})");
}

TEST(ModsRecords, SoundFilesWriteAnEmptyFaultList) {
  // No faults must give `[]`, not `null` and not a missing key, so a reader can loop over the list
  // without a special case.
  const ModCheck check{"1559212036", ModCheckPhase::Done, {}};
  EXPECT_EQ(json::to_compact(check), R"({"id":"1559212036","phase":"DONE","faults":[]})");
}

TEST(ModsRecords, LogLines) {
  // An absent problem means the request succeeded and selects a different sentence, not the
  // "ended" wording with `None` in it.
  EXPECT_EQ(mods_request_end_log_line(std::nullopt), "Steam has the mods asked for");
  EXPECT_EQ(mods_request_end_log_line(ModsJobProblem::ItemFailed{"42", 54}),
            R"(asking Steam for mods ended: ItemFailed { id: "42", result: 54 })");
  EXPECT_EQ(mods_request_end_log_line(ModsJobProblem::Stalled{}),
            "asking Steam for mods ended: Stalled");
  // The size on disk is a plain number, but the recorded size is optional: absent prints `None`,
  // and 7 prints `Some(7)`.
  EXPECT_EQ(
      mod_files_log_line("42", {ModFault::NoAddons{}, ModFault::Smaller{3}}, 100, std::nullopt),
      "mod 42 files: [NoAddons, Smaller { missing: 3 }] (100 bytes on disk, Steam recorded None)");
  EXPECT_EQ(mod_files_log_line("42", {}, 0, 7),
            "mod 42 files: [] (0 bytes on disk, Steam recorded Some(7))");
}

}  // namespace
}  // namespace kovra::core::testing
