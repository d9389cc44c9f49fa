/*
 * Checks the decisions around keeping mods up to date: which mods to list, when to restart Steam
 * for them and when to ask for them again. Mod lists are drawn from a Readiness value as sorted
 * keys of id and version. The restart tests pass such lists to a watch that goes from warning to
 * pending restart and remembers the sets it has offered. The request tests drive a ModsRequest
 * through start, result and the question whether it is due, with waits that grow after ended
 * requests. Both objects carry state from call to call, and the time is always an argument, so the
 * sequence of calls is what is being tested.
 */
#include "core/steam/steam_restart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::core {
namespace {

using namespace std::chrono_literals;

// The version is derived from the id, so keys({"1"}) holds {"1", "m1"} and two lists with the same
// ids compare equal. Ids are kept in the order given.
ModKeyList keys(std::initializer_list<const char*> ids) {
  ModKeyList out;
  for (const char* id : ids)
    out.push_back(ModKey{id, std::string("m") + id});
  return out;
}

// ---- keys and mod lists ---------------------------------------------------------------------

TEST(ModKey, OrderIsByIdBytesThenVersion) {
  // Ids compare as bytes, not as numbers, so "10" comes before "2". A key without a version
  // precedes those with one. The byte 0xC3 must count as larger than the digits, which a
  // comparison of signed chars would get wrong.
  const ModKeyList ordered = {
      {"1", std::nullopt},  {"1", "a"}, {"1", "b"},
      {"10", std::nullopt}, {"2", "a"}, {"\xc3\xa9", std::nullopt},
  };
  for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
    EXPECT_TRUE(mod_key_less(ordered[i], ordered[i + 1])) << i;
    EXPECT_FALSE(mod_key_less(ordered[i + 1], ordered[i])) << i;
    // A key must not be less than itself; sorting needs a strict order.
    EXPECT_FALSE(mod_key_less(ordered[i], ordered[i])) << i;
  }
  // No version and an empty version are two different keys.
  EXPECT_NE((ModKey{"1", std::nullopt}), (ModKey{"1", ""}));
}

ModEntry mod(const char* id, ModState state, std::optional<std::string> server = std::nullopt,
             std::optional<std::string> workshop = std::nullopt) {
  return ModEntry{id,           std::string("mod ") + id, state,
                  std::nullopt, std::move(server),        std::move(workshop)};
}

Readiness readiness(ReadinessState state, std::vector<ModEntry> mods) {
  Readiness r;
  r.server_id = "main";
  r.state = state;
  r.mods = std::move(mods);
  // auto_download_list gives nothing unless the passport is accepted, so the common fixture has an
  // accepted one.
  r.passport = PassportState::Accepted{7, "1.27", false};
  return r;
}

TEST(ModLists, EntryKeyPrefersThePassportVersion) {
  // The server's version is taken first, then the workshop's; with neither, the key has no
  // version.
  EXPECT_EQ(mod_entry_key(mod("1", ModState::Ready, "s", "w")), (ModKey{"1", "s"}));
  EXPECT_EQ(mod_entry_key(mod("1", ModState::Ready, std::nullopt, "w")), (ModKey{"1", "w"}));
  EXPECT_EQ(mod_entry_key(mod("1", ModState::Ready)), (ModKey{"1", std::nullopt}));
}

TEST(ModLists, MissingListOnlyInStatesWhereModsMatter) {
  using R = ReadinessState;
  // The second mod is in ServerUpdating, which a download cannot cure, so the expected list holds
  // the first mod alone.
  const std::vector<ModEntry> mods = {mod("2", ModState::Missing, "a"),
                                      mod("1", ModState::ServerUpdating, "b")};
  struct Row {
    R state;
    bool listed;
  };
  // States that stop the player before mods matter, and those in which the game is starting or
  // running, give no list even though a mod is missing.
  const Row rows[] = {
      {R::Booting, false},
      {R::ConfigError, false},
      {R::SteamNotFound, false},
      {R::DayzNotFound, false},
      {R::SteamNotRunning, false},
      {R::SteamLoginRequired, false},
      {R::DayzUpdateRequired, false},
      {R::BattleyeMissing, true},
      {R::SystemSetupRequired, true},
      {R::LauncherUpdateRequired, false},
      {R::PassportInvalid, true},
      {R::ServerUnavailable, true},
      {R::GameVersionMismatch, true},
      {R::ServerUpdating, true},
      {R::ModsNotReady, true},
      {R::Launching, false},
      {R::Running, false},
      {R::Ready, true},
  };
  for (const auto& row : rows) {
    const auto got = missing_mod_list(readiness(row.state, mods));
    if (row.listed) {
      EXPECT_EQ(got, (ModKeyList{{"2", "a"}})) << static_cast<int>(row.state);
    } else {
      EXPECT_EQ(got, std::nullopt) << static_cast<int>(row.state);
    }
  }
}

