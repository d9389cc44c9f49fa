/*
 * Checks the setting commands against the state, settings.json, the snapshot, the log and the
 * wakes. The tests for success and for a failed write walk one table of setters with a fresh
 * fixture for each row, so a new setter is covered by adding a row. Each command saves the whole
 * settings record, and state, snapshot and wakes may change only after that write succeeded.
 * Further tests cover repeated values, overlapping commands, the resets tied to the relay setting,
 * and the rules for profile names.
 */
#include "runtime/actions/settings_commands.h"

#include "core/records/settings.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/network_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/runtime/actions/actions_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kovra::test {
namespace {

using runtime::ActionResult;
using runtime::Coordinator;
using runtime::CoordinatorState;

// One setting command as a table row. The command is built from a coordinator passed in, so the
// same row can run in the fixture of any test.
struct Setter {
  std::string name;
  std::function<asio::awaitable<ActionResult>(std::shared_ptr<Coordinator>)> run;
  std::function<void(core::Settings&)> expect;  // the change the file and the state must show
  // Compared with the readiness wake after a success, so a wake that should not be raised fails
  // the test just as a missing one does.
  bool wakes_readiness = false;
};

// Each value should differ from what a fresh fixture holds, because the success test asks for at
// least one new snapshot and saving an unchanged record need not publish one. The spaces around
// Ivan are there to show that the trimmed name is stored.
std::vector<Setter> setters() {
  return {
      {"set_profile_name", [](auto c) { return runtime::set_profile_name(c, "  Ivan  "); },
       [](core::Settings& s) { s.profile_name = "Ivan"; }},
      {"set_language", [](auto c) { return runtime::set_language(c, core::Language::De); },
       [](core::Settings& s) { s.language = core::Language::De; }},
      {"set_auto_restart_steam", [](auto c) { return runtime::set_auto_restart_steam(c, true); },
       [](core::Settings& s) { s.steam_restart_auto = true; }, true},
      {"set_auto_download_mods", [](auto c) { return runtime::set_auto_download_mods(c, false); },
       [](core::Settings& s) { s.auto_download_mods = false; }},
      {"set_auto_update", [](auto c) { return runtime::set_auto_update(c, true); },
       [](core::Settings& s) { s.auto_update = true; }},
      {"set_ru_relay", [](auto c) { return runtime::set_ru_relay(c, true); },
       [](core::Settings& s) { s.ru_relay = true; }, true},
  };
}

TEST(SettingsCommands, EachSetterWritesTheWholeRecordThenStoresAndPublishesIt) {
  for (const auto& setter : setters()) {
    SCOPED_TRACE(setter.name);
    ActionsFixture a;
    a.create();
    const core::Settings before =
        a.s.f.state([](const CoordinatorState& s) { return settings_area(s); });
    a.mark_snapshots();

    const ActionResult result = a.run(setter.run(a.c()));

    ASSERT_TRUE(result.has_value());
    // The expected record is the earlier one with a single change, so comparing whole records also
    // catches a setter that alters another field.
    core::Settings expected = before;
    setter.expect(expected);
    EXPECT_EQ(a.s.f.state([](const CoordinatorState& s) { return settings_area(s); }), expected);
    // The file must match the text of the full record byte for byte, not just contain the changed
    // value.
    EXPECT_EQ(a.settings_file(), core::settings_file_text(expected));
    EXPECT_EQ(a.s.f.last_snapshot().body.settings, expected);
    EXPECT_GE(a.new_snapshots(), 1U);
    EXPECT_EQ(a.c()->wake.pending(), setter.wakes_readiness);
  }
}

TEST(SettingsCommands, AFailedWriteChangesNothingAndWakesNothing) {
  for (const auto& setter : setters()) {
    SCOPED_TRACE(setter.name);
    ActionsFixture a;
    a.create();
    // Fills what set_ru_relay clears on success. If it cleared before saving, the number of live
    // servers would fall from 1 to 0 and the readiness would be gone.
    a.s.f.state([](CoordinatorState& s) {
      server_list_area(s).live_servers["eu-1"] = std::nullopt;
      evaluation_area(s).readiness = ActionsFixture::on_disk({"11"});
      network_area(s).vpn_bypass_state = core::VpnBypass::Blocked;
    });
    const auto before = a.s.f.state([](const CoordinatorState& s) {
      return std::tuple(settings_area(s), server_list_area(s).server_list_generation,
                        server_list_area(s).live_servers.size());
    });
    a.refuse_settings_writes();
    a.mark_snapshots();
    a.mark_log();

    const ActionResult result = a.run(setter.run(a.c()));

    ASSERT_FALSE(result.has_value());
    // Another kind of problem gives a null pointer here and ends the test before it is read.
    const auto* failed = std::get_if<core::Problem::ActionFailed>(&result.error().value);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->action, core::Action::SaveSettings);
    EXPECT_FALSE(failed->detail.empty());
    // The detail depends on how the write failed, so it is taken from the result; the log must
    // repeat that same text in exactly one line.
    EXPECT_EQ(a.new_lines(), std::vector<std::string>{"SaveSettings failed: " + failed->detail});
    EXPECT_EQ(a.s.f.state([](const CoordinatorState& s) {
      return std::tuple(settings_area(s), server_list_area(s).server_list_generation,
                        server_list_area(s).live_servers.size());
    }),
              before);
    EXPECT_TRUE(a.s.f.state(
        [](const CoordinatorState& s) { return evaluation_area(s).readiness.has_value(); }));
    EXPECT_EQ(a.new_snapshots(), 0U);
    EXPECT_FALSE(a.c()->wake.pending());
    // These two wakes are checked as well because set_ru_relay raises them when it succeeds.
    EXPECT_FALSE(a.c()->wake_live_servers.pending());
    EXPECT_FALSE(a.c()->wake_steam_watch.pending());
  }
}

