/*
 * Fixes the JSON and log names of the community enums and the JSON written for records with
 * missing, empty or extreme values. The enums go through check_json_table, which also demands one
 * row per case in declared order; the records are compared as compact JSON only.
 */
#include "core/snapshot/community.h"

#include <gtest/gtest.h>

#include "core/json/json.h"
#include "core/snapshot/community_json.h"
#include "tests/core/snapshot/form_table.h"

namespace kovra::core::testing {
namespace {

TEST(CommunityRecords, SignInStateTable) {
  check_json_table<SignInState>({
      {SignInState::SignedOut, R"("SIGNED_OUT")", "", "SignedOut"},
      {SignInState::SignedIn, R"("SIGNED_IN")", "", "SignedIn"},
  });
}

// The same names appear as the problem member of SignIn, where the absence of a problem is null
// and not a further case of this enum.
TEST(CommunityRecords, SignInProblemTable) {
  check_json_table<SignInProblem>({
      {SignInProblem::Denied, R"("DENIED")", "", "Denied"},
      {SignInProblem::Failed, R"("FAILED")", "", "Failed"},
  });
}

// Multi-word cases show the rule for names: ByHand becomes BY_HAND in JSON but keeps its declared
// spelling in the log.
TEST(CommunityRecords, SignInPhaseTable) {
  check_json_table<SignInPhase>({
      {SignInPhase::Opening, R"("OPENING")", "", "Opening"},
      {SignInPhase::Browser, R"("BROWSER")", "", "Browser"},
      {SignInPhase::ByHand, R"("BY_HAND")", "", "ByHand"},
      {SignInPhase::Expired, R"("EXPIRED")", "", "Expired"},
      {SignInPhase::Ended, R"("ENDED")", "", "Ended"},
  });
}

TEST(CommunityRecords, SkyTable) {
  check_json_table<Sky>({
      {Sky::Clear, R"("CLEAR")", "", "Clear"},
      {Sky::Cloudy, R"("CLOUDY")", "", "Cloudy"},
      {Sky::Overcast, R"("OVERCAST")", "", "Overcast"},
      {Sky::Fog, R"("FOG")", "", "Fog"},
      {Sky::Rain, R"("RAIN")", "", "Rain"},
      {Sky::Snow, R"("SNOW")", "", "Snow"},
  });
}

// Adding, removing or moving a problem must be matched here, since row count and row order are
// both checked against the enum.
TEST(CommunityRecords, FeedProblemTable) {
  check_json_table<FeedProblem>({
      {FeedProblem::NoKey, R"("NO_KEY")", "", "NoKey"},
      {FeedProblem::NotEnvelope, R"("NOT_ENVELOPE")", "", "NotEnvelope"},
      {FeedProblem::BadSignature, R"("BAD_SIGNATURE")", "", "BadSignature"},
      {FeedProblem::WrongSchema, R"("WRONG_SCHEMA")", "", "WrongSchema"},
      {FeedProblem::NewerVersion, R"("NEWER_VERSION")", "", "NewerVersion"},
      {FeedProblem::BadData, R"("BAD_DATA")", "", "BadData"},
      {FeedProblem::Unreachable, R"("UNREACHABLE")", "", "Unreachable"},
  });
}

// Absent optionals stay in the object as null, while empty lists, as in Staff, are written as [].
// Thus a reader finds the same keys in every record.
TEST(CommunityRecords, AbsentValuesAreWrittenAsNull) {
  EXPECT_EQ(json::to_compact(SteamAccount{"76561197960265729", std::nullopt, std::nullopt, false}),
            R"({"id":"76561197960265729","name":null,"avatar":null,"verified":false})");
  EXPECT_EQ(json::to_compact(SignIn{}),
            R"({"available":false,"state":"SIGNED_OUT","problem":null,"attempt":0,"phase":null})");
  EXPECT_EQ(
      json::to_compact(
          SignIn{true, SignInState::SignedOut, SignInProblem::Denied, 2, SignInPhase::Ended}),
      R"({"available":true,"state":"SIGNED_OUT","problem":"DENIED","attempt":2,"phase":"ENDED"})");
  // The largest 64-bit count, 2^64 - 1, must come out digit for digit; passing it through a double
  // would round it.
  EXPECT_EQ(json::to_compact(Played{18446744073709551615u, std::nullopt}),
            R"({"seconds":18446744073709551615,"last_seen":null})");
  EXPECT_EQ(json::to_compact(Staff{true, {}, {}}),
            R"({"superadmin":true,"categories":[],"actions":[]})");
  // A problem does not rule out loaded data: loaded, outdated and problem are written
  // independently.
  EXPECT_EQ(json::to_compact(FeedState{true, true, FeedProblem::Unreachable}),
            R"({"loaded":true,"outdated":true,"problem":"UNREACHABLE"})");
}

// The temperature is signed and must stay a number, so -7 is written without quotes.
TEST(CommunityRecords, NegativeTemperatureKeepsItsSign) {
  EXPECT_EQ(json::to_compact(Weather{-7, Sky::Snow, 12, 1767225600}),
            R"({"temperature":-7,"sky":"SNOW","wind":12,"observed_at":1767225600})");
}

}  // namespace
}  // namespace kovra::core::testing