TEST(ModLists, MissingListPicksStatesAndSorts) {
  // Ready and ServerRejected are left out and the other five are listed. The result is in byte
  // order, which puts "30" between "3" and "5".
  auto r = readiness(ReadinessState::ModsNotReady,
                     {mod("9", ModState::Unknown), mod("5", ModState::Mismatch, "x"),
                      mod("7", ModState::Ready, "r"), mod("3", ModState::UpdatePending, "u"),
                      mod("30", ModState::Downloading, std::nullopt, "w"),
                      mod("4", ModState::ServerRejected, "s"), mod("1", ModState::Missing, "m")});
  EXPECT_EQ(missing_mod_list(r),
            (ModKeyList{{"1", "m"}, {"3", "u"}, {"30", "w"}, {"5", "x"}, {"9", std::nullopt}}));

  // With an incomplete mod list there is no answer at all, rather than a partial list that could
  // pass for the full one.
  r.mods_incomplete = true;
  EXPECT_EQ(missing_mod_list(r), std::nullopt);

  // Nothing missing gives no list, not an empty one.
  EXPECT_EQ(missing_mod_list(readiness(ReadinessState::Ready, {mod("7", ModState::Ready)})),
            std::nullopt);
}

TEST(ModLists, AwaitingUpdateFollowsTheNotice) {
  auto r = readiness(ReadinessState::ModsNotReady,
                     {mod("2", ModState::UpdatePending, "b"),
                      mod("1", ModState::UpdatePending, "a"), mod("3", ModState::Missing, "c")});
  // The notice switches the list on, but its number does not choose the mods: those in
  // UpdatePending are taken and sorted, and the missing one is skipped.
  r.notice = Problem::ModsUpdatePending{2};
  EXPECT_EQ(mods_awaiting_update(r), (ModKeyList{{"1", "a"}, {"2", "b"}}));
  r.notice = Problem::ModsMissing{1};
  EXPECT_EQ(mods_awaiting_update(r), std::nullopt);
  // The right notice without a mod in UpdatePending still gives no list.
  r.notice = Problem::ModsUpdatePending{0};
  r.mods = {mod("3", ModState::Missing, "c")};
  EXPECT_EQ(mods_awaiting_update(r), std::nullopt);
}

TEST(ModLists, AutoDownloadTable) {
  Settings on;
  on.auto_download_mods = true;
  on.mods_consent = true;
  Settings no_consent = on;
  no_consent.mods_consent = false;
  Settings off = on;
  off.auto_download_mods = false;

  const auto base = readiness(ReadinessState::ModsNotReady, {mod("1", ModState::Missing, "a"),
                                                             mod("2", ModState::UpdatePending, "b"),
                                                             mod("3", ModState::Mismatch, "c")});
  auto no_missing = base;
  // Removes the missing mod, which leaves one update and one mismatch.
  no_missing.mods.erase(no_missing.mods.begin());
  auto only_mismatch = base;
  only_mismatch.mods = {mod("3", ModState::Mismatch, "c")};
  auto no_passport = base;
  no_passport.passport = PassportState::None{};

  struct Row {
    const char* name;
    // The rows hold references, so the variants above must stay alive and unmoved while the table
    // is in use.
    const Readiness& r;
    const Settings& s;
    std::optional<ModKeyList> want;
  };
  // Consent is needed for new mods but not for updates. One missing mod without consent holds back
  // the whole list, including the update of mod "2" that would be allowed by itself.
  const Row rows[] = {
      {"mismatch left out", base, on, ModKeyList{{"1", "a"}, {"2", "b"}}},
      {"switched off", base, off, std::nullopt},
      {"passport not accepted", no_passport, on, std::nullopt},
      {"no consent and a new mod", base, no_consent, std::nullopt},
      {"no consent, updates only", no_missing, no_consent, ModKeyList{{"2", "b"}}},
      {"only a mismatch", only_mismatch, on, std::nullopt},
  };
  for (const auto& row : rows)
    EXPECT_EQ(auto_download_list(row.r, row.s), row.want) << row.name;
}

