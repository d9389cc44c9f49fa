/*
 * Checks the passport fetch in two halves: filing a finished outcome in a server's status entry,
 * and getting that outcome from the data host. The first fixture files outcomes in a local map at
 * a fixed time; the second serves a pointer, a passport and a signature from a fake host. The
 * pointer gives a revision, and the passport and its signature are then asked for under that
 * revision. An outcome holds a status, or documents with their revision, or neither, which means
 * nothing new. The last two tests join both halves through the coordinator's state, where the
 * entry's serial decides whether a fetch may still write.
 */
#include "runtime/passport/passport_fetch.h"

#include "runtime/coordinator/state/readiness_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/core/crypto/test_signer.h"
#include "tests/runtime/steam/steam_tasks_fixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using Status = PassportFetchStatus;
using test::SteamTasksFixture;

// ---- filing an outcome in the server's entry ------------------------------------------------

class PassportStatusFiling : public ::testing::Test {
 protected:
  // Leaves the entry as it is while a fetch is under way. The serial is read before the entry is
  // moved into the map, because an outcome is filed only under the serial of the entry it was
  // started for.
  void SetUp() override {
    auto entry = new_passport_status_entry("https://cdn.test/eu-1/pointer.json", "key", 0, now);
    seq = entry.fetch_serial;
    entry.fetch_running = true;
    entries.emplace("eu-1", std::move(entry));
  }

  // Gives nullopt when the outcome was not filed at all, which differs from an empty update: that
  // one was filed but has nothing to report. The time never moves between calls, so every
  // next_check can be compared with the same now.
  std::optional<PassportStatusUpdate> file(const PassportFetchOutcome& outcome) {
    return update_passport_status(entries, "eu-1", seq, outcome, now, config);
  }
  PassportStatusEntry& entry() { return entries.at("eu-1"); }

  static PassportFetchOutcome status(Status::Case c) { return {Status{std::move(c)}, {}, 0}; }
  static PassportFetchOutcome documents(std::uint64_t revision) {
    return {std::nullopt, PassportDocuments{"{}", "sig"}, revision};
  }
  // The first field asks for a wake of the coordinator, the second is the text to log.
  static PassportStatusUpdate message(std::string text) { return {true, std::move(text)}; }

  CoordinatorConfig config = default_durations();
  async::Clock::time_point now{std::chrono::hours(1)};
  std::map<std::string, PassportStatusEntry> entries;
  std::uint64_t seq = 0;
};

TEST_F(PassportStatusFiling, AnotherFetchOrNoEntryChangesNothing) {
  const auto before = entry().fetch_serial;
  // A wrong serial and an unknown id are turned away alike. The entry still counts as running, so
  // the fetch it really belongs to can file its outcome later.
  EXPECT_FALSE(update_passport_status(entries, "eu-1", seq + 1, documents(3), now, config));
  EXPECT_FALSE(update_passport_status(entries, "eu-2", seq, documents(3), now, config));
  EXPECT_TRUE(entry().fetch_running);
  EXPECT_FALSE(entry().pending_result);
  EXPECT_EQ(entry().fetch_serial, before);
}

TEST_F(PassportStatusFiling, AFailureRightAfterTheEntryWasMadeIsSilent) {
  // The failure is filed, so the update is present but empty. The entry turns to not running and
  // stale, and the next check comes after 30 seconds instead of the 60 that follow a success.
  EXPECT_EQ(file(status(Status::FetchFailed{"no pointer on the CDN"})), PassportStatusUpdate{});
  EXPECT_FALSE(entry().fetch_running);
  EXPECT_TRUE(entry().stale);
  EXPECT_EQ(entry().next_check, now + 30s);
}

