/*
 * Runs single admission rounds against a fake data host and checks what each leaves behind: the
 * held reading, the log line, the wake of the coordinator and the period until the next look. A
 * test calls create() first, which lists two servers and selects eu-1, then sets a reply and calls
 * round(). Rounds within one test share the coordinator's state, so a later document is judged
 * against the reading held from an earlier one.
 */
#include "runtime/community/admission_worker.h"

#include "core/records/settings.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/publishing/snapshot_publishing.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/instance_docs_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/run/loops.h"
#include "tests/runtime/community/community_fixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using test::listed_server;

constexpr std::uint64_t kAdmissionNow =
    test::CoordinatorFixture::kStartUnix;  // 2026-01-01T00:00:00Z
using AdmissionState = decltype(core::AdmissionReading::state);
constexpr std::string_view kPath = "/instances/eu-1/admission.json";

// An admission document of `instance`, observed `observed_secs` after the start time.
std::string admission(std::string_view members, int observed_secs = 0,
                      std::string_view instance = "eu-1") {
  // Doubled braces print as single ones. `members` goes in raw right after observedAt, so it must
  // be empty or begin with a comma, and observed_secs must stay within 0 to 59 to form a valid
  // time.
  return fmt::format(
      R"({{"schema":"admission","version":1,"instance":"{}","observedAt":"2026-01-01T00:00:{:02}Z"{}}})",
      instance, observed_secs, members);
}

constexpr std::string_view kOpen = R"(,"accepting":true,"queue":12)";
constexpr std::string_view kRestart =
    R"(,"accepting":false,"reason":"restart","estimatedOpenAt":"2026-01-01T00:10:00Z")";

struct AdmissionTest : ::testing::Test {
  test::CommunityFixture f;
  std::vector<std::string> lines() { return f.lines_since_mark(); }

  void create() {
    f.data_host();
    f.create();
    f.state([&](CoordinatorState& s) {
      server_list_area(s).servers = {listed_server("eu-1"), listed_server("eu-2")};
      settings_area(s).server_id = "eu-1";
    });
    // Creation may leave the wake flag set; it is consumed here so that the first round() reports
    // its own wake and nothing earlier.
    f.coordinator().wake.try_consume();
    f.mark_log();
  }
  void reply(test::FakeReply r) { f.data_host().set_reply(std::string(kPath), std::move(r)); }
  void reply(const std::string& body) { reply(test::FakeReply{}.with_body(body)); }

  // One round; whether it woke the readiness loop.
  bool round() {
    auto task = f.start_void(admission_once(f.shared()));
    f.finish(task);
    EXPECT_TRUE(task->done());
    // Reading the flag also clears it, so two rounds in one test don't see each other's wake.
    return f.coordinator().wake.try_consume();
  }
  std::optional<core::AdmissionReading> held() {
    return f.state(
        [](const CoordinatorState& s) { return instance_docs_area(s).admission_record; });
  }
  Duration period() {
    return f.state([&](const CoordinatorState& s) { return admission_period(f.coordinator(), s); });
  }
};

TEST_F(AdmissionTest, OpenServerWithAQueue) {
  create();
  reply(admission(kOpen));
  EXPECT_TRUE(round());
  ASSERT_TRUE(held());
  EXPECT_EQ(held()->state, (AdmissionState{core::AdmissionReading::Accepting{.queue = 12}}));
  EXPECT_EQ(lines(), std::vector<std::string>{"admission: eu-1 open"});
  EXPECT_EQ(period(), 30s);
  // The snapshot is published by hand here; it must then carry the queue length of the held
  // reading.
  publish_snapshot(f.coordinator());
  EXPECT_EQ(f.last_snapshot().body.queue, 12u);
}

TEST_F(AdmissionTest, ClosedForARestartLooksEveryTenSeconds) {
  create();
  reply(admission(kRestart));
  EXPECT_TRUE(round());
  ASSERT_TRUE(held());
  // The estimated opening at 00:10:00 is ten minutes after the start time, hence 600 seconds.
  EXPECT_EQ(held()->state, (AdmissionState{core::AdmissionReading::NotAccepting{
                               .reason = core::Closed::Restart, .open_at = kAdmissionNow + 600}}));
  EXPECT_EQ(lines(), std::vector<std::string>{"admission: eu-1 closed (Restart)"});
  EXPECT_EQ(period(), 10s);
  // The same admission again: no line, no wake.
  EXPECT_FALSE(round());
  // The lines are counted since create(), so the one line is that of the first round.
  EXPECT_EQ(lines().size(), 1u);
}

