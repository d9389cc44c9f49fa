/*
 * Checks how one evaluation turns a server's passport copies, its recorded revision and its fetch
 * entry into a passport state. An evaluation reads the copies in one pool job and, when it newly
 * accepts a passport, stores it in a second, so the tests count jobs to tell whether anything was
 * recorded. PassportBed signs and places the copies and prepares the fetch entry, which has to be
 * stored before an evaluation can see it. Revisions, entries and kept answers live in the
 * coordinator, so they carry over when a test evaluates again on the same bed.
 */
#include "runtime/passport/passport_step.h"

#include "core/snapshot/errors_json.h"
#include "core/snapshot/readiness_json.h"
#include "runtime/coordinator/state/passport_checks.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/runtime/readiness/readiness_fixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

#include <map>
#include <string>

namespace kovra::runtime {
namespace {

using core::DocumentError;
using core::PassportState;
using test::Fate;
using namespace std::chrono_literals;

// Positions of an evaluation's jobs, counted from the pool's number of submissions when it starts;
// they are the keys of the fates map.
constexpr std::size_t kReadJob = 0;
constexpr std::size_t kRecordJob = 1;

// A server with a passport key, and ways to place its passport copies and fetch state.
struct PassportBed {
  // The key matches the bed's own signer, so whatever place signs is accepted by default. A
  // minimum of 2 lies below the revisions the tests place, so it refuses nothing until a test
  // raises it.
  PassportBed() {
    fx.server.passport_key = signer.key_text();
    fx.server.min_passport_revision = 2;
  }

  // The revision also goes into the build, so revision 7 has build "1.26.7", and accepted can
  // derive the expected state from the number alone.
  std::string body(std::uint64_t revision, std::string server = "eu-1",
                   std::string schema = "1") const {
    return fmt::format(
        R"({{"schema":{},"server":"{}","build":"1.26.{}","revision":{},"mods":[{{"id":"1001","manifest":"71"}}]}})",
        schema, server, revision, revision);
  }
  // "passports" is the folder for hand-placed copies and "state/passports" the one for stored
  // copies. This writes files only; the recorded revision has to be set with record.
  void place(std::string_view folder, std::uint64_t revision) {
    const std::string text = body(revision);
    fx.f.write(fmt::format("{}/eu-1.json", folder), text);
    fx.f.write(fmt::format("{}/eu-1.json.sig", folder), signer.sign(text));
  }
  // Changes the coordinator's state in memory and writes no file, so a revision can be on record
  // with no copy, or with an older one.
  void record(std::uint64_t revision) {
    fx.f.state(
        [&](CoordinatorState& s) { server_list_area(s).revisions.passports["eu-1"] = revision; });
  }
  static PassportState accepted(std::uint64_t revision, bool outdated = false) {
    return PassportState::Accepted{revision, fmt::format("1.26.{}", revision), outdated};
  }
  static PassportState rejected(DocumentError error) {
    return PassportState::Rejected{std::move(error)};
  }

  // A server with a passport address, and its fetch entry as a finished fetch left it.
  PassportStatusEntry& with_url(std::optional<std::uint64_t> fetched = std::nullopt) {
    fx.server.passport_url = "https://127.0.0.1:9/passports/eu-1/pointer.json";
    fx.list_server();
    auto entry = new_passport_status_entry(*fx.server.passport_url, *fx.server.passport_key,
                                           fx.server.min_passport_revision, fx.f.rt.clock.now());
    entry.next_check = fx.f.rt.clock.now() + 1h;  // no fetch starts in these tests
    entry.stale = false;
    if (fetched) {
      const std::string text = body(*fetched);
      // Looks like the outcome of a good fetch: no status, and documents signed with the server's
      // key.
      entry.pending_result =
          PassportFetchOutcome{std::nullopt, PassportDocuments{text, signer.sign(text)}, *fetched};
    }
    entry_ = entry;
    return entry_;
  }
  // Copies the entry and replaces the one in place. A later change to entry_ needs another call,
  // and whatever an evaluation did to the old entry is overwritten.
  void store_entry() {
    fx.f.state([&](CoordinatorState& s) {
      server_list_area(s).passport_statuses.insert_or_assign("eu-1", entry_);
    });
  }