// ---- Steam restart --------------------------------------------------------------------------

RestartInputs inputs(std::optional<ModKeyList> waiting, std::chrono::seconds now) {
  // The warning lasts 15 s and the quiet period after a restart 600 s; the last two values are
  // auto_restart on and blocked off.
  return RestartInputs{std::move(waiting), now, 15s, 600s, true, false};
}

TEST(SteamRestart, WarnsThenRestartsOnce) {
  SteamRestartWatch watch;
  const auto list = keys({"1", "2"});
  EXPECT_EQ(decide_steam_restart(watch, inputs(list, 100s)), RestartDecision::Warn);
  EXPECT_EQ(decide_steam_restart(watch, inputs(list, 110s)), RestartDecision::Warn);
  ASSERT_TRUE(watch.warned);
  // The second call must not move the start of the warning, or frequent calls would push the
  // restart away for ever. 100 + 15 gives the restart at 115 s.
  EXPECT_EQ(watch.warned->since, 100s);
  EXPECT_EQ(decide_steam_restart(watch, inputs(list, 115s)), RestartDecision::Restart);
  // The restart decision moves the list from the warning to pending, adds it to the offered sets
  // and stamps the time, all in the same call.
  EXPECT_EQ(watch.pending, list);
  EXPECT_EQ(watch.offered, std::vector<ModKeyList>{list});
  EXPECT_EQ(watch.last_restart, SinceStart(115s));
  EXPECT_FALSE(watch.warned);
  EXPECT_EQ(decide_steam_restart(watch, inputs(list, 116s)), RestartDecision::Nothing);
  EXPECT_EQ(watch.pending, list);  // still wanted: kept for the restart task

  // Confirming works just for the exact pending list; another list is refused and leaves pending
  // in place.
  EXPECT_FALSE(confirm_restart_warning(watch, keys({"1"})));
  EXPECT_EQ(watch.pending, list);
  // A successful confirmation uses the pending list up, so it cannot be confirmed twice.
  EXPECT_TRUE(confirm_restart_warning(watch, list));
  EXPECT_FALSE(watch.pending);
  EXPECT_EQ(decide_steam_restart(watch, inputs(list, 2000s)),
            RestartDecision::Nothing);  // already offered
}

// The new list at 110 s restarts the 15 s, so 124 s is still a warning and the restart comes at
// 125 s, not at 115 s.
TEST(SteamRestart, ChangedListStartsTheWarningAgain) {
  SteamRestartWatch watch;
  EXPECT_EQ(decide_steam_restart(watch, inputs(keys({"1"}), 100s)), RestartDecision::Warn);
  EXPECT_EQ(decide_steam_restart(watch, inputs(keys({"1", "2"}), 110s)), RestartDecision::Warn);
  EXPECT_EQ(decide_steam_restart(watch, inputs(keys({"1", "2"}), 124s)), RestartDecision::Warn);
  EXPECT_EQ(decide_steam_restart(watch, inputs(keys({"1", "2"}), 125s)), RestartDecision::Restart);
}

TEST(SteamRestart, PendingIsDroppedWhenNoLongerWanted) {
  struct Row {
    const char* name;
    std::optional<ModKeyList> waiting;
    bool auto_restart, blocked;
    bool kept;
  };
  const Row rows[] = {
      {"same list", keys({"1"}), true, false, true},
      {"other list", keys({"2"}), true, false, false},
      {"nothing waiting", std::nullopt, true, false, false},
      {"auto restart off", keys({"1"}), false, false, false},
      {"blocked", keys({"1"}), true, true, false},
  };
  for (const auto& row : rows) {
    SteamRestartWatch watch;
    watch.pending = keys({"1"});
    // The warning is for a third list, so the last check of the loop can tell whether the call
    // touched it.
    watch.warned = RestartWarning{keys({"3"}), 5s};
    RestartInputs in = inputs(row.waiting, 50s);
    in.auto_restart = row.auto_restart;
    in.blocked = row.blocked;
    EXPECT_EQ(decide_steam_restart(watch, in), RestartDecision::Nothing) << row.name;
    EXPECT_EQ(watch.pending.has_value(), row.kept) << row.name;
    EXPECT_TRUE(watch.warned) << row.name;  // a pending restart leaves the warning alone
  }
}

