/*
 * Drives set_battleye_relay against a faked elevation: a test writes the hosts file, the fake
 * "runs" the script by rewriting that file, and the command reads it again. The checks compare the
 * answer, the log line and the active/managed pair in the last published snapshot. Hosts and
 * configuration are set before create(), which already reads the hosts file into the state. The
 * flag for a running elevated action is shared by the whole process, so the tests also check who
 * holds it at the end.
 */
#include "runtime/actions/battleye_relay.h"

#include "core/encoding/base64.h"
#include "tests/runtime/actions/command_driver.h"
#include "tests/support/coordinator_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using core::Problem;
using platform::ElevatedRun;

// The full marked line, with the address, the three names and the marker. A hosts file that
// already holds it makes "on" answer Nothing without running the script.
constexpr std::string_view kRelayLine =
    "203.0.113.80 cdn.battleye.com www.battleye.com battleye.com # KOVRA-Launcher\n";
// The same host name at another address and without the marker, so "off" leaves it in place.
constexpr std::string_view kForeignLine = "198.51.100.9 cdn.battleye.com\n";
constexpr std::string_view kLocal = "127.0.0.1 localhost\n";

// Relay failures are answered under FixAsAdmin, the same action that the administrator fixes use.
Problem relay_failed(std::string detail) {
  return Problem{Problem::ActionFailed{core::Action::FixAsAdmin, std::move(detail)}};
}

class EndedRelayProcess final : public platform::ElevatedProcess {
 public:
  // Returns at once, so the job that waits for a timed-out script ends as soon as the pool runs
  // it.
  void wait() override {}
};

// The script as the elevated PowerShell would run it: its UTF-16LE text back as ASCII.
std::string script_of(const std::string& arguments) {
  // The encoded script is the last argument, so it starts after the last space.
  const auto encoded = arguments.substr(arguments.rfind(' ') + 1);
  const auto bytes = core::decode_base64_strict(encoded);
  std::string text;
  if (bytes) {
    // Takes the low byte of each two-byte unit, which is enough for ASCII; the bound skips an odd
    // last byte. Text that does not decode gives an empty script, and the search in the test then
    // fails.
    for (std::size_t i = 0; i + 1 < bytes->size(); i += 2) {
      text += static_cast<char>((*bytes)[i]);
    }
  }
  return text;
}

class BattleyeRelay : public ::testing::Test {
 protected:
  // Cleared before as well as after, so a flag left by an earlier test in this process cannot
  // refuse the first command.
  void SetUp() override { end_admin_action(); }
  void TearDown() override { end_admin_action(); }

  // The elevated script "runs": the hosts file becomes `after` (none: unreadable) and the run
  // ends as `run` says.
  void script_leaves(std::optional<std::string> after, ElevatedRun run = {ElevatedRun::Exited{0}}) {
    f.os.elevation->on_run = [this, after, run](const test::ElevatedCall&) {
      if (after) {
        f.write_hosts(*after);
      } else {
        // A directory at the path of the hosts file makes reading it as a file fail, which stands
        // for an unreadable one.
        std::filesystem::remove(f.os.places->hosts);
        std::filesystem::create_directories(f.os.places->hosts);
      }
      return run;
    };
  }
  ActionResult relay(bool on) { return test::run_to_end(f, set_battleye_relay(f.shared(), on)); }
  // Reads the published snapshot rather than the state, so a change that was not published is
  // noticed.
  RelayState shown() {
    const auto launcher = f.last_snapshot().body.launcher;
    return {launcher.battleye_relay_active, launcher.battleye_relay_managed};
  }

  test::CoordinatorFixture f;
};