  struct Run {
    PassportStep step;
    std::size_t jobs = 0;
  };
  // The base is taken before the start, so fates and the job count concern this evaluation alone,
  // even after earlier ones on the same bed.
  Run evaluate(const std::map<std::size_t, Fate>& fates = {}) {
    const std::size_t base = fx.f.rt.pool.submitted();
    auto r = fx.f.rt.start(evaluate_passport(fx.f.shared(), fx.server));
    fx.drive<PassportStep>({r}, base, fates);
    return Run{std::move(*r->value), fx.f.rt.pool.submitted() - base};
  }
  // Counts lines for revision 7 only; other revisions would go unnoticed.
  std::size_t accepted_lines() const {
    return static_cast<std::size_t>(
        std::ranges::count(fx.f.log_lines(), std::string("passport eu-1: accepted revision 7")));
  }

  core::testing::TestSigner signer;
  test::ReadinessFixture fx;
  PassportStatusEntry entry_;
};

// The bed is a base class, so single tests use its members directly, while the table tests make a
// fresh bed for each case.
class PassportStepTest : public ::testing::Test, public PassportBed {};

TEST_F(PassportStepTest, ServerWithoutKeyHasNoPassportAndReadsNothing) {
  fx.server.passport_key.reset();
  fx.create();
  // A valid copy is in place, so zero jobs shows that the missing key ends the evaluation before
  // it looks at any file.
  place("passports", 7);
  const auto run = evaluate();
  EXPECT_EQ(run.step.state, PassportState{PassportState::None{}});
  EXPECT_EQ(run.jobs, 0u);
}

TEST_F(PassportStepTest, HandPlacedPassportIsAcceptedKeptAndLoggedOnce) {
  fx.create();
  place("passports", 7);
  auto run = evaluate();
  EXPECT_EQ(run.step.state, accepted(7));
  ASSERT_TRUE(run.step.accepted);
  EXPECT_EQ(run.step.accepted->mods.size(), 1u);
  // One job reads the copies and one records the passport, which leaves a stored copy and revision
  // 7 in the coordinator's state.
  EXPECT_EQ(run.jobs, 2u);
  EXPECT_TRUE(fx.f.exists("state/passports/eu-1.json"));
  fx.f.state([](const CoordinatorState& s) {
    EXPECT_EQ(server_list_area(s).revisions.passports.at("eu-1"), 7u);
  });
  EXPECT_EQ(accepted_lines(), 1u);

  // The same passport again: nothing to record, nothing to say.
  run = evaluate();
  EXPECT_EQ(run.step.state, accepted(7));
  EXPECT_EQ(run.jobs, 1u);
  EXPECT_EQ(accepted_lines(), 1u);
}

TEST_F(PassportStepTest, StoredPassportOfTheRecordedRevisionNeedsNoRecord) {
  fx.create();
  place("state/passports", 7);
  record(7);
  const auto run = evaluate();
  EXPECT_EQ(run.step.state, accepted(7));
  EXPECT_EQ(run.jobs, 1u);
  EXPECT_EQ(accepted_lines(), 0u);
}

// The same stored passport is judged again against what is known now: a higher revision
// recorded meanwhile, a raised minimum, another key for the server.
TEST_F(PassportStepTest, TheSamePassportIsJudgedAgainWhenItsContextChanges) {
  struct Case {
    const char* what;
    std::function<void(PassportBed&)> change;
    PassportState state;
  };
  // Each change alone turns the accepted revision 7 into a refusal. Rollback{9, 7} holds the
  // recorded revision then the passport's, and BelowMinimum{8, 7} the minimum then the passport's.
  const Case cases[] = {
      {"nothing", [](PassportBed&) {}, accepted(7)},
      {"a higher revision recorded", [](PassportBed& b) { b.record(9); },
       rejected(DocumentError::Rollback{9, 7})},
      {"the minimum raised", [](PassportBed& b) { b.fx.server.min_passport_revision = 8; },
       rejected(DocumentError::BelowMinimum{8, 7})},
      {"another key",
       [](PassportBed& b) {
         const core::testing::TestSigner other;
         b.fx.server.passport_key = other.key_text();
       },
       rejected(DocumentError::SignatureMismatch{})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PassportBed bed;
    bed.fx.create();
    bed.place("state/passports", 7);
    bed.record(7);
    // This first round makes the coordinator keep an answer for the passport. An answer reused
    // without regard to revision, minimum and key would still say accepted after the change.
    ASSERT_EQ(bed.evaluate().step.state, accepted(7));
    c.change(bed);
    EXPECT_EQ(bed.evaluate().step.state, c.state);
  }
}

// The answers the rounds keep belong to the coordinator: another one starts with none.
TEST_F(PassportStepTest, TheCoordinatorKeepsTheAnswersOfItsRounds) {
  fx.create();
  place("state/passports", 7);
  record(7);
  ASSERT_EQ(evaluate().step.state, accepted(7));
  ASSERT_EQ(evaluate().step.state, accepted(7));
  // Two rounds over the same passport share one kept answer instead of adding a second.
  EXPECT_EQ(fx.f.shared()->passport_checks->size(), 1u);
  PassportBed other;
  other.fx.create();
  EXPECT_EQ(other.fx.f.shared()->passport_checks->size(), 0u);
}

// Every way of not having a passport, without a passport address.
TEST_F(PassportStepTest, FailuresWithoutAPassportAddress) {
  struct Case {
    const char* what;
    std::function<void(PassportBed&)> setup;
    std::map<std::size_t, Fate> fates;
    DocumentError want;
  };
  const Case cases[] = {
      {"revisions unreadable at start",
       [](PassportBed& t) {
         t.fx.f.state(
             [](CoordinatorState& s) { server_list_area(s).revisions_unavailable = "disk gone"; });
       },
       {},
       DocumentError::StateUnavailable{"disk gone"}},
      {"copies not read in time",
       [](PassportBed& t) { t.place("passports", 7); },
       {{kReadJob, Fate::Hang}},
       DocumentError::Missing{}},
      {"copies read failed",
       [](PassportBed& t) { t.place("passports", 7); },
       {{kReadJob, Fate::Drop}},
       DocumentError::Missing{}},
      {"hand-placed copy unreadable",
       [](PassportBed& t) {
         // A good stored copy does not make up for a hand-placed one that cannot be read.
         t.place("state/passports", 7);
         t.fx.f.make_unreadable("passports/eu-1.json");
       },
       {},
       DocumentError::Unreadable{}},
      {"stored copy unreadable and nothing new",
       [](PassportBed& t) { t.fx.f.make_unreadable("state/passports/eu-1.json"); },
       {},
       DocumentError::Unreadable{}},
      {"nothing anywhere", [](PassportBed&) {}, {}, DocumentError::Missing{}},
      {"signed by another key",
       [](PassportBed& t) {
         // The text is valid and names the right server; only the signer is wrong.
         const std::string text = t.body(7);
         core::testing::TestSigner other;
         t.fx.f.write("passports/eu-1.json", text);
         t.fx.f.write("passports/eu-1.json.sig", other.sign(text));
       },
       {},
       DocumentError::SignatureMismatch{}},
      {"below the recorded revision",
       [](PassportBed& t) {
         // Revision 5 is above the minimum of 2, so the recorded 7 is the only reason to refuse
         // it.
         t.place("passports", 5);
         t.record(7);
       },
       {},
       DocumentError::Rollback{7, 5}},
      {"record not done in time",
       [](PassportBed& t) { t.place("passports", 7); },
       {{kRecordJob, Fate::Hang}},
       DocumentError::StateUnavailable{"timed out"}},
  };
  for (const auto& c : cases) {
    // A fresh bed keeps recorded revisions and kept answers of one case out of the next, and its
    // setup runs after create because some cases change the coordinator's state.
    PassportBed t;
    t.fx.create();
    c.setup(t);
    const auto run = t.evaluate(c.fates);
    const auto* got = std::get_if<PassportState::Rejected>(&run.step.state.value);
    ASSERT_NE(got, nullptr) << c.what;
    // Texts of the system's errors vary; their kind is what matters here.
    EXPECT_EQ(got->error.value.index(), c.want.value.index())
        << c.what << ": " << core::log_form(got->error);
    if (!std::holds_alternative<DocumentError::Unreadable>(c.want.value)) {
      EXPECT_EQ(got->error, c.want) << c.what;
    }
    // No refusal may hand on a passport. That includes the last case, where the passport itself is
    // good but could not be recorded in time.
    EXPECT_FALSE(run.step.accepted);
  }
}

TEST_F(PassportStepTest, WithAnAddressTheHandPlacedCopyIsIgnored) {
  fx.create();
  place("passports", 7);
  // The entry is neither stale nor holding documents, and no copy is stored, so the answer is
  // Missing despite the hand-placed file.
  with_url();
  store_entry();
  auto run = evaluate();
  EXPECT_EQ(run.step.state, rejected(DocumentError::Missing{}));

  // With still no copy to judge, a stale entry changes the answer to NotFetched.
  entry_.stale = true;
  store_entry();
  run = evaluate();
  EXPECT_EQ(run.step.state, rejected(DocumentError::NotFetched{}));

  // A known error of the last fetch is more exact and takes the place of NotFetched.
  entry_.last_error = DocumentError::BadSignature{};
  store_entry();
  run = evaluate();
  EXPECT_EQ(run.step.state, rejected(DocumentError::BadSignature{}));
}

TEST_F(PassportStepTest, FetchedPassportIsRecordedOnceAndTakenByOneEvaluation) {
  fx.create();
  place("state/passports", 6);
  record(6);
  with_url(7);
  store_entry();
  // Taken before both starts, so that drive covers the jobs of both evaluations.
  const std::size_t base = fx.f.rt.pool.submitted();
  auto first = fx.f.rt.start(evaluate_passport(fx.f.shared(), fx.server));
  auto second = fx.f.rt.start(evaluate_passport(fx.f.shared(), fx.server));
  fx.drive<PassportStep>({first, second}, base);
  // The waiting documents can be taken only once. The evaluation that gets them accepts 7, the
  // other falls back to the stored 6; the states are counted because it does not matter which is
  // which.
  std::vector<PassportState> states = {first->value->state, second->value->state};
  EXPECT_EQ(std::ranges::count(states, accepted(7)), 1);
  EXPECT_EQ(std::ranges::count(states, accepted(6)), 1) << "the other keeps the stored one";
  EXPECT_EQ(accepted_lines(), 1u);
  fx.f.state([](const CoordinatorState& s) {
    EXPECT_EQ(server_list_area(s).revisions.passports.at("eu-1"), 7u);
    EXPECT_FALSE(server_list_area(s).passport_statuses.at("eu-1").pending_result);
  });
}

TEST_F(PassportStepTest, FetchedCopyEqualToTheStoredOneIsNotRecordedAgain) {
  fx.create();
  const std::string text = body(7);
  // One signature serves both copies, so the fetched pair equals the stored one byte for byte even
  // if signing twice would give different signatures.
  const std::string sig = signer.sign(text);
  fx.f.write("state/passports/eu-1.json", text);
  fx.f.write("state/passports/eu-1.json.sig", sig);
  record(7);
  with_url();
  entry_.pending_result = PassportFetchOutcome{std::nullopt, PassportDocuments{text, sig}, 7};
  store_entry();
  const auto run = evaluate();
  EXPECT_EQ(run.step.state, accepted(7));
  // The single job is the read: the waiting documents bring nothing new to record.
  EXPECT_EQ(run.jobs, 1u);
  EXPECT_EQ(accepted_lines(), 0u);
}

TEST_F(PassportStepTest, ServerLeavingTheListWhileRecordingIsFetchedAgainSoon) {
  fx.create();
  with_url(7);
  store_entry();
  const std::size_t base = fx.f.rt.pool.submitted();
  auto r = fx.f.rt.start(evaluate_passport(fx.f.shared(), fx.server));
  fx.f.rt.drain();
  // Only the read job runs here, so the server leaves the list after its passport was read and
  // before it is recorded.
  fx.f.rt.pool.run(base + kReadJob);
  fx.f.rt.drain();
  fx.f.state([](CoordinatorState& s) { server_list_area(s).servers.clear(); });
  fx.drive<PassportStep>({r}, base);
  EXPECT_EQ(r->value->state, rejected(DocumentError::StateUnavailable{"the server list changed"}));
  fx.f.state([&](const CoordinatorState& s) {
    const auto& entry = server_list_area(s).passport_statuses.at("eu-1");
    // The fetched documents are used up but nothing was stored, so they have to be fetched again.
    // The entry turns stale and is due in 30 seconds, not after the hour that with_url had set.
    EXPECT_TRUE(entry.stale);
    EXPECT_EQ(entry.next_check, fx.f.rt.clock.now() + 30s);
  });
  EXPECT_FALSE(fx.f.exists("state/passports/eu-1.json"));
}

TEST_F(PassportStepTest, NewerFormatNoteCountsUnlessAHigherRevisionIsRecorded) {
  fx.create();
  place("state/passports", 7);
  record(7);
  // The note says that revision 8 exists in schema 2. The stored passport is valid, but newer
  // content is known that cannot be read, so it is not accepted.
  with_url().newer_format = NewerFormatNote{2, 8};
  store_entry();
  auto run = evaluate();
  EXPECT_EQ(run.step.state, rejected(DocumentError::UnknownSchema{2}));

  entry_.newer_format = NewerFormatNote{2, 7};
  store_entry();
  run = evaluate();
  EXPECT_EQ(run.step.state, rejected(DocumentError::UnknownSchema{2})) << "not higher: counts";

  // The recorded 7 is now above the noted 6, so the note is out of date and the stored passport
  // counts again.
  entry_.newer_format = NewerFormatNote{2, 6};
  store_entry();
  run = evaluate();
  EXPECT_EQ(run.step.state, accepted(7));
}

// Through the whole evaluation: a passport in a newer format asks for a launcher update, any other
// refusal shows as an invalid passport, and an accepted one brings its mod list.
TEST_F(PassportStepTest, EvaluationShowsWhatThePassportSays) {
  fx.create();
  place("state/passports", 7);
  record(7);
  with_url().newer_format = NewerFormatNote{2, 8};
  store_entry();
  // This is the fixture's evaluation of the whole readiness, not the bed's evaluate, which runs
  // the passport step alone.
  auto e = fx.evaluate();
  EXPECT_EQ(test::ReadinessFixture::blocked_of(e),
            (ReadinessBlocked{core::ReadinessState::LauncherUpdateRequired,
                              core::Problem::LauncherUpdateRequired{}}));

  entry_.newer_format.reset();
  // The fetch error and the damaged stored copy both give a reason to refuse. The expected problem
  // is SignatureMismatch, so the judgement on the copy goes before the last fetch error.
  entry_.last_error = DocumentError::BadSignature{};
  fx.f.write("state/passports/eu-1.json", "damaged");  // no longer what was signed
  store_entry();
  e = fx.evaluate();
  EXPECT_EQ(
      test::ReadinessFixture::blocked_of(e),
      (ReadinessBlocked{core::ReadinessState::PassportInvalid,
                        core::Problem::PassportRejected{DocumentError::SignatureMismatch{}}}));

  // The signed text is back while the entry still holds BadSignature: a good stored copy is
  // accepted in spite of an error from the last fetch. The "71" below is the manifest that body
  // gives its one mod.
  place("state/passports", 7);
  e = fx.evaluate();
  ASSERT_EQ(e.record.mods.size(), 1u);
  EXPECT_EQ(e.record.mods[0].server, "71");
  EXPECT_EQ(e.record.passport, accepted(7));
}

TEST_F(PassportStepTest, FetchStartsWhenDueAndTheStaleEntryIsShownAsOutdated) {
  fx.create();
  place("state/passports", 7);
  record(7);
  with_url();
  // A check time equal to now already counts as due.
  entry_.next_check = fx.f.rt.clock.now();
  entry_.stale = true;
  store_entry();
  const auto run = evaluate();
  // The evaluation starts the fetch but does not wait for it: it answers from the stored copy,
  // marked outdated because the entry is stale, while fetch_running is still set.
  EXPECT_EQ(run.step.state, accepted(7, true));
  fx.f.state([](const CoordinatorState& s) {
    EXPECT_TRUE(server_list_area(s).passport_statuses.at("eu-1").fetch_running);
  });
}

}  // namespace
}  // namespace kovra::runtime