TEST(SteamRestart, WarningIsDroppedWhenItCannotGoOn) {
  // Each pass begins with a running warning and then takes away one condition: the waiting list,
  // the setting or the permission to go on.
  for (int which = 0; which < 3; ++which) {
    SteamRestartWatch watch;
    EXPECT_EQ(decide_steam_restart(watch, inputs(keys({"1"}), 10s)), RestartDecision::Warn);
    RestartInputs in = inputs(keys({"1"}), 11s);
    if (which == 0)
      in.waiting.reset();
    if (which == 1)
      in.auto_restart = false;
    if (which == 2)
      in.blocked = true;
    EXPECT_EQ(decide_steam_restart(watch, in), RestartDecision::Nothing) << which;
    EXPECT_FALSE(watch.warned) << which;
  }
}

TEST(SteamRestart, QuietPeriodAfterARestart) {
  SteamRestartWatch watch;
  // Without a list the call records just the time of the restart, so nothing counts as offered.
  // The quiet period then runs until 1000 + 600 = 1600 s.
  set_restart_watch(watch, std::nullopt, 1000s);
  EXPECT_TRUE(watch.offered.empty());
  EXPECT_EQ(decide_steam_restart(watch, inputs(keys({"1"}), 1599s)), RestartDecision::Nothing);
  EXPECT_FALSE(watch.warned);
  EXPECT_EQ(decide_steam_restart(watch, inputs(keys({"1"}), 1600s)), RestartDecision::Warn);
}

TEST(SteamRestart, RemembersTheLastSixteenSets) {
  SteamRestartWatch watch;
  for (int i = 0; i < 16; ++i)
    set_restart_watch(watch, keys({std::to_string(i).c_str()}), SinceStart(i));
  ASSERT_EQ(watch.offered.size(), 16u);
  // A set that is already remembered keeps its place, so {"0"} remains the oldest.
  set_restart_watch(watch, keys({"5"}), 20s);  // already there: not added twice
  EXPECT_EQ(watch.offered.size(), 16u);
  EXPECT_EQ(watch.offered.front(), keys({"0"}));
  // The seventeenth different set pushes out the oldest, {"0"}.
  set_restart_watch(watch, keys({"16"}), 21s);
  ASSERT_EQ(watch.offered.size(), 16u);
  EXPECT_EQ(watch.offered.front(), keys({"1"}));
  EXPECT_EQ(watch.offered.back(), keys({"16"}));

  // The dropped set may be offered again once the quiet period has passed.
  EXPECT_EQ(decide_steam_restart(watch, inputs(keys({"0"}), 621s)), RestartDecision::Warn);
}

TEST(SteamRestart, DeclineRemembersTheWarnedSet) {
  SteamRestartWatch watch;
  // With neither a warning nor a pending restart there is nothing to decline, which the return
  // value reports.
  EXPECT_FALSE(decline_restart_warning(watch));
  EXPECT_EQ(decide_steam_restart(watch, inputs(keys({"1"}), 10s)), RestartDecision::Warn);
  EXPECT_TRUE(decline_restart_warning(watch));
  EXPECT_FALSE(watch.warned);
  // Declining puts the set among the offered ones, so the same mods do not bring the warning back,
  // even at 5000 s. Another set still does.
  EXPECT_EQ(watch.offered, std::vector<ModKeyList>{keys({"1"})});
  EXPECT_EQ(decide_steam_restart(watch, inputs(keys({"1"}), 11s)), RestartDecision::Nothing);
  EXPECT_EQ(decide_steam_restart(watch, inputs(keys({"1"}), 5000s)), RestartDecision::Nothing);
  EXPECT_EQ(decide_steam_restart(watch, inputs(keys({"2"}), 5000s)), RestartDecision::Warn);

  watch.pending = keys({"3"});
  watch.warned.reset();
  EXPECT_TRUE(decline_restart_warning(watch));
  EXPECT_FALSE(watch.pending);
  EXPECT_EQ(watch.offered.size(), 1u);  // a declined pending restart is not remembered again
}