TEST_F(AdmissionTest, ClosedByAdminNamesNoOpenTime) {
  create();
  // The document does give an opening time, yet the reading must hold none: the reason decides
  // whether the time is taken.
  reply(admission(
      R"(,"accepting":false,"reason":"closed_by_admin","estimatedOpenAt":"2026-01-01T00:10:00Z")"));
  round();
  EXPECT_EQ(held()->state, (AdmissionState{core::AdmissionReading::NotAccepting{
                               .reason = core::Closed::ByAdmin, .open_at = std::nullopt}}));
  EXPECT_TRUE(f.logged("admission: eu-1 closed (ByAdmin)"));
}

TEST_F(AdmissionTest, RefusedDocumentKeepsTheHeldAdmission) {
  create();
  reply(admission(kRestart));
  round();
  // Served at eu-1's path but naming eu-2. It is 5 seconds newer than the held reading, so its age
  // can't be what gets it refused.
  reply(admission(kOpen, 5, "eu-2"));
  // A refusal wakes the loop although the held reading stays as it was.
  EXPECT_TRUE(round());
  EXPECT_EQ(held()->observed_at, kAdmissionNow);
  EXPECT_TRUE(f.logged("admission: eu-1 rejected: WrongServer"));
  EXPECT_EQ(period(), 10s);
}

TEST_F(AdmissionTest, OlderDocumentIsIgnoredWithoutANewLine) {
  create();
  // Held at second 30: a document of second 20 is passed over without a wake, one of second 30 is
  // taken. Only a strictly older one loses.
  reply(admission(kRestart, 30));
  round();
  reply(admission(kOpen, 20));
  EXPECT_FALSE(round());
  EXPECT_EQ(held()->observed_at, kAdmissionNow + 30);
  reply(admission(kOpen, 30));  // as new as the held one: taken
  EXPECT_TRUE(round());
  EXPECT_EQ(lines(),
            (std::vector<std::string>{"admission: eu-1 closed (Restart)", "admission: eu-1 open"}));
}

TEST_F(AdmissionTest, MissingDocumentUnsetsTheAdmission) {
  create();
  reply(admission(kRestart));
  round();
  reply(test::FakeReply{}.with_status(404));
  // Unlike a refused document, a 404 drops the held reading, and with it the 10 second period of a
  // closed server.
  EXPECT_TRUE(round());
  EXPECT_FALSE(held());
  EXPECT_TRUE(f.logged("admission: eu-1 not on the showcase"));
  EXPECT_EQ(period(), 30s);
}

TEST_F(AdmissionTest, AnotherServerStartsFromNothing) {
  create();
  reply(admission(kRestart));
  round();
  // The reply for eu-1 stays in place, so the open line can come only from a request to eu-2's own
  // path.
  f.data_host().set_reply("/instances/eu-2/admission.json",
                          test::FakeReply{}.with_body(admission(kOpen, 0, "eu-2")));
  f.state([](CoordinatorState& s) { settings_area(s).server_id = "eu-2"; });
  EXPECT_TRUE(round());
  EXPECT_TRUE(f.logged("admission: eu-2 open"));
  EXPECT_EQ(f.state([](const CoordinatorState& s) {
    return instance_docs_area(s).admission_target->instance_id;
  }),
            "eu-2");
}

TEST_F(AdmissionTest, RestsWhileThePlayerPlaysInTheBackground) {
  create();
  reply(admission(kOpen));
  // The round rests when the game runs and the window lacks focus. Below, focus alone comes back
  // while the game still runs, and that is enough to resume.
  f.state([](CoordinatorState& s) {
    game_area(s).game_running = true;
    game_area(s).window_focused = false;
  });
  EXPECT_FALSE(round());
  EXPECT_TRUE(f.data_host().requests().empty());
  // No target was set either: the resting round ends before it settles on a server.
  EXPECT_FALSE(f.state([](const CoordinatorState& s) {
    return instance_docs_area(s).admission_target.has_value();
  }));
  f.state([](CoordinatorState& s) { game_area(s).window_focused = true; });
  EXPECT_TRUE(round());
}

}  // namespace
}  // namespace kovra::runtime
