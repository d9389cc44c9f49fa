/*
 * Checks the rules that turn raw records in the coordinator state into statuses and decisions:
 * passport fetches, readiness records, pending launches, mod checks and restart notes. The
 * functions take plain values or a CoordinatorState filled in by hand, and time is an argument, so
 * no coordinator, network or waiting is involved. A passport entry is the one record followed over
 * several steps: it is created due, a step starts its fetch, the result is placed in it, and a
 * later step hands that result out. Most tables change one input at a time against a state that is
 * known to pass.
 */
#include "runtime/coordinator/state/status_records.h"

#include "core/json/log_form.h"
#include "core/snapshot/errors_json.h"
#include "runtime/coordinator/state/coordinator_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using Status = PassportFetchStatus;

// A fixed moment that the tests add offsets to. No real clock is read, so limits can be tested to
// the exact second.
const async::Clock::time_point kNow = async::Clock::time_point{} + 1000s;

TEST(PassportFetchStatus, UnknownSchemaIsANewerFormatWithoutTheName) {
  // The name "catalog" is passed in but must not appear in the status or its text, as a newer
  // schema is not reported as a rejection of the document.
  const auto status =
      passport_fetch_status("catalog", core::DocumentError{core::DocumentError::UnknownSchema{2}});
  EXPECT_EQ(status, Status{Status::NewerFormat{2}});
  EXPECT_EQ(display_text(status), "newer format (schema 2)");
}

TEST(PassportFetchStatus, OtherErrorsAreRejectionsNamingTheDocument) {
  // Revision 4 arrived after 5 had been accepted. The status keeps both the error and the
  // document's name, and the text joins them with a colon.
  const core::DocumentError rollback{core::DocumentError::Rollback{.accepted = 5, .got = 4}};
  const auto status = passport_fetch_status("catalog", rollback);
  EXPECT_EQ(status, (Status{Status::Rejected{rollback, "catalog"}}));
  EXPECT_EQ(display_text(status), "catalog: Rollback { accepted: 5, got: 4 }");
}

TEST(PassportFetchStatus, DisplayTexts) {
  const core::DocumentError field{core::DocumentError::BadField{"passport_url"}};
  // An empty failure text stays empty; no default is put in its place. A passport of a newer
  // format is named by its revision, so revision 7 gives the prefix "passport-7", while the plain
  // newer-format status has no prefix.
  const std::pair<Status, std::string> cases[] = {
      {Status{Status::FetchFailed{"timed out"}}, "timed out"},
      {Status{Status::FetchFailed{""}}, ""},
      {Status{Status::Rejected{field, "pointer"}}, "pointer: " + core::log_form(field)},
      {Status{Status::NewerFormat{3}}, "newer format (schema 3)"},
      {Status{Status::PassportNewerFormat{.revision = 7, .schema = 3}},
       "passport-7: newer format (schema 3)"},
  };
  for (const auto& [status, text] : cases) {
    EXPECT_EQ(display_text(status), text);
  }
}

TEST(PassportStatusEntry, NewEntriesAreDueStaleAndNumberedInTurn) {
  const auto first = new_passport_status_entry("https://d/p.json", "key", 4, kNow);
  const auto second = new_passport_status_entry("https://d/q.json", "key2", 0, kNow);
  // The serial is drawn from a running count shared between entries. The test compares the
  // difference, since the absolute value depends on how many entries the process has made before.
  EXPECT_EQ(second.fetch_serial, first.fetch_serial + 1);
  EXPECT_EQ(first.passport_url, "https://d/p.json");
  EXPECT_EQ(first.passport_key, "key");
  EXPECT_EQ(first.min_passport_revision, 4u);
  // The first check is due at once, and the entry counts as stale until a fetch has settled it.
  EXPECT_EQ(first.next_check, kNow);
  EXPECT_TRUE(first.stale);
  EXPECT_FALSE(first.fetch_running);
  EXPECT_FALSE(first.newer_format);
  EXPECT_FALSE(first.last_error);
  EXPECT_FALSE(first.pending_result);
}

TEST(PassportStatusEntry, OneFetchAtATime) {
  auto entry = new_passport_status_entry("https://d/p.json", "key", 0, kNow);
  // The step does two things together: it tells the caller to start a fetch and marks the entry as
  // fetching. The second step is due as well, but sees the mark and starts nothing.
  EXPECT_TRUE(step_passport_status(entry, kNow, 60s).start_fetch);
  EXPECT_TRUE(entry.fetch_running);
  EXPECT_FALSE(step_passport_status(entry, kNow + 1s, 60s).start_fetch);
}