TEST(SteamRestart, ClearDropsWarningAndPending) {
  SteamRestartWatch watch;
  watch.warned = RestartWarning{keys({"1"}), 1s};
  watch.pending = keys({"2"});
  watch.last_restart = 3s;
  clear_restart_state(watch);
  EXPECT_FALSE(watch.warned);
  EXPECT_FALSE(watch.pending);
  // The time of the last restart survives, so clearing cannot be used to cut the quiet period
  // short.
  EXPECT_EQ(watch.last_restart, SinceStart(3s));
}

// ---- mods request ---------------------------------------------------------------------------

constexpr SinceStart kRequestBase = 60s;

RequestVerdict due(const ModsRequest& r, const char* server,
                   const std::optional<ModKeyList>& wanted, SinceStart now,
                   const std::optional<ModKeyList>& comparison = std::nullopt) {
  return mods_request_due(r, server, wanted, comparison, now, kRequestBase).verdict;
}

// The first instant at which the request asks again, searched second by second.
std::optional<SinceStart> next_ask(const ModsRequest& r, const ModKeyList& wanted,
                                   SinceStart from) {
  // The search goes up to 2000 s, well past the longest wait of 900 s expected below. No result
  // therefore means that the request does not come due by itself.
  for (SinceStart t = from; t <= from + 2000s; t += 1s) {
    if (due(r, "main", wanted, t) == RequestVerdict::Ask)
      return t - from;
  }
  return std::nullopt;
}

TEST(ModsRequest, BackOffGrowsWithEndedRequests) {
  const auto wanted = keys({"1"});
  // With a base of 60 s the waits grow to 900 s and stay there from the fourth ended request on.
  const SinceStart expected[] = {60s, 120s, 300s, 900s, 900s};
  ModsRequest r;
  start_mods_request(r, "main", wanted);
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    // The ends lie 10000 s apart, far more than the longest wait, so an earlier one has no
    // influence.
    const SinceStart end = SinceStart(10000s) * static_cast<int>(i + 1);
    // Success counts as an ended request as well, so mods that are still wanted afterwards are
    // asked for at growing intervals.
    record_mods_request_result(r, "main", wanted, end, std::nullopt);
    EXPECT_EQ(r.attempts, i + 1);
    EXPECT_EQ(next_ask(r, wanted, end), expected[i]) << "after " << (i + 1) << " requests";
    start_mods_request(r, "main", wanted);
    EXPECT_TRUE(r.in_flight);
    // The back-off is long over after 5000 s; what holds the request here is that it is still in
    // flight.
    EXPECT_EQ(due(r, "main", wanted, end + 5000s), RequestVerdict::Wait);  // in flight
  }
}

TEST(ModsRequest, TransientFailuresRetryQuicklyThenBackOff) {
  const auto wanted = keys({"1"});
  ModsRequest r;
  start_mods_request(r, "main", wanted);
  // A failure of this kind raises failures instead of attempts, so the retry comes after 10 s and
  // not after the 60 s of the back-off.
  record_mods_request_result(r, "main", wanted, 100s, ModsJobProblem::SteamUnavailable{});
  EXPECT_EQ(r.failures, 1u);
  EXPECT_EQ(r.attempts, 0u);
  EXPECT_FALSE(r.refused);
  EXPECT_EQ(next_ask(r, wanted, 100s), SinceStart(10s));

  // Brings the count from 1 to 12, the last value at which the quick retry still applies.
  for (int i = 2; i <= 12; ++i)
    record_mods_request_result(r, "main", wanted, 100s, ModsJobProblem::SignedOut{});
  EXPECT_EQ(r.failures, 12u);
  EXPECT_EQ(r.attempts, 0u);
  EXPECT_EQ(next_ask(r, wanted, 100s), SinceStart(10s));

  // The thirteenth failure also counts as an attempt, and with attempts at 1 the wait becomes the
  // normal 60 s.
  record_mods_request_result(r, "main", wanted, 100s, ModsJobProblem::SignedOut{});
  EXPECT_EQ(r.failures, 13u);
  EXPECT_EQ(r.attempts, 1u);
  EXPECT_EQ(next_ask(r, wanted, 100s), SinceStart(60s));

  // The reset is tied to the server of the request; another name changes nothing.
  reset_mods_request_failures(r, "other");
  EXPECT_EQ(r.failures, 13u);
  reset_mods_request_failures(r, "main");
  EXPECT_EQ(r.failures, 0u);
}