TEST_F(PassportStatusFiling, ARunOfFailuresIsReportedOnce) {
  // A first success wakes the coordinator but has no text, since no failure was reported that it
  // could end.
  ASSERT_EQ(file(documents(3)), (PassportStatusUpdate{true, std::nullopt}));
  EXPECT_FALSE(entry().stale);
  EXPECT_EQ(entry().next_check, now + 60s);
  EXPECT_EQ(file(status(Status::FetchFailed{"timed out"})),
            message("not fetched from the CDN: timed out"));
  // Only the kind of failure is compared: "timed out" and "HTTP 500" are both FetchFailed, so the
  // second adds no line and no wake.
  EXPECT_EQ(file(status(Status::FetchFailed{"HTTP 500"})), PassportStatusUpdate{})
      << "a different text of the same kind is the same run";
}

TEST_F(PassportStatusFiling, TheSameRefusalOnceAnotherAgain) {
  const core::DocumentError expired = core::DocumentError::Expired{};
  const auto refused = status(Status::Rejected{expired, "passport-7"});
  EXPECT_EQ(file(refused), message("not fetched from the CDN: passport-7: Expired"))
      << "a new refusal is news even on a new entry";
  EXPECT_EQ(entry().last_error, expired);
  // The same error under the same label is silent the second time; WrongServer below differs from
  // Expired and is reported again.
  EXPECT_EQ(file(refused), PassportStatusUpdate{});
  EXPECT_EQ(file(status(Status::Rejected{core::DocumentError::WrongServer{}, "passport-7"})),
            message("not fetched from the CDN: passport-7: WrongServer"));
}

TEST_F(PassportStatusFiling, NewerFormatKeepsTheHighestRevisionUntilALaterPassportCame) {
  // Mind the order of the numbers: the status takes revision then schema, {8, 2}, while the note
  // takes schema then revision, {2, 8}.
  EXPECT_EQ(file(status(Status::PassportNewerFormat{8, 2})),
            message("not fetched from the CDN: passport-8: newer format (schema 2)"));
  EXPECT_EQ(entry().newer_format, (NewerFormatNote{2, 8}));
  EXPECT_EQ(file(status(Status::PassportNewerFormat{8, 3})),
            message("not fetched from the CDN: passport-8: newer format (schema 3)"))
      << "an equal revision replaces the note";
  EXPECT_EQ(entry().newer_format, (NewerFormatNote{3, 8}));
  // Revision 6 is below the noted 8, so the outcome neither changes the note nor is reported,
  // although its schema 4 is the highest so far.
  EXPECT_EQ(file(status(Status::PassportNewerFormat{6, 4})), PassportStatusUpdate{});
  EXPECT_EQ(entry().newer_format, (NewerFormatNote{3, 8})) << "a lower revision leaves it";

  // Documents of revision 8 wake the coordinator, but the note about 8 stands and no text is
  // given. Revision 9 is above it, which clears the note and announces that fetching works again.
  EXPECT_EQ(file(documents(8)), (PassportStatusUpdate{true, std::nullopt}))
      << "the same revision does not end the note";
  EXPECT_EQ(file(documents(9)), message("fetched from the CDN again"));
  EXPECT_FALSE(entry().newer_format);
  ASSERT_TRUE(entry().pending_result);
  EXPECT_EQ(entry().pending_result->revision, 9u);
}

// An empty outcome says there is nothing to take over, so the documents of revision 5 still
// waiting from the earlier fetch go away. It counts as a success for the timing: the next check is
// 60 seconds off.
TEST_F(PassportStatusFiling, NothingNewDropsWaitingDocuments) {
  ASSERT_TRUE(file(documents(5)));
  ASSERT_TRUE(entry().pending_result);
  EXPECT_EQ(file(PassportFetchOutcome{}), PassportStatusUpdate{}) << "not stale before: no wake";
  EXPECT_FALSE(entry().pending_result);
  EXPECT_EQ(entry().next_check, now + 60s);
}

// ---- fetching from the data host ----------------------------------------------------------