TEST_F(BattleyeRelay, OutcomesOverHostsFiles) {
  const std::string clean(kLocal);
  const std::string marked = clean + std::string(kRelayLine);
  const std::string foreign_first = clean + std::string(kForeignLine);
  struct Case {
    std::string name;
    bool on;
    std::string before;
    std::optional<std::string> after;  // none: the script is never run
    ElevatedRun run;
    std::string line;
    ActionResult answer;
    RelayState state;
  };
  const std::vector<Case> cases = {
      {"on, clean",
       true,
       clean,
       marked,
       {ElevatedRun::Exited{0}},
       "battleye relay on: Done",
       {},
       {true, true}},
      {"on, already marked",
       true,
       marked,
       std::nullopt,
       {ElevatedRun::Exited{0}},
       "battleye relay on: Nothing",
       {},
       {true, true}},
      {"on, a foreign line first",
       true,
       foreign_first,
       foreign_first + std::string(kRelayLine),
       {ElevatedRun::Exited{0}},
       "battleye relay on: Done",
       std::unexpected(relay_failed("cdn.battleye.com is overridden earlier in hosts")),
       {false, true}},
      {"off, a foreign line stays",
       false,
       foreign_first + std::string(kRelayLine),
       foreign_first,
       {ElevatedRun::Exited{0}},
       "battleye relay off: Done",
       {},
       {false, false}},
      {"off, nothing marked",
       false,
       foreign_first,
       std::nullopt,
       {ElevatedRun::Exited{0}},
       "battleye relay off: Nothing",
       {},
       {false, false}},
      {"on, declined",
       true,
       clean,
       clean,
       {ElevatedRun::Declined{}},
       "battleye relay on: Declined",
       {},
       {false, false}},
      {"off, declined",
       false,
       marked,
       marked,
       {ElevatedRun::Declined{}},
       "battleye relay off: Declined",
       {},
       {true, true}},
      {"on, failed",
       true,
       clean,
       clean,
       {ElevatedRun::Exited{1}},
       "battleye relay on: Failed(\"powershell exit code 1\")",
       std::unexpected(relay_failed("powershell exit code 1")),
       {false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::CoordinatorFixture fresh;
    fresh.write_hosts(c.before);
    // A row without `after` has no text to write, so it must be one whose command ends before the
    // script. The values are copied into the lambda, while the fixture is captured by reference
    // and outlives the run.
    fresh.os.elevation->on_run = [&fresh, after = c.after, run = c.run](const test::ElevatedCall&) {
      fresh.write_hosts(*after);
      return run;
    };
    fresh.create();
    (void)fresh.new_log_lines();
    // The startup lines were taken out just above, so the comparison sees the command's own line.
    EXPECT_EQ(test::run_to_end(fresh, set_battleye_relay(fresh.shared(), c.on)), c.answer);
    EXPECT_EQ(fresh.new_log_lines(), std::vector<std::string>{c.line});
    // `after` doubles as the expected number of prompts: one when it is set, none otherwise.
    EXPECT_EQ(fresh.os.elevation->calls().size(), c.after ? 1u : 0u);
    const auto launcher = fresh.last_snapshot().body.launcher;
    EXPECT_EQ((RelayState{launcher.battleye_relay_active, launcher.battleye_relay_managed}),
              c.state);
    EXPECT_FALSE(admin_action_running());
  }
}

// The script exits with 0, but the hosts file cannot be read afterwards. The old pair {true, true}
// stays although "off" was asked for, and the answer follows the script's outcome.
TEST_F(BattleyeRelay, AHostsFileUnreadableAfterTheChangeLeavesTheStateAndAnswersTheOutcome) {
  f.write_hosts(std::string(kLocal) + std::string(kRelayLine));
  script_leaves(std::nullopt);
  f.create();
  ASSERT_EQ(shown(), (RelayState{true, true}));
  EXPECT_TRUE(relay(false));
  EXPECT_EQ(shown(), (RelayState{true, true}));
  EXPECT_TRUE(f.logged("battleye relay off: Done"));
}

TEST_F(BattleyeRelay, WithoutAUsableRelayAddressOnIsRefusedQuietlyAndTheFlagIsFree) {
  // No address, a host name, and a valid address followed by more text: the whole text must parse
  // as an IP address.
  for (std::optional<std::string> address :
       {std::optional<std::string>{}, std::optional<std::string>("relay.example.org"),
        std::optional<std::string>("203.0.113.80; calc")}) {
    SCOPED_TRACE(address.value_or("<none>"));
    test::CoordinatorFixture fresh;
    fresh.config.relay_address = address;
    fresh.create();
    (void)fresh.new_log_lines();
    const auto seen = fresh.snapshots().size();
    EXPECT_EQ(test::run_to_end(fresh, set_battleye_relay(fresh.shared(), true)),
              std::unexpected(relay_failed("invalid relay IP")));
    EXPECT_TRUE(fresh.new_log_lines().empty());
    // An unchanged number of snapshots shows that the refusal published nothing.
    EXPECT_EQ(fresh.snapshots().size(), seen);
    EXPECT_TRUE(fresh.os.elevation->calls().empty());
    EXPECT_FALSE(admin_action_running());
  }
}

TEST_F(BattleyeRelay, OffNeverLooksAtTheAddress) {
  // Without an address "on" would be refused, so a success here shows that "off" does not need
  // one.
  f.config.relay_address.reset();
  f.write_hosts(std::string(kLocal) + std::string(kRelayLine));
  script_leaves(std::string(kLocal));
  f.create();
  EXPECT_TRUE(relay(false));
  EXPECT_EQ(f.os.elevation->calls().size(), 1u);
  EXPECT_EQ(shown(), (RelayState{false, false}));
}

// The script gets the parsed address in its canonical text, never the configured text itself.
TEST_F(BattleyeRelay, TheScriptCarriesTheCanonicalAddressOnly) {
  // Upper case and written-out zero groups make the configured text differ from its canonical
  // form, 2001:db8::1.
  f.config.relay_address = "2001:DB8:0:0::1";
  f.write_hosts(std::string(kLocal));
  script_leaves(std::string(kLocal));
  f.create();
  EXPECT_TRUE(relay(true));
  const auto calls = f.os.elevation->calls();
  ASSERT_EQ(calls.size(), 1u);
  const std::string script = script_of(calls[0].arguments);
  EXPECT_NE(script.find("'2001:db8::1 cdn.battleye.com www.battleye.com battleye.com # "
                        "KOVRA-Launcher'"),
            std::string::npos)
      << script;
  EXPECT_EQ(script.find("DB8"), std::string::npos);
}

TEST_F(BattleyeRelay, BusyIsRefusedWithoutALineOrAPublish) {
  f.write_hosts(std::string(kLocal));
  f.create();
  (void)f.new_log_lines();
  const auto seen = f.snapshots().size();
  // Takes the flag as another elevated action would.
  auto held = begin_admin_action();
  ASSERT_TRUE(held);
  EXPECT_EQ(relay(true), std::unexpected(relay_failed(std::string(kAdminActionBusy))));
  EXPECT_TRUE(f.new_log_lines().empty());
  EXPECT_EQ(f.snapshots().size(), seen);
  EXPECT_TRUE(f.os.elevation->calls().empty());
  // The refused command must not release a flag that it did not take.
  EXPECT_TRUE(admin_action_running());
}

TEST_F(BattleyeRelay, AnUnfinishedScriptKeepsTheFlagUntilItEndsAndStillRefreshes) {
  f.write_hosts(std::string(kLocal));
  // The script has written its line but timed out, so the answer is a failure while the refreshed
  // state already shows {true, true}.
  script_leaves(std::string(kLocal) + std::string(kRelayLine),
                {ElevatedRun::TimedOut{std::make_shared<EndedRelayProcess>()}});
  f.create();
  EXPECT_EQ(relay(true), std::unexpected(relay_failed("powershell timed out")));
  EXPECT_TRUE(f.logged("battleye relay on: Unfinished(\"powershell timed out\")"));
  EXPECT_EQ(shown(), (RelayState{true, true}));
  EXPECT_TRUE(admin_action_running());
  ASSERT_EQ(f.rt.pool.pending(), 1u);
  // The one job left waits for the process; once that wait returns, the flag is released.
  f.rt.pool.run_all();
  EXPECT_FALSE(admin_action_running());
}

}  // namespace
}  // namespace kovra::runtime