TEST(ModsRequest, FinalRefusalWaitsForNewModsOrServer) {
  const auto wanted = keys({"1"});
  ModsRequest r;
  start_mods_request(r, "main", wanted);
  // The number in ItemFailed decides whether the refusal is final: 15 is, while 2 further down
  // leads to the normal back-off.
  record_mods_request_result(r, "main", wanted, 100s, ModsJobProblem::ItemFailed{"1", 15});
  EXPECT_TRUE(r.refused);
  EXPECT_EQ(due(r, "main", wanted, 100000s), RequestVerdict::Wait);
  // A key that was not asked for, or another server, makes a new target, so the refusal of the old
  // one does not hold it back.
  EXPECT_EQ(due(r, "main", keys({"1", "2"}), 101s), RequestVerdict::Ask);
  EXPECT_EQ(due(r, "other", wanted, 101s), RequestVerdict::Ask);
  reset_mods_request_backoff(r);  // a refusal survives the reset
  EXPECT_EQ(due(r, "main", wanted, 100000s), RequestVerdict::Wait);

  ModsRequest retry;
  start_mods_request(retry, "main", wanted);
  record_mods_request_result(retry, "main", wanted, 100s, ModsJobProblem::ItemFailed{"1", 2});
  EXPECT_FALSE(retry.refused);
  EXPECT_EQ(next_ask(retry, wanted, 100s), SinceStart(60s));
}

TEST(ModsRequest, OutcomeTable) {
  struct Row {
    const char* name;
    std::optional<ModsJobProblem> outcome;
    bool refused;
    std::uint32_t attempts, failures;
  };
  // A result raises either attempts or failures by one, never both here. Refused is set for
  // Unsupported and for the item codes 9 and 54, but not for 16.
  const Row rows[] = {
      {"success", std::nullopt, false, 1, 0},
      {"item failed 9", ModsJobProblem::ItemFailed{"1", 9}, true, 1, 0},
      {"item failed 54", ModsJobProblem::ItemFailed{"1", 54}, true, 1, 0},
      {"item failed 16", ModsJobProblem::ItemFailed{"1", 16}, false, 1, 0},
      {"unsupported", ModsJobProblem::Unsupported{}, true, 1, 0},
      {"steam unavailable", ModsJobProblem::SteamUnavailable{}, false, 0, 1},
      {"signed out", ModsJobProblem::SignedOut{}, false, 0, 1},
      {"stalled", ModsJobProblem::Stalled{}, false, 1, 0},
      {"helper failed", ModsJobProblem::HelperFailed{}, false, 1, 0},
  };
  for (const auto& row : rows) {
    ModsRequest r;
    start_mods_request(r, "main", keys({"1"}));
    record_mods_request_result(r, "main", keys({"1"}), 42s, row.outcome);
    EXPECT_EQ(r.refused, row.refused) << row.name;
    EXPECT_EQ(r.attempts, row.attempts) << row.name;
    EXPECT_EQ(r.failures, row.failures) << row.name;
    // Whatever the outcome, the request is no longer in flight and the back-off counts from the
    // time of the result.
    EXPECT_FALSE(r.in_flight) << row.name;
    EXPECT_EQ(r.last, SinceStart(42s)) << row.name;
  }
}