class PassportFetch : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every path without a reply of its own answers 404, so a test makes a file missing by not
    // serving it.
    t.f.data_host().set_default_reply(test::FakeReply{}.with_status(404));
    t.create();
    server.id = "eu-1";
    server.min_passport_revision = 2;
    server.passport_key = signer.key_text();
    server.passport_url = t.f.data_host().url("/eu-1/pointer.json");
  }

  void pointer(std::uint64_t revision) {
    t.f.data_host().set_reply(
        "/eu-1/pointer.json",
        test::FakeReply{}.with_body(fmt::format(R"({{"schema":1,"revision":{}}})", revision)));
  }
  // Both the signing and the comparison in the tests build the text here, so they agree byte for
  // byte.
  std::string passport_body(std::uint64_t revision, int schema = 1) const {
    return fmt::format(
        R"({{"schema":{},"server":"eu-1","build":"1.28","revision":{},"mods":[{{"id":"11","manifest":"5"}}]}})",
        schema, revision);
  }
  // The signature covers the exact bytes served. With with_signature false the .sig path keeps the
  // default 404 while the passport itself can be fetched.
  void passport(std::uint64_t revision, int schema = 1, bool with_signature = true) {
    const std::string body = passport_body(revision, schema);
    t.f.data_host().set_reply(fmt::format("/eu-1/passport-{}.json", revision),
                              test::FakeReply{}.with_body(body));
    if (with_signature) {
      signature = signer.sign(body);
      t.f.data_host().set_reply(fmt::format("/eu-1/passport-{}.sig", revision),
                                test::FakeReply{}.with_body(signature));
    }
  }

  // accepted is the revision already taken, and kept says whether its copy is still at hand. The
  // call returns the outcome without filing it, so these tests need no status entry.
  PassportFetchOutcome fetch(std::optional<std::uint64_t> accepted = std::nullopt,
                             bool kept = false) {
    auto done = t.f.rt.start(fetch_passport_outcome(t.f.shared(), server, *server.passport_url,
                                                    *server.passport_key, accepted, kept));
    t.settle_until(done, 2s);
    return done->done() ? *done->value : PassportFetchOutcome{};
  }
  std::size_t requests() { return t.f.data_host().requests().size(); }

  static PassportFetchOutcome failed(std::string text) {
    return {Status{Status::FetchFailed{std::move(text)}}, {}, 0};
  }

  core::testing::TestSigner signer;
  std::string signature;  // of the last passport served
  SteamTasksFixture t;
  core::Server server;
};

TEST_F(PassportFetch, NoPointerOnTheCdn) {
  EXPECT_EQ(fetch(), failed("no pointer on the CDN"));
}

TEST_F(PassportFetch, ATooLargePointerFailsWithTheLastAttemptsText) {
  // 1025 bytes is one more than the limit of 1024. Both requests go to the pointer, which is tried
  // twice before the failure is returned; no passport is asked for without a revision.
  t.f.data_host().set_reply("/eu-1/pointer.json",
                            test::FakeReply{}.with_body(std::string(1025, ' ')));
  EXPECT_EQ(fetch(), failed("larger than 1024 bytes"));
  EXPECT_EQ(requests(), 2u);
}

TEST_F(PassportFetch, RevisionsAgainstTheAcceptedOneAndTheMinimum) {
  pointer(5);
  // The pointer offers 5. With 6 accepted it is older, and with 5 accepted and kept it is already
  // there, so each call ends after its one pointer request.
  EXPECT_EQ(fetch(6), PassportFetchOutcome{}) << "below the accepted revision: nothing new";
  EXPECT_EQ(fetch(5, true), PassportFetchOutcome{}) << "the accepted one is at hand";
  EXPECT_EQ(requests(), 2u) << "only the pointer was asked for";

  // Revision 1 is below the server's minimum of 2, which the pointer alone shows, hence the label
  // "pointer" and not that of a passport.
  pointer(1);
  const auto below = fetch();
  EXPECT_EQ(
      below,
      (PassportFetchOutcome{
          Status{Status::Rejected{core::DocumentError::BelowMinimum{2, 1}, "pointer"}}, {}, 0}));
  EXPECT_EQ(display_text(*below.status), "pointer: BelowMinimum { min: 2, got: 1 }");
}

TEST_F(PassportFetch, APassportWithoutItsSignatureIsNotOnTheCdn) {
  pointer(7);
  passport(7, 1, false);
  EXPECT_EQ(fetch(), failed("passport-7: not on the CDN"));
}