// Builds a new outcome on each call, so the value a test expects does not share anything with the
// one it stored in the entry.
PassportFetchOutcome timed_out_outcome() {
  PassportFetchOutcome outcome;
  outcome.status = Status{Status::FetchFailed{"timed out"}};
  return outcome;
}

TEST(PassportStatusEntry, APendingResultIsTakenOnceAndStartsNoFetchInTheSameStep) {
  auto entry = new_passport_status_entry("https://d/p.json", "key", 0, kNow);
  entry.pending_result = timed_out_outcome();
  entry.newer_format = NewerFormatNote{2, 9};
  entry.last_error = core::DocumentError{core::DocumentError::Expired{}};

  // The entry is due at kNow, yet the step with a result starts no fetch. The caller can thus
  // apply the result, which may move the next check, before another fetch is considered.
  const auto view = step_passport_status(entry, kNow, 60s);
  EXPECT_EQ(view.pending_result, (timed_out_outcome()));
  EXPECT_FALSE(view.start_fetch);
  EXPECT_FALSE(entry.fetch_running);
  EXPECT_FALSE(entry.pending_result);
  // The note and the last error are shown in the view but stay in the entry; the result is the
  // part that is moved out.
  EXPECT_EQ(view.newer_format, entry.newer_format);
  EXPECT_EQ(view.last_error, entry.last_error);

  // Same time as before, but the result is gone, so the check that was due all along now starts
  // its fetch.
  const auto next = step_passport_status(entry, kNow, 60s);
  EXPECT_FALSE(next.pending_result);
  EXPECT_TRUE(next.start_fetch);
}

TEST(PassportStatusEntry, StaleAfterTheGraceHasPassed) {
  auto entry = new_passport_status_entry("https://d/p.json", "key", 0, kNow);
  entry.stale = false;
  // Marked as fetching so that the steps below start nothing and the stale flag can be looked at
  // alone.
  entry.fetch_running = true;
  // The grace runs from next_check, which is kNow, and its last second still counts: 60 s later
  // the entry is fresh, 61 s later it is stale.
  EXPECT_FALSE(step_passport_status(entry, kNow + 60s, 60s).stale);
  EXPECT_TRUE(step_passport_status(entry, kNow + 61s, 60s).stale);
  // A flag set in the entry wins over the time: the step reports stale even though no grace has
  // passed.
  entry.stale = true;
  EXPECT_TRUE(step_passport_status(entry, kNow, 60s).stale);
}

TEST(PassportStatusEntry, PostponingMarksStaleAndMovesTheCheck) {
  auto entry = new_passport_status_entry("https://d/p.json", "key", 0, kNow);
  entry.stale = false;
  // The check moves to now plus the delay, here kNow + 30 s. A step at 29 s starts nothing, and
  // one at exactly 30 s does.
  postpone_passport_check(entry, kNow, 30s);
  EXPECT_TRUE(entry.stale);
  EXPECT_EQ(entry.next_check, kNow + 30s);
  EXPECT_FALSE(step_passport_status(entry, kNow + 29s, 60s).start_fetch);
  EXPECT_TRUE(step_passport_status(entry, kNow + 30s, 60s).start_fetch);
}

// Makes a server "eu-1" with the passport parameters under test. The default revision 2 matches
// the entries that the tests below create, so a case names a revision when it wants a mismatch.
core::Server listed(std::optional<std::string> url, std::optional<std::string> key,
                    std::uint64_t min_revision = 2) {
  core::Server server;
  server.id = "eu-1";
  server.passport_url = std::move(url);
  server.passport_key = std::move(key);
  server.min_passport_revision = min_revision;
  return server;
}