TEST(ModsRequest, ResultsForAnotherTargetOnlyMarkUnsupported) {
  ModsRequest r;
  start_mods_request(r, "main", keys({"1"}));
  const ModsRequest before = r;
  // A late result for another list or another server must leave the current request alone, or it
  // would end one that is still running.
  record_mods_request_result(r, "main", keys({"2"}), 42s, std::nullopt);
  record_mods_request_result(r, "other", keys({"1"}), 42s, ModsJobProblem::Stalled{});
  EXPECT_EQ(r, before);
  // Unsupported is noted even when the result belongs to another server, but the request itself
  // stays in flight.
  record_mods_request_result(r, "other", keys({"1"}), 42s, ModsJobProblem::Unsupported{});
  EXPECT_TRUE(r.unsupported);
  EXPECT_TRUE(r.in_flight);
  // A new key would normally mean Ask, and a comparison that lacks it AskNew. Unsupported comes
  // before both.
  EXPECT_EQ(due(r, "main", keys({"9"}), 1000s), RequestVerdict::Wait);
  EXPECT_EQ(due(r, "main", keys({"9"}), 1000s, keys({"1"})), RequestVerdict::Wait);
}

TEST(ModsRequest, DueOrderTable) {
  // Ended at 100 s with one attempt, so it backs off until 160 s; the rows are judged at 101 s.
  ModsRequest idle;
  start_mods_request(idle, "main", keys({"1", "2"}));
  record_mods_request_result(idle, "main", keys({"1", "2"}), 100s, std::nullopt);
  ModsRequest running = idle;
  start_mods_request(running, "main", keys({"1"}));
  ModsRequest fresh_target;
  start_mods_request(fresh_target, "main", keys({"1"}));
  // Ending without a result clears the flight but records no time, so there is nothing to back off
  // from.
  end_mods_request(fresh_target, "main", keys({"1"}));

  struct Row {
    const char* name;
    const ModsRequest& r;
    const char* server;
    std::optional<ModKeyList> wanted, comparison;
    RequestVerdict want;
  };
  using enum RequestVerdict;
  // The rows show the order of the checks. Nothing wanted, or a comparison that holds every wanted
  // key, means Wait, even for another server. A comparison that misses a key gives AskNew although
  // a request is in flight. Without a comparison, another server or an unknown key gives Ask,
  // again in spite of the flight. After that come the flight and the back-off.
  const Row rows[] = {
      {"nothing wanted", idle, "main", std::nullopt, std::nullopt, Wait},
      {"comparison holds every key", idle, "other", keys({"1"}), keys({"1", "3"}), Wait},
      {"comparison misses a key", running, "main", keys({"1", "3"}), keys({"1"}), AskNew},
      {"other server", running, "other", keys({"1"}), std::nullopt, Ask},
      {"key not asked for, even in flight", running, "main", keys({"3"}), std::nullopt, Ask},
      {"in flight", running, "main", keys({"1"}), std::nullopt, Wait},
      {"never ended", fresh_target, "main", keys({"1"}), std::nullopt, Ask},
      {"backing off", idle, "main", keys({"2"}), std::nullopt, Wait},
  };
  for (const auto& row : rows) {
    const auto got =
        mods_request_due(row.r, row.server, row.wanted, row.comparison, 101s, kRequestBase);
    EXPECT_EQ(got.verdict, row.want) << row.name;
    // The wanted list is handed back with every verdict, including Wait.
    EXPECT_EQ(got.wanted, row.wanted) << row.name;
  }
}

TEST(ModsRequest, StartKeepsCountersForTheSameMods) {
  ModsRequest r;
  start_mods_request(r, "main", keys({"1", "2"}));
  record_mods_request_result(r, "main", keys({"1", "2"}), 100s, ModsJobProblem::Stalled{});
  // {"2"} is part of the earlier list, so this counts as the same target: the keys shrink, but
  // attempts and the last time stay. Otherwise each finished mod would reset the back-off.
  start_mods_request(r, "main", keys({"2"}));
  EXPECT_EQ(r.keys, keys({"2"}));
  EXPECT_EQ(r.attempts, 1u);
  EXPECT_EQ(r.last, SinceStart(100s));
  EXPECT_TRUE(r.in_flight);

  end_mods_request(r, "main", keys({"1", "2"}));
  EXPECT_TRUE(r.in_flight);  // another list: not this request
  end_mods_request(r, "main", keys({"2"}));
  EXPECT_FALSE(r.in_flight);

  r.unsupported = true;
  r.refused = true;
  // Key "3" was not asked for before, so counters, time and refusal start afresh. Unsupported is
  // not tied to a target and stays.
  start_mods_request(r, "main", keys({"3"}));
  EXPECT_EQ(r.keys, keys({"3"}));
  EXPECT_EQ(r.attempts, 0u);
  EXPECT_FALSE(r.last);
  EXPECT_FALSE(r.refused);
  EXPECT_TRUE(r.unsupported);
}

