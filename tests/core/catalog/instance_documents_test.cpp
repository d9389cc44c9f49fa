/*
 * Checks how the readers of signed world and status documents, unsigned admission documents and
 * played-time answers turn raw bytes into readings or refusals. Small builders produce the JSON.
 * The world and status texts are signed with a test key, while admission and played bodies go in
 * as they are. Flattening helpers then turn each result into one short string, so a table row can
 * state input and expected outcome side by side. The last tests take parsed values directly and
 * check which played entry is shown and which restart time is recent enough to use.
 */
#include "core/catalog/instance_documents.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/json/log_form.h"
#include "core/snapshot/community_json.h"
#include "core/snapshot/errors_json.h"
#include "core/snapshot/problem_json.h"
#include "tests/core/crypto/test_signer.h"

namespace kovra::core {
namespace {

using testing::make_envelope;
using testing::TestSigner;

// The instance and the data are pasted in as raw JSON, so a caller passes "\"eu-1\"" with its own
// quotes, or null without any. The doubled braces are how fmt writes a literal brace.
std::string header(std::string_view schema, int version, std::string_view instance_json,
                   std::string_view data) {
  return fmt::format(
      R"({{"schema":"{}","version":{},"instance":{},"observedAt":"2024-05-01T10:00:00Z","publishedAt":"2024-05-01T10:01:00Z","data":{}}})",
      schema, version, instance_json, data);
}

// The two times written by header(), as Unix seconds: 10:00:00Z and, 60 seconds later, 10:01:00Z.
// Change them together with the text there.
constexpr std::uint64_t kObserved = 1714557600;
constexpr std::uint64_t kPublished = 1714557660;

// Gives one string for each of the three outcomes: the name of the refusal, a document that was
// read but has no usable weather, or the weather itself.
std::string outcome(const std::expected<WorldReading, FeedProblem>& r) {
  if (!r)
    return log_form(r.error());
  // Missing weather is a success and not an error. The publication time is printed to show that
  // the rest of the document was still read.
  if (!r->weather)
    return fmt::format("published {} without weather", r->published_at);
  return fmt::format("{} {} {} at {}", r->weather->temperature, r->weather->wind,
                     log_form(r->weather->sky), r->weather->observed_at);
}

// An id that would step out of the instances folder gets no path at all, rather than a cleaned-up
// one.
TEST(InstanceDocumentPaths, NameTheThreeFiles) {
  EXPECT_EQ(world_document_path("eu-1"), "instances/eu-1/world.json");
  EXPECT_EQ(status_document_path("eu-1"), "instances/eu-1/status.json");
  EXPECT_EQ(admission_document_path("eu-1"), "instances/eu-1/admission.json");
  EXPECT_EQ(admission_document_path("../x"), std::nullopt);
}

TEST(ReadWorldDocument, ReadsTheWeather) {
  TestSigner signer;
  // The instance named inside the document and the one that was asked for are separate arguments,
  // so the calls after the table can make them disagree.
  const auto world = [&](std::string_view data, std::string_view instance_json = "\"eu-1\"",
                         std::string_view fetched = "eu-1") {
    return outcome(
        read_world_document(make_envelope(signer, header("world", 1, instance_json, data)),
                            signer.key_text(), fetched));
  };
  // The numbers and the sky arrive as text and are pasted in unchanged. That keeps "100.4" exactly
  // as written, and it means the sky word must bring its own JSON quotes.
  const auto weather = [](std::string temperature, std::string wind, std::string sky) {
    return fmt::format(
        R"({{"sky":{},"temperature":{{"now":{}}},"weather":{{"windSpeed":{{"now":{}}}}}}})", sky,
        temperature, wind);
  };
  const std::string at = fmt::format(" at {}", kObserved);
  struct Case {
    std::string data;
    std::string result;
  };
  // Halves round away from zero: -0.5 gives -1 and 2.5 gives 3. Temperature is held to its range
  // of -100 to 100 after rounding, so -100.49 passes as -100 while -100.5 becomes -101 and is
  // refused. Wind is held to 0 to 200 before rounding: 200.1 is refused although it would round to
  // 200. A missing part or an unknown sky word only drops the weather, but a value of the wrong
  // type refuses the document, even when another part is missing as well.
  const Case cases[] = {
      {weather("12.4", "3.5", "\"rain\""), "12 4 Rain" + at},
      {weather("100.4", "0", "\"rain\""), "100 0 Rain" + at},
      {weather("100.6", "0", "\"rain\""), "BadData"},
      {weather("-100", "200", "\"snow\""), "-100 200 Snow" + at},
      {weather("-100.49", "1", "\"snow\""), "-100 1 Snow" + at},
      {weather("-100.5", "1", "\"snow\""), "BadData"},
      {weather("-0.5", "0.5", "\"fog\""), "-1 1 Fog" + at},
      {weather("0.49", "2.5", "\"clear\""), "0 3 Clear" + at},
      {weather("5", "-0.1", "\"cloudy\""), "BadData"},
      {weather("5", "200.1", "\"cloudy\""), "BadData"},
      {weather("5", "1", "\"overcast\""), "5 1 Overcast" + at},
      {weather("5", "1", "\"Rain\""), fmt::format("published {} without weather", kPublished)},
      {weather("5", "1", "\"hail\""), fmt::format("published {} without weather", kPublished)},
      {weather("1000", "1", "\"hail\""), "BadData"},  // the ranges come before the sky word
      {R"({"sky":"rain","temperature":{"now":5},"weather":{}})",
       fmt::format("published {} without weather", kPublished)},
      {R"({"sky":"rain","temperature":{"now":1000}})",
       fmt::format("published {} without weather", kPublished)},
      {R"({"temperature":{"now":5},"weather":{"windSpeed":{"now":1}}})",
       fmt::format("published {} without weather", kPublished)},
      {"{}", fmt::format("published {} without weather", kPublished)},
      {"null", "BadData"},
      {R"({"sky":1})", "BadData"},
      {R"({"temperature":{"now":"5"}})", "BadData"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(world(c.data), c.result) << c.data;
  }
  const std::string good = weather("1", "1", "\"rain\"");
  // A document for another instance, for none, or for an id that differs only in case is refused
  // as WrongSchema. Unlike admission documents, these have no separate answer for the wrong
  // server.
  EXPECT_EQ(world(good, "\"eu-1\"", "eu-2"), "WrongSchema");
  EXPECT_EQ(world(good, "null", "eu-1"), "WrongSchema");
  EXPECT_EQ(world(good, "\"EU-1\"", "eu-1"), "WrongSchema");
  EXPECT_EQ(outcome(read_world_document(make_envelope(signer, header("world", 2, "\"eu-1\"", good)),
                                        signer.key_text(), "eu-1")),
            "NewerVersion");
  EXPECT_EQ(
      outcome(read_world_document(make_envelope(signer, header("status", 1, "\"eu-1\"", good)),
                                  signer.key_text(), "eu-1")),
      "WrongSchema");
  EXPECT_EQ(outcome(read_world_document("{}", "", "eu-1")), "NoKey");
}

// The restart time is optional in effect: a number, an unreadable text, null or a missing member
// all read as None, and the document still counts with both its times. Only data that is not an
// object is refused.
TEST(ReadStatusDocument, TakesOnlyAReadableRestartTime) {
  TestSigner signer;
  const auto status = [&](int version, std::string_view data, std::string_view fetched = "eu-1") {
    const auto r =
        read_status_document(make_envelope(signer, header("status", version, "\"eu-1\"", data)),
                             signer.key_text(), fetched);
    if (!r)
      return log_form(r.error());
    return fmt::format("{} {} {}", log_form(r->next_restart_at), r->observed_at, r->published_at);
  };
  const std::string times = fmt::format(" {} {}", kObserved, kPublished);
  EXPECT_EQ(status(2, R"({"nextRestartAt":"2024-05-01T12:00:00Z"})"), "Some(1714564800)" + times);
  EXPECT_EQ(status(2, R"({"nextRestartAt":1714564800})"), "None" + times);
  EXPECT_EQ(status(2, R"({"nextRestartAt":"soon"})"), "None" + times);
  EXPECT_EQ(status(2, R"({"nextRestartAt":null})"), "None" + times);
  EXPECT_EQ(status(2, "{}"), "None" + times);
  EXPECT_EQ(status(2, "7"), "BadData");
  // The status format is at version 2. An older version is bad data, while a higher one is
  // reported as newer, so the two cases can be told apart.
  EXPECT_EQ(status(1, "{}"), "BadData");
  EXPECT_EQ(status(3, "{}"), "NewerVersion");
  EXPECT_EQ(status(2, "{}", "us-1"), "WrongSchema");
}

// Takes the bytes without a signature or key, unlike the two readers above. The result starts with
// "open" or "closed", followed by the details that exist only in that state.
std::string admission(std::string_view bytes, std::string_view instance = "eu-1") {
  const auto r = read_admission_document(bytes, instance);
  if (!r)
    return log_form(r.error());
  return std::visit(
      [&](const auto& state) -> std::string {
        using S = std::decay_t<decltype(state)>;
        // The two states have different members, so the choice must be made at compile time. With
        // a plain if, the branch for the other state would not compile.
        if constexpr (std::is_same_v<S, AdmissionReading::Accepting>) {
          return fmt::format("open {} at {}", log_form(state.queue), r->observed_at);
        } else {
          return fmt::format("closed {} {} at {}", log_form(state.reason), log_form(state.open_at),
                             r->observed_at);
        }
      },
      r->state);
}

// The members are pasted directly after observedAt, so the text must begin with a comma. The
// accepting member is left out of the template, which lets a case omit it or give it a wrong type.
std::string admission_json(std::string_view members) {
  return fmt::format(
      R"({{"schema":"admission","version":1,"instance":"eu-1","observedAt":"2024-05-01T10:00:00Z"{}}})",
      members);
}

TEST(ReadAdmissionDocument, ChecksInOrder) {
  const std::string at = fmt::format(" at {}", kObserved);
  struct Case {
    std::string bytes;
    std::string result;
  };
  // The checks run from the outside in: JSON, then schema, then version, then the contents. So
  // version 2 with nothing else in it is NewerVersion and not BadData. Once accepting is known,
  // the details can no longer refuse the document: a queue outside 0 to 10000, or one that is not
  // a whole number, becomes None, and a missing or unknown reason becomes Other. The opening time
  // is kept only for the reason "restart"; with "starting" the same valid time is dropped. Reasons
  // are matched with case, so "Down" is Other.
  const Case cases[] = {
      {"{", "NotJson"},
      {R"({"version":1})", "WrongSchema"},
      {R"({"schema":"Admission","version":1})", "WrongSchema"},
      {R"({"schema":1})", "WrongSchema"},
      {R"([1])", "WrongSchema"},
      {R"({"schema":"admission","version":2})",
       "NewerVersion"},  // even though the rest would not read
      {R"({"schema":"admission"})", "BadData"},
      {R"({"schema":"admission","version":0})", "BadData"},
      {R"({"schema":"admission","version":"1"})", "BadData"},
      {R"({"schema":"admission","version":1.0})", "BadData"},
      {R"({"schema":"admission","version":1})", "BadData"},
      {admission_json(R"(,"accepting":"yes")"), "BadData"},
      {R"({"schema":"admission","version":1,"instance":"eu-2","accepting":true,"observedAt":"2024-05-01T10:00:00Z"})",
       "WrongServer"},
      {R"({"schema":"admission","version":1,"instance":"eu-1","accepting":true,"observedAt":"2024-05-01"})",
       "BadData"},
      {admission_json(R"(,"accepting":true)"), "open None" + at},
      {admission_json(R"(,"accepting":true,"queue":0)"), "open Some(0)" + at},
      {admission_json(R"(,"accepting":true,"queue":10000)"), "open Some(10000)" + at},
      {admission_json(R"(,"accepting":true,"queue":10001)"), "open None" + at},
      {admission_json(R"(,"accepting":true,"queue":-1)"), "open None" + at},
      {admission_json(R"(,"accepting":true,"queue":2.5)"), "open None" + at},
      {admission_json(R"(,"accepting":true,"queue":"3")"), "open None" + at},
      {admission_json(
           R"(,"accepting":true,"reason":"restart","estimatedOpenAt":"2024-05-01T10:05:00Z")"),
       "open None" + at},
      {admission_json(R"(,"accepting":false)"), "closed Other None" + at},
      {admission_json(
           R"(,"accepting":false,"reason":"restart","estimatedOpenAt":"2024-05-01T10:05:00Z")"),
       "closed Restart Some(1714557900)" + at},
      {admission_json(R"(,"accepting":false,"reason":"restart","estimatedOpenAt":"later")"),
       "closed Restart None" + at},
      {admission_json(R"(,"accepting":false,"reason":"restart")"), "closed Restart None" + at},
      {admission_json(
           R"(,"accepting":false,"reason":"starting","estimatedOpenAt":"2024-05-01T10:05:00Z")"),
       "closed Starting None" + at},
      {admission_json(R"(,"accepting":false,"reason":"closed_by_admin")"),
       "closed ByAdmin None" + at},
      {admission_json(R"(,"accepting":false,"reason":"down")"), "closed Down None" + at},
      {admission_json(R"(,"accepting":false,"reason":"Down")"), "closed Other None" + at},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(admission(c.bytes), c.result) << c.bytes;
  }
}

TEST(AdmissionProblem, HasItsLogTexts) {
  EXPECT_EQ(log_form(AdmissionProblem::NotJson), "NotJson");
  EXPECT_EQ(log_form(AdmissionProblem::WrongSchema), "WrongSchema");
  EXPECT_EQ(log_form(AdmissionProblem::NewerVersion), "NewerVersion");
  EXPECT_EQ(log_form(AdmissionProblem::WrongServer), "WrongServer");
  EXPECT_EQ(log_form(AdmissionProblem::BadData), "BadData");
}

// An empty list prints as "entries:" and nothing more, which keeps a valid answer without entries
// distinct from "failed".
std::string played(std::uint16_t status, std::string_view body) {
  const auto answer = read_played_answer(status, body);
  if (std::holds_alternative<PlayedAnswer::SignedOut>(answer.value))
    return "signed out";
  if (std::holds_alternative<PlayedAnswer::Failed>(answer.value))
    return "failed";
  std::string out = "entries:";
  for (const auto& e : std::get<std::vector<PlayedEntry>>(answer.value)) {
    out += fmt::format(" {}={}/{}", e.server, e.seconds, log_form(e.last_seen));
  }
  return out;
}

// Status 401 means signed out whatever the body says, and a 403 fails even with a body that would
// read at 200. A null game is a valid empty answer, but a missing one is a failure.
TEST(ReadPlayedAnswer, KeepsTheEntriesThatRead) {
  EXPECT_EQ(played(500, ""), "failed");
  EXPECT_EQ(played(401, "whatever"), "signed out");
  EXPECT_EQ(played(403, R"({"format":1,"game":null})"), "failed");
  EXPECT_EQ(played(200, R"({"format":2,"game":null})"), "failed");
  EXPECT_EQ(played(200, R"({"format":1,"game":null})"), "entries:");
  EXPECT_EQ(played(200, R"({"format":1})"), "failed");
  EXPECT_EQ(played(200, R"({"format":1,"game":5})"), "failed");
  EXPECT_EQ(played(200, R"({"format":1,"game":{"servers":{}}})"), "failed");
  EXPECT_EQ(played(200, "not json"), "failed");
  // An entry that does not read is skipped whole and does not reserve its server. The us-1 entry
  // with -5 seconds is dropped, so the later one with 20 counts, and ru-1 with "yesterday" gives
  // way to the one with 61. Among readable entries the first wins, so the second eu-1 with 7
  // seconds is ignored.
  EXPECT_EQ(played(200, R"({"format":1,"game":{"servers":[
      {"server":"eu-1","playedSeconds":3600,"lastSeen":"2024-05-01T10:00:00Z"},
      {"server":"bad id","playedSeconds":1},
      {"server":"us-1","playedSeconds":-5},
      {"server":"ru-1","playedSeconds":60,"lastSeen":"yesterday"},
      {"server":"eu-1","playedSeconds":7},
      7,
      {"server":"us-1","playedSeconds":20,"lastSeen":null},
      {"server":"ru-1","playedSeconds":61}
    ]},"extra":true})"),
            "entries: eu-1=3600/Some(1714557600) us-1=20/None ru-1=61/None");
}