TEST(PassportStatusEntry, ListedOnlyWithTheSamePassportParameters) {
  const auto entry = new_passport_status_entry("https://d/p.json", "key", 2, kNow);
  struct Case {
    std::vector<core::Server> servers;
    std::string id;
    bool listed;
  };
  // The first row matches in everything. The others each break one condition: the id, a missing or
  // different address or key, the minimum revision (3 against the entry's 2), or the list itself
  // being empty.
  const Case cases[] = {
      {{listed("https://d/p.json", "key")}, "eu-1", true},
      {{listed("https://d/p.json", "key")}, "eu-2", false},
      {{listed(std::nullopt, "key")}, "eu-1", false},
      {{listed("https://d/p.json", std::nullopt)}, "eu-1", false},
      {{listed("https://d/other.json", "key")}, "eu-1", false},
      {{listed("https://d/p.json", "key2")}, "eu-1", false},
      {{listed("https://d/p.json", "key", 3)}, "eu-1", false},
      {{}, "eu-1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(passport_entry_listed(c.servers, c.id, entry), c.listed);
    // The same rule with the parameters passed one by one. Both functions must agree on every row.
    EXPECT_EQ(server_listed_with_passport(c.servers, c.id, "https://d/p.json", "key", 2), c.listed);
  }
  // An entry whose parameters are empty texts never matches a server without a passport.
  const auto empty = new_passport_status_entry("", "", 2, kNow);
  EXPECT_FALSE(passport_entry_listed({listed(std::nullopt, std::nullopt)}, "eu-1", empty));
}

// An accepted passport in which the tests vary nothing but the revision.
core::PassportState accepted(std::uint64_t revision) {
  return core::PassportState::Accepted{.revision = revision, .build = "1.28", .outdated = false};
}

TEST(LookupServerStatus, WhenThePassportOfAReadinessRecordIsOutOfDate) {
  struct Case {
    const char* what;
    core::PassportState passport;
    std::optional<std::uint64_t> accepted_revision;
    std::optional<NewerFormatNote> note;
    bool still_listed;
    bool out_of_date;
  };
  // A record is out of date in two ways: the accepted revision is above its own (4 against 3), or
  // a newer-format note still counts. A note counts from the accepted revision upwards, so with 4
  // accepted, notes for 5 and 4 do and one for 3 does not. Without a passport in the record
  // neither way applies, even with revision 9 accepted.
  const Case cases[] = {
      {"no passport", core::PassportState::None{}, 9, NewerFormatNote{2, 9}, true, false},
      {"rejected", core::PassportState::Rejected{}, 9, std::nullopt, true, false},
      {"an accepted revision above it", accepted(3), 4, std::nullopt, true, true},
      {"accepted is the same", accepted(4), 4, std::nullopt, true, false},
      {"no entry note", accepted(4), std::nullopt, std::nullopt, true, false},
      {"a newer-format note", accepted(4), 4, NewerFormatNote{2, 5}, true, true},
      {"a note of the accepted revision", accepted(4), 4, NewerFormatNote{2, 4}, true, true},
      {"a note older than accepted", accepted(4), 4, NewerFormatNote{2, 3}, true, false},
      {"a note, nothing accepted", accepted(4), std::nullopt, NewerFormatNote{2, 1}, true, true},
      {"a note of a server listed otherwise", accepted(4), 4, NewerFormatNote{2, 5}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CoordinatorState state;
    // Another key in the list means that the entry's parameters no longer match the server, and
    // the entry's note must then be ignored.
    state.server_list.servers = {listed("https://d/p.json", c.still_listed ? "key" : "new key")};
    // Without a value the map gets no element at all, which is a different case from an accepted
    // revision of 0.
    if (c.accepted_revision) {
      state.server_list.revisions.passports["eu-1"] = *c.accepted_revision;
    }
    auto entry = new_passport_status_entry("https://d/p.json", "key", 2, kNow);
    entry.newer_format = c.note;
    state.server_list.passport_statuses.emplace("eu-1", entry);
    EXPECT_EQ(lookup_server_status(state, "eu-1", c.passport), c.out_of_date);
  }
}

TEST(LookupServerStatus, NoEntryIsNotOutOfDate) {
  CoordinatorState state;
  // The server is listed, but there is neither a passport entry nor an accepted revision, so
  // nothing can outrank revision 4.
  state.server_list.servers = {listed("https://d/p.json", "key")};
  EXPECT_FALSE(lookup_server_status(state, "eu-1", accepted(4)));
}

TEST(CurrentNewerFormatNote, ANoteBelowTheAcceptedRevisionNoLongerCounts) {
  const NewerFormatNote note{2, 5};
  // The note is for revision 5. It holds while the accepted revision is 5 or lower and lapses at
  // 6.
  EXPECT_EQ(current_newer_format_note(note, true, 5), note);
  EXPECT_EQ(current_newer_format_note(note, true, 4), note);
  EXPECT_EQ(current_newer_format_note(note, true, 6), std::nullopt);
  // With false as the second argument the revision is not compared, so the 6 that dropped the note
  // above leaves it in place here.
  EXPECT_EQ(current_newer_format_note(note, false, 6), note);
  EXPECT_EQ(current_newer_format_note(std::nullopt, true, 1), std::nullopt);
}

TEST(NewReadinessRecord, HoldsOnlyServerStateAndNotice) {
  const auto record = new_readiness_record("eu-1", core::ReadinessState::Launching,
                                           core::Problem{core::Problem::Launching{}});
  // Compared with a default record in which three fields are set, so any other field that the
  // function filled in would fail the test.
  core::Readiness expected;
  expected.server_id = "eu-1";
  expected.state = core::ReadinessState::Launching;
  expected.notice = core::Problem::Launching{};
  EXPECT_EQ(record, expected);
  EXPECT_EQ(record.passport, core::PassportState{core::PassportState::None{}});
}

TEST(SettlePendingLaunch, AKnownOutcomeEndsTheLaunch) {
  const core::Problem timed_out{core::Problem::LaunchTimedOut{}};
  const core::Problem earlier{core::Problem::BattleyeFailed{}};
  struct Case {
    std::optional<LaunchOutcome> outcome;
    bool still_pending;
    std::optional<core::Problem> problem;
  };
  // With no launch pending, an earlier problem is left alone. An unknown outcome keeps the launch
  // pending and the problem too. A clean end removes the earlier problem, and a failure replaces
  // it with its own.
  const Case cases[] = {
      {std::nullopt, false, earlier},
      {LaunchOutcome{LaunchOutcomeUnknown{}}, true, earlier},
      {LaunchOutcome{LaunchEndedClean{}}, false, std::nullopt},
      {LaunchOutcome{timed_out}, false, timed_out},
  };
  for (const auto& c : cases) {
    CoordinatorState state;
    state.game.launch_problem = earlier;
    // An absent outcome stands for no pending launch. A launch that is still undecided is a row of
    // its own with LaunchOutcomeUnknown.
    if (c.outcome) {
      state.game.pending_launch.emplace();
      state.game.pending_launch->server_id = "eu-1";
      state.game.pending_launch->outcome = *c.outcome;
    }
    settle_pending_launch(state);
    EXPECT_EQ(state.game.pending_launch.has_value(), c.still_pending);
    EXPECT_EQ(state.game.launch_problem, c.problem);
  }
}

// A mod with its id and local version; no version means that none is known locally.
core::ModEntry mod(std::string id, std::optional<std::string> local) {
  core::ModEntry entry;
  entry.id = std::move(id);
  entry.local = std::move(local);
  return entry;
}

TEST(ModCheckView, ShowsTheCheckOfAModOfTheReadinessServer) {
  const std::vector<core::ModFault> faults = {core::ModFault{core::ModFault::NoAddons{}}};
  struct Case {
    const char* what;
    bool readiness;
    std::string check_server;
    std::string check_mod;
    core::ModCheckPhase phase;
    std::optional<std::string> checked_version;
    bool shown;
  };
  using P = core::ModCheckPhase;
  // The version matters once the check is done: a result for "v0" says nothing about files now at
  // "v1". While a check is running or downloading again, the version may differ and the check is
  // still shown. Two absent versions count as equal.
  const Case cases[] = {
      {"checking", true, "eu-1", "111", P::Checking, std::nullopt, true},
      {"redownloading", true, "eu-1", "111", P::Redownloading, "v0", true},
      {"done, same version", true, "eu-1", "111", P::Done, "v1", true},
      {"done, version changed since", true, "eu-1", "111", P::Done, "v0", false},
      {"done, both without version", true, "eu-1", "222", P::Done, std::nullopt, true},
      {"done, mod lost its version", true, "eu-1", "222", P::Done, "v1", false},
      {"another server", true, "eu-2", "111", P::Checking, std::nullopt, false},
      {"a mod not in the list", true, "eu-1", "333", P::Checking, std::nullopt, false},
      {"no readiness record", false, "eu-1", "111", P::Checking, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CoordinatorState state;
    if (c.readiness) {
      state.evaluation.readiness.emplace();
      state.evaluation.readiness->server_id = "eu-1";
      // Mod 111 has version "v1" and mod 222 has none; the table's checked versions are compared
      // with these.
      state.evaluation.readiness->mods = {mod("111", "v1"), mod("222", std::nullopt)};
    }
    // Set in every row, also without a readiness record, so a hidden view is due to the condition
    // in the row and not to a missing check.
    state.mods.mod_files_check = ModFilesCheck{.server_id = c.check_server,
                                               .mod_id = c.check_mod,
                                               .local_version = c.checked_version,
                                               .faults = faults,
                                               .phase = c.phase};
    const auto view = mod_check_view(state);
    // Stops the test on a mismatch; rows that expect no view skip the comparison of its content.
    ASSERT_EQ(view.has_value(), c.shown);
    if (view) {
      EXPECT_EQ(*view, (core::ModCheck{.id = c.check_mod, .phase = c.phase, .faults = faults}));
    }
  }
  EXPECT_FALSE(mod_check_view(CoordinatorState{}));
}

TEST(NoteModsForRestart, AFailingRequestCoversTheReadinessServersMods) {
  // Returns a state for which the note is given. Every case below starts from a new copy and
  // changes one thing, so a false answer can be traced to that change.
  const auto make = [] {
    CoordinatorState state;
    state.mods.mods_server_id = "eu-1";
    state.evaluation.readiness.emplace();
    state.evaluation.readiness->server_id = "eu-1";
    state.evaluation.readiness->state = core::ReadinessState::DayzUpdateRequired;
    state.evaluation.readiness->passport = accepted(3);
    state.settings.auto_download_mods = true;
    state.mods.mods_backoff.server_id = "eu-1";
    state.mods.mods_backoff.failures = 2;
    state.mods.mods_backoff.last = 100s;
    return state;
  };
  // The last failure was at 100 s. At 219 s it is 119 s old and still counts; at 220 s it has
  // reached 120 s and does not.
  EXPECT_TRUE(note_mods_for_restart(make(), 219s));
  EXPECT_FALSE(note_mods_for_restart(make(), 220s));  // the failure is 120 s old

  auto state = make();
  // The request was for another server than the one in the readiness record. The time of 150 s,
  // used from here on, is 50 s after the failure, so age is not what turns the answer to false.
  state.mods.mods_server_id = "eu-2";
  EXPECT_FALSE(note_mods_for_restart(state, 150s));
  state = make();
  state.mods.mods_server_id.reset();
  EXPECT_FALSE(note_mods_for_restart(state, 150s));
  state = make();
  state.settings.auto_download_mods = false;
  EXPECT_FALSE(note_mods_for_restart(state, 150s));
  state = make();
  state.evaluation.readiness->state =
      core::ReadinessState::ModsNotReady;  // no list of missing mods either
  EXPECT_FALSE(note_mods_for_restart(state, 150s));
  state = make();
  // An incomplete mod list cannot be shown to be covered by the request.
  state.evaluation.readiness->mods_incomplete = true;
  EXPECT_FALSE(note_mods_for_restart(state, 150s));
  state = make();
  // Two failures still gave a note, 13 do not: the number of failures has an upper limit besides
  // their age.
  state.mods.mods_backoff.failures = 13;
  EXPECT_FALSE(note_mods_for_restart(state, 150s));
}

TEST(NoteModsForRestart, AnAutomaticListIsCoveredWhenTheRequestAskedForEveryMod) {
  CoordinatorState state;
  state.mods.mods_server_id.emplace("eu-1");
  state.evaluation.readiness.emplace();
  state.evaluation.readiness->server_id = "eu-1";
  state.evaluation.readiness->state = core::ReadinessState::ModsNotReady;
  state.evaluation.readiness->passport = accepted(3);
  // The list of missing mods holds one mod, 111, with the server's version "m1". The request's
  // keys are pairs of the same two values.
  auto missing = mod("111", std::nullopt);
  missing.state = core::ModState::Missing;
  missing.server = "m1";
  state.evaluation.readiness->mods = {missing};
  state.settings.auto_download_mods = true;
  state.settings.mods_consent = true;
  state.mods.mods_backoff.server_id = "eu-1";
  state.mods.mods_backoff.failures = 1;
  state.mods.mods_backoff.last = 0s;
  // The key equals the missing mod's id and server version, so the list is covered. The failure is
  // 1000 s old here, far beyond the 120 s of the test above.
  state.mods.mods_backoff.keys = {{"111", "m1"}};
  EXPECT_TRUE(note_mods_for_restart(state, 1000s));  // no time limit on a covered list
  // The request asked for a different mod, so 111 is left uncovered and the note is refused.
  state.mods.mods_backoff.keys = {{"222", "m2"}};
  EXPECT_FALSE(note_mods_for_restart(state, 1000s));
}

}  // namespace
}  // namespace kovra::runtime