TEST(ModsRequest, ResetBackoffTable) {
  ModsRequest ended;
  start_mods_request(ended, "main", keys({"1"}));
  record_mods_request_result(ended, "main", keys({"1"}), 100s, ModsJobProblem::SteamUnavailable{});

  ModsRequest r = ended;
  reset_mods_request_backoff(r);
  EXPECT_EQ(r.failures, 0u);
  EXPECT_EQ(r.attempts, 0u);
  // With no last time the request is due at once.
  EXPECT_FALSE(r.last);

  ModsRequest in_flight = ended;
  // A request in flight is left untouched, failures and last time included.
  in_flight.in_flight = true;
  r = in_flight;
  reset_mods_request_backoff(r);
  EXPECT_EQ(r, in_flight);

  ModsRequest none;
  // No request was ever started here, so the reset has no target and even the attempts stay.
  none.attempts = 4;
  r = none;
  reset_mods_request_backoff(r);
  EXPECT_EQ(r, none);
}

TEST(ModsRequest, CoversTable) {
  ModsRequest failing;
  start_mods_request(failing, "main", keys({"1", "2"}));
  record_mods_request_result(failing, "main", keys({"1", "2"}), 100s,
                             ModsJobProblem::SteamUnavailable{});
  ModsRequest healthy;
  start_mods_request(healthy, "main", keys({"1"}));
  record_mods_request_result(healthy, "main", keys({"1"}), 100s, std::nullopt);

  using M = RequestCoverMode;
  struct Row {
    const char* name;
    const ModsRequest& r;
    const char* server;
    M mode;
    ModKeyList wanted;
    SinceStart now;
    bool want;
  };
  // RecentFailure looks at the age alone: key "9" was never asked for, yet the failure at 100 s
  // covers it until just before 220 s. SameKeys looks at the keys alone, so 9999 s is not too
  // late. Both need a recorded failure and the same server.
  const Row rows[] = {
      {"recent failure", failing, "main", M::RecentFailure, keys({"9"}), 219s, true},
      {"failure 120 s ago", failing, "main", M::RecentFailure, keys({"9"}), 220s, false},
      {"same keys", failing, "main", M::SameKeys, keys({"2"}), 9999s, true},
      {"new key", failing, "main", M::SameKeys, keys({"3"}), 101s, false},
      {"mode off", failing, "main", M::Off, keys({"1"}), 101s, false},
      {"other server", failing, "other", M::SameKeys, keys({"1"}), 101s, false},
      {"no failure", healthy, "main", M::SameKeys, keys({"1"}), 101s, false},
      {"other mode values act as same keys", failing, "main", static_cast<M>(7), keys({"1"}), 101s,
       true},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(mods_request_covers(row.r, row.server, row.mode, row.wanted, row.now), row.want)
        << row.name;
  }
}

TEST(ModsRequest, KeepFinalErrorTable) {
  // Item code 9 counts as final, code 2 further down as transient, so both ranks occur with the
  // same problem type.
  const ModsJobProblem final_item = ModsJobProblem::ItemFailed{"1", 9};
  const ModsJobProblem other_final = ModsJobProblem::Unsupported{};
  const ModsJobProblem transient = ModsJobProblem::Stalled{};
  const ModsJobProblem other_transient = ModsJobProblem::ItemFailed{"2", 2};
  struct Row {
    std::optional<ModsJobProblem> kept;
    ModsJobProblem next, want;
  };
  // A final problem replaces a transient one but not the other way round. Between two of the same
  // rank the first is kept, so the message does not change with each new failure.
  const Row rows[] = {
      {std::nullopt, transient, transient}, {transient, other_transient, transient},
      {transient, final_item, final_item},  {final_item, other_final, final_item},
      {final_item, transient, final_item},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(keep_final_request_error(rows[i].kept, rows[i].next), rows[i].want) << i;
  }
}

}  // namespace
}  // namespace kovra::core