TEST(SettingsCommands, TheSameValueIsWrittenAgainWithoutANewSnapshot) {
  ActionsFixture a;
  a.create();
  ASSERT_TRUE(a.run(runtime::set_auto_restart_steam(a.c(), true)).has_value());
  // Removing the file and consuming the wake of the first call means that whatever is found
  // afterwards comes from the second call.
  std::filesystem::remove(a.s.f.data_dir() / "settings.json");
  a.c()->wake.try_consume();
  a.mark_snapshots();

  ASSERT_TRUE(a.run(runtime::set_auto_restart_steam(a.c(), true)).has_value());

  EXPECT_TRUE(a.s.f.exists("settings.json"));
  EXPECT_EQ(a.new_snapshots(), 0U);
  EXPECT_TRUE(a.c()->wake.pending());
}

TEST(SettingsCommands, TwoSettersAtOnceBothEndInTheStateAndTheFile) {
  ActionsFixture a;
  a.create();
  // Each command writes the whole record. If one built its record before the other had stored its
  // change and saved it afterwards, the other change would be lost, so both must be present at the
  // end.
  auto first = a.start(runtime::set_language(a.c(), core::Language::Pl));
  auto second = a.start(runtime::set_auto_update(a.c(), true));
  a.s.settle_until(first);
  a.s.settle_until(second);

  const auto settings = a.s.f.state([](const CoordinatorState& s) { return settings_area(s); });
  EXPECT_EQ(settings.language, core::Language::Pl);
  EXPECT_TRUE(settings.auto_update);
  EXPECT_EQ(a.settings_file(), core::settings_file_text(settings));
}

TEST(SettingsCommands, RuRelayForgetsWhatTheOldPathShowedAlsoForAnUnchangedValue) {
  // One of the two values must equal the one a fresh fixture holds, so the loop covers both a
  // change and a repeat, and both have to reset.
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on);
    ActionsFixture a;
    a.create();
    // All of this was learnt over the old path. Each entry is filled so that its removal can be
    // seen.
    a.s.f.state([](CoordinatorState& s) {
      server_list_area(s).live_servers["eu-1"] = core::A2sInfo{};
      evaluation_area(s).readiness = ActionsFixture::on_disk({"11"});
      network_area(s).vpn_bypass_state = core::VpnBypass::NotNeeded;
    });
    const auto generation = a.s.f.state(
        [](const CoordinatorState& s) { return server_list_area(s).server_list_generation; });
    a.mark_log();

    ASSERT_TRUE(a.run(runtime::set_ru_relay(a.c(), on)).has_value());

    a.s.f.state([&](const CoordinatorState& s) {
      EXPECT_TRUE(server_list_area(s).live_servers.empty());
      EXPECT_FALSE(evaluation_area(s).readiness.has_value());
      EXPECT_EQ(server_list_area(s).server_list_generation, generation + 1);
      EXPECT_FALSE(network_area(s).vpn_bypass_state.has_value());
      EXPECT_EQ(settings_area(s).ru_relay, on);
    });
    EXPECT_EQ(a.new_lines(), std::vector<std::string>{on ? "ru relay: on" : "ru relay: off"});
    EXPECT_TRUE(a.c()->wake.pending());
    EXPECT_TRUE(a.c()->wake_live_servers.pending());
    EXPECT_TRUE(a.c()->wake_steam_watch.pending());
    // The reset must be published too, not only made in the state.
    const auto shown = a.s.f.last_snapshot().body;
    EXPECT_FALSE(shown.readiness.has_value());
    EXPECT_FALSE(shown.launcher.vpn_bypass.has_value());
  }
}