TEST_F(PassportFetch, ASignedPassportIsHandedOverAsFetched) {
  pointer(7);
  passport(7);
  // The offered 7 is above the accepted 5, so the passport is fetched. Its text must come through
  // unchanged, since the signature would not fit a reformatted one.
  const auto outcome = fetch(5);
  ASSERT_TRUE(outcome.documents);
  EXPECT_FALSE(outcome.status);
  EXPECT_EQ(outcome.revision, 7u);
  EXPECT_EQ(outcome.documents->passport, passport_body(7));
  EXPECT_EQ(outcome.documents->signature, signature);
}

TEST_F(PassportFetch, ARefusedSignatureIsRejectedWithThePassportsLabel) {
  pointer(7);
  passport(7);
  // The key is swapped after the files were signed, so the signature is well formed but belongs to
  // another key.
  server.passport_key = core::testing::TestSigner().key_text();
  const auto outcome = fetch();
  ASSERT_TRUE(outcome.status);
  ASSERT_TRUE(std::holds_alternative<Status::Rejected>(outcome.status->value));
  EXPECT_EQ(std::get<Status::Rejected>(outcome.status->value).label, "passport-7");
}

TEST_F(PassportFetch, NewerSchemaThenAHigherRevisionThroughTheEntry) {
  auto entry =
      new_passport_status_entry(*server.passport_url, *server.passport_key, 2, t.f.rt.clock.now());
  // Both fetches below use this one serial, because filing an outcome leaves the entry's serial as
  // it is.
  const auto seq = entry.fetch_serial;
  t.f.state(
      [&](CoordinatorState& s) { server_list_area(s).passport_statuses.emplace("eu-1", entry); });
  pointer(7);
  passport(7, 2);
  auto first = t.start(fetch_passport(t.f.shared(), server, *server.passport_url,
                                      *server.passport_key, std::nullopt, false, seq));
  t.settle_until(first);
  // The first fetch left a note for revision 7. Only a higher revision ends it, so the readable
  // passport has to be 8 for the "again" line to appear.
  pointer(8);
  passport(8);
  auto second = t.start(fetch_passport(t.f.shared(), server, *server.passport_url,
                                       *server.passport_key, std::nullopt, false, seq));
  t.settle_until(second);
  EXPECT_EQ(t.lines(),
            (std::vector<std::string>{
                "passport eu-1: not fetched from the CDN: passport-7: newer format (schema 2)",
                "passport eu-1: fetched from the CDN again"}));
  EXPECT_TRUE(t.f.coordinator().wake.pending());
  t.f.state([](const CoordinatorState& s) {
    const auto& e = server_list_area(s).passport_statuses.at("eu-1");
    EXPECT_FALSE(e.newer_format);
    ASSERT_TRUE(e.pending_result);
    EXPECT_EQ(e.pending_result->revision, 8u);
  });
}

TEST_F(PassportFetch, ALateFetchOfAReplacedEntryChangesNothing) {
  auto entry =
      new_passport_status_entry(*server.passport_url, *server.passport_key, 2, t.f.rt.clock.now());
  const auto seq = entry.fetch_serial;
  entry.fetch_running = true;
  t.f.state(
      [&](CoordinatorState& s) { server_list_area(s).passport_statuses.emplace("eu-1", entry); });
  // The serial differs from the entry's, as when the entry was replaced during the fetch. With no
  // pointer served, the outcome is a failure, and on a new entry that is silent anyway;
  // fetch_running staying true is what shows that it was not filed.
  auto done = t.start(fetch_passport(t.f.shared(), server, *server.passport_url,
                                     *server.passport_key, std::nullopt, false, seq + 1000));
  t.settle_until(done);
  EXPECT_TRUE(t.lines().empty());
  EXPECT_FALSE(t.f.coordinator().wake.pending());
  t.f.state([&](const CoordinatorState& s) {
    EXPECT_TRUE(server_list_area(s).passport_statuses.at("eu-1").fetch_running);
  });
}

}  // namespace
}  // namespace kovra::runtime