// An entry is worth showing when it has played seconds or a last-seen time; us-1 passes with 0
// seconds because it has a time. The search stops at the first match, so the 99 seconds of the
// second eu-1 entry are not reached.
TEST(FindPlayedEntry, NeedsSomethingToShow) {
  const std::vector<PlayedEntry> entries = {{"eu-1", 0, std::nullopt},
                                            {"us-1", 0, 1714557600},
                                            {"ru-1", 5, std::nullopt},
                                            {"eu-1", 99, std::nullopt}};
  EXPECT_EQ(find_played_entry(entries, "eu-1"), std::nullopt);  // the first entry decides
  EXPECT_EQ(find_played_entry(entries, "us-1"), (Played{0, 1714557600}));
  EXPECT_EQ(find_played_entry(entries, "ru-1"), (Played{5, std::nullopt}));
  EXPECT_EQ(find_played_entry(entries, "de-1"), std::nullopt);
  EXPECT_EQ(played_api_path("https://site.example/"), "https://site.example/api/game");
}

// The observation may lie up to 900 seconds from now on either side, limits included. The restart
// must be strictly later than both now and the observation: now + 10 is refused when the
// observation is at now + 20.
TEST(FreshWithinWindow, TakesOnlyARecentFutureRestart) {
  constexpr std::uint64_t now = 1'700'000'000;
  struct Case {
    const char* what;
    std::optional<std::uint64_t> restart;
    std::uint64_t observed;
    std::optional<std::uint64_t> result;
  };
  const Case cases[] = {
      {"observed 900 s ago", now + 60, now - 900, now + 60},
      {"observed 901 s ago", now + 60, now - 901, std::nullopt},
      {"observed 900 s ahead", now + 1000, now + 900, now + 1000},
      {"observed 901 s ahead", now + 1000, now + 901, std::nullopt},
      {"restart at now", now, now - 10, std::nullopt},
      {"restart in the past", now - 1, now - 10, std::nullopt},
      {"restart before the observation", now + 10, now + 20, std::nullopt},
      {"restart at the observation", now + 20, now + 20, std::nullopt},
      {"no restart", std::nullopt, now, std::nullopt},
  };
  for (const auto& c : cases) {
    // The middle field stays at now in each row, so only the restart and the observation time
    // decide the results.
    const StatusReading reading{c.restart, now, c.observed};
    EXPECT_EQ(fresh_within_window(reading, now), c.result) << c.what;
  }
}

// Times are unsigned, so a window computed carelessly would wrap around. At now = 0, now - 900
// becomes a huge number and would refuse an observation at 0. At max - 200, now + 900 wraps to 699
// and would refuse one at max - 100. Both must be accepted.
TEST(FreshWithinWindow, SurvivesTheEndsOfTheClock) {
  EXPECT_EQ(fresh_within_window({std::uint64_t{5}, 0, 0}, 0), 5u);
  const std::uint64_t max = UINT64_MAX;
  EXPECT_EQ(fresh_within_window({max, 0, max - 100}, max - 200), max);
  EXPECT_EQ(fresh_within_window({max, 0, 0}, max), std::nullopt);
}

}  // namespace
}  // namespace kovra::core