// Exactly one of the two optional fields is set in each case, and whether there is an error
// decides which path the test takes.
struct NameCase {
  std::string name;
  std::optional<std::string> stored;            // when accepted
  std::optional<core::ProfileNameError> error;  // when refused
};

TEST(SettingsCommands, ProfileNamesAreCheckedBeforeAnythingIsLockedOrWritten) {
  // This makes 62 bytes. One more letter gives 32 letters in 64 bytes, which is accepted; two more
  // give 33 letters in 66 bytes, which is too long. A limit of 32 counted in bytes would refuse
  // the accepted name.
  std::string letters31;  // 31 letters of two bytes each
  for (int i = 0; i < 31; ++i) {
    letters31 += i % 2 == 0 ? "Ж" : "ж";
  }
  // A tab is trimmed at the end of a name but refused inside it. The bytes C2 85 are the control
  // character U+0085 in UTF-8, and that literal is split because the following letter a would be
  // read as part of the hex escape. The name with a zero byte passes its length of 5, as it would
  // otherwise end after Iv.
  const std::vector<NameCase> cases = {
      {"  Ivan \t", "Ivan", {}},
      {"", {}, core::ProfileNameError::Empty},
      {"   ", {}, core::ProfileNameError::Empty},
      {letters31 + "Ж", letters31 + "Ж", {}},
      {letters31 + "ЖЖ", {}, core::ProfileNameError::TooLong},
      {"Iv\"an", {}, core::ProfileNameError::BadCharacter},
      {"Iv\\an", {}, core::ProfileNameError::BadCharacter},
      {"Iv\tan", {}, core::ProfileNameError::BadCharacter},
      {"Iv\xC2\x85"
       "an",
       {},
       core::ProfileNameError::BadCharacter},
      {std::string("Iv\0an", 5), {}, core::ProfileNameError::BadCharacter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ActionsFixture a;
    a.create();
    a.mark_log();
    a.mark_snapshots();
    // Held, so that a name that reached the save would wait here.
    std::optional<runtime::async::AsyncMutex::Guard> held;
    // Taken only for names to be refused; an accepted name needs the lock for its save and would
    // never finish.
    if (c.error) {
      held = a.c()->settings_lock.try_lock();
    }

    const auto finished = a.start(runtime::set_profile_name(a.c(), c.name));
    if (c.error) {
      // The lock is still held here, so a command that is done has answered without needing it.
      a.s.settle();
      ASSERT_TRUE(finished->done());
      ASSERT_FALSE(finished->value->has_value());
      EXPECT_EQ(finished->value->error(), core::Problem{core::Problem::BadProfileName{*c.error}});
      EXPECT_TRUE(a.new_lines().empty());
      EXPECT_EQ(a.new_snapshots(), 0U);
      EXPECT_FALSE(a.s.f.exists("settings.json"));
      continue;
    }
    a.s.settle_until(finished);
    ASSERT_TRUE(finished->value->has_value());
    EXPECT_EQ(a.s.f.state([](const CoordinatorState& s) { return settings_area(s).profile_name; }),
              c.stored);
  }
}

TEST(SettingsCommands, NoNameOrNoLanguageRemovesTheStoredOne) {
  ActionsFixture a;
  a.create();
  // Both values are stored first, so that their absence at the end is the work of the later calls.
  ASSERT_TRUE(a.run(runtime::set_profile_name(a.c(), "Ivan")).has_value());
  ASSERT_TRUE(a.run(runtime::set_language(a.c(), core::Language::Uk)).has_value());

  // No value means removal, unlike an empty text, which is refused as a name.
  ASSERT_TRUE(a.run(runtime::set_profile_name(a.c(), std::nullopt)).has_value());
  ASSERT_TRUE(a.run(runtime::set_language(a.c(), std::nullopt)).has_value());

  const auto shown = a.s.f.last_snapshot().body.settings;
  EXPECT_FALSE(shown.profile_name.has_value());
  EXPECT_FALSE(shown.language.has_value());
}

}  // namespace
}  // namespace kovra::test
