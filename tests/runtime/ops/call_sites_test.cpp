/*
 * Checks the table of call sites against a second, hand-written list of expectations, and checks
 * that the calls behave as their rows say. Each expectation carries a starter, which `drive` runs
 * on a fresh bed with a manual clock and pool, noting when jobs reach the pool and when the
 * operation ends. The parameterized tests put each case through a row comparison, a hanging job,
 * dropped jobs and a signal raised beforehand. The remaining tests tie the list to the table by
 * name and count, and cover failure wording, copying of outcomes and the lifetime of a call's
 * signal.
 */
#include "runtime/ops/call_sites.h"

#include "runtime/coordinator/coordinator_ops.h"
#include "runtime/coordinator/documents/programs_and_documents.h"
#include "runtime/ops/blocking_jobs.h"
#include "runtime/ops/data_dir_ops.h"
#include "runtime/ops/diagnostics_facts.h"
#include "runtime/ops/document_jobs.h"
#include "runtime/ops/network_reads.h"
#include "runtime/ops/preparations.h"
#include "runtime/ops/program_starts.h"
#include "runtime/ops/steam_reads.h"
#include "tests/runtime/ops/ops_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using test::ended;
using Ms = std::chrono::milliseconds;

// One run of a call site: the runtime, the platform and a signal standing for the coordinator's.
struct Bed : test::OpsFixture {
  // Handed to the calls marked `kCoord` in the list; the other starters do not pass it on. `drive`
  // may raise it before the call starts.
  CancelSignal coordinator_cancel;
  async::AsyncEnv env() { return rt.env(); }
};

using Starter = std::function<asio::awaitable<bool>(Bed&)>;

// What each call site must do: the runner, the limit, the pause, the attempts, single shot and the
// signal it watches, written here apart from the table in the code.
struct SiteCase {
  // Serves as the key for `find_call_site` and as the test's name suffix, so it must match the
  // table exactly and hold nothing but letters, digits and underscores.
  std::string_view name;
  CallRunner runner;
  // Time after which a job that is still running is given up. It is not followed by another
  // attempt, even where `attempts` is 2.
  Ms limit;
  Ms pause;
  // Counts the first try as well: 2 means one retry, after one pause.
  std::uint32_t attempts;
  // When true, one attempt is expected whatever `attempts` says, because repeating a side effect
  // could do it twice.
  bool single_shot;
  CancelSource cancel;
  Starter start;
};

// The paths need not exist, since the checks look at when jobs are submitted and when the
// operation ends, not at what the jobs find.
core::GameInstall install() {
  return {"/library", "/library/steamapps/common/DayZ", std::nullopt, 0, {}};
}

// The operations give different value types. `ended` turns each into an awaitable of bool, so that
// all of them fit one `Starter`. The callable is copied into the result, which keeps captured
// values such as the Steam path alive with the case.
template <class F>
Starter op(F f) {
  return [f](Bed& b) { return ended(f(b)); };
}

constexpr CallRunner kRetry = CallRunner::Retry;
constexpr CancelSource kOwn = CancelSource::PerCall;
constexpr CancelSource kCoord = CancelSource::Coordinator;

// A read under the read policy: 10 s, no pause, one attempt, a signal of its own.
SiteCase read(std::string_view name, Starter start) {
  return {name, kRetry, 10s, 0s, 1, false, kOwn, std::move(start)};
}
// A side effect: 20 s, exactly one attempt, a signal of its own.
SiteCase action(std::string_view name, Starter start) {
  return {name, kRetry, 20s, 0s, 1, true, kOwn, std::move(start)};
}

// A new call site with a policy needs an entry here; `EveryRowIsCheckedOrAPlainJob` fails without
// one. Entries that fit neither `read` nor `action` spell out their numbers in the field order of
// `SiteCase`.
std::vector<SiteCase> site_cases() {
  const std::filesystem::path steam = "/steam";
  return {
      read("retry_list_running_processes_in_steam_close_wait", op([](Bed& b) {
             return retry_list_running_processes_in_steam_close_wait(b.env(), b.ctx);
           })),
      read("retry_list_running_processes_in_redownload_mod", op([](Bed& b) {
             return retry_list_running_processes_in_redownload_mod(b.env(), b.ctx);
           })),
      read("retry_list_running_processes_in_redownload_mod_2", op([](Bed& b) {
             return retry_list_running_processes_in_redownload_mod_2(b.env(), b.ctx);
           })),
      read("retry_list_running_processes_in_readiness",
           op([](Bed& b) { return retry_list_running_processes_in_readiness(b.env(), b.ctx); })),
      read("retry_list_running_processes_in_steam_restart_for_mods", op([](Bed& b) {
             return retry_list_running_processes_in_steam_restart_for_mods(b.env(), b.ctx);
           })),
      read("retry_list_running_processes_in_readiness_round", op([](Bed& b) {
             return retry_list_running_processes_in_readiness_round(b.env(), b.ctx);
           })),
      read("retry_list_running_processes_in_running_programs", op([](Bed& b) {
             return retry_list_running_processes_in_running_programs(b.env(), b.ctx);
           })),
      read("retry_find_steam_dir_in_readiness",
           op([](Bed& b) { return retry_find_steam_dir_in_readiness(b.env(), b.ctx); })),
      read("retry_find_steam_dir_in_steam_watch",
           op([](Bed& b) { return retry_find_steam_dir_in_steam_watch(b.env(), b.ctx); })),
      read("retry_find_steam_dir_in_steam_action",
           op([](Bed& b) { return retry_find_steam_dir_in_steam_action(b.env(), b.ctx); })),
      {"http_get_optional", CallRunner::RetryAsync, 30s, 2s, 2, false, kCoord, op([](Bed& b) {
         // With a 2 s pause and two attempts, a run in which both attempts fail ends at 2 s, far
         // below the 30 s limit.
         return http_get_optional(b.env(), b.ctx, b.coordinator_cancel, "https://127.0.0.1:1/x",
                                  1024);
       })},
      {"retry_fetch_workshop_details", kRetry, 10s, 1s, 2, false, kCoord, op([](Bed& b) {
         return retry_fetch_workshop_details(b.env(), b.ctx, b.coordinator_cancel, {"450814997"});
       })},
      {"retry_query_server_rules", kRetry, 5s, 0s, 1, false, kCoord, op([](Bed& b) {
         return retry_query_server_rules(b.env(), b.ctx, b.coordinator_cancel, "127.0.0.1", 1);
       })},
      {"retry_query_server_info", kRetry, 5s, 0s, 1, false, kCoord, op([](Bed& b) {
         return retry_query_server_info(b.env(), b.ctx, b.coordinator_cancel, "127.0.0.1", 1);
       })},
      read("retry_find_game_install",
           op([steam](Bed& b) { return retry_find_game_install(b.env(), b.ctx, steam); })),
      read("retry_read_game_version",
           op([](Bed& b) { return retry_read_game_version(b.env(), b.ctx, install()); })),
      read("retry_check_steam_api_dll",
           op([](Bed& b) { return retry_check_steam_api_dll(b.env(), b.ctx, install()); })),
      read("retry_check_battleye_files",
           op([](Bed& b) { return retry_check_battleye_files(b.env(), b.ctx, install()); })),
      read("retry_scan_workshop_items", op([](Bed& b) {
             return retry_scan_workshop_items(b.env(), b.ctx, install(), {"450814997"});
           })),
      read("retry_steam_sign_in_state",
           op([steam](Bed& b) { return retry_steam_sign_in_state(b.env(), b.ctx, steam); })),
      read("retry_read_passports",
           op([](Bed& b) { return retry_read_passports(b.coordinator(), "eu-1", false); })),
      {"retry_fixed_probe_in_readiness", CallRunner::NoWork, 10s, 0s, 1, false, kOwn,
       op([](Bed& b) { return retry_fixed_probe_in_readiness(b.env(), b.ctx); })},
      read("retry_list_steam_accounts",
           op([steam](Bed& b) { return retry_list_steam_accounts(b.env(), b.ctx, steam); })),
      {"retry_scan_mod_files", kRetry, 60s, 0s, 1, false, kOwn,
       op([](Bed& b) { return retry_scan_mod_files(b.env(), b.ctx, install(), "450814997"); })},
      read("retry_gather_diagnostics", op([](Bed& b) {
             return retry_gather_diagnostics(b.env(), b.ctx, DiagnosticsHanded{});
           })),
      action("retry_start_game", op([](Bed& b) {
               return retry_start_game(b.env(), b.ctx, GameStartRequest{},
                                       [](const GameStartRequest&) { return true; });
             })),
      action("retry_shutdown_steam",
             op([steam](Bed& b) { return retry_shutdown_steam(b.env(), b.ctx, steam); })),
      action("retry_open_config_in_notepad",
             op([](Bed& b) { return retry_open_config_in_notepad(b.env(), b.ctx); })),
      action("retry_start_steam_in_start_steam", op([steam](Bed& b) {
               return retry_start_steam_in_start_steam(b.env(), b.ctx, steam);
             })),
      action("retry_start_steam_in_redownload_mod", op([steam](Bed& b) {
               return retry_start_steam_in_redownload_mod(b.env(), b.ctx, steam);
             })),
      action("retry_start_steam_in_restart_steam", op([steam](Bed& b) {
               return retry_start_steam_in_restart_steam(b.env(), b.ctx, steam);
             })),
      action("retry_open_link_in_open_community", op([](Bed& b) {
               return retry_open_link_in_open_community(b.env(), b.ctx, "discord://x",
                                                        "https://example.com/");
             })),
      action("retry_open_steam_url", op([steam](Bed& b) {
               return retry_open_steam_url(b.env(), b.ctx, steam, "steam://open/downloads");
             })),
      action("retry_open_log_in_notepad",
             op([](Bed& b) { return retry_open_log_in_notepad(b.env(), b.ctx); })),
      action("retry_open_https_url_in_open_news", op([](Bed& b) {
               return retry_open_https_url_in_open_news(b.env(), b.ctx, "https://example.com/");
             })),
      action("retry_open_https_url_in_sign_in", op([](Bed& b) {
               return retry_open_https_url_in_sign_in(b.env(), b.ctx, "https://example.com/");
             })),
      read("retry_fill_random", op([](Bed& b) { return retry_fill_random(b.env(), b.ctx); })),
      read("retry_bind_loopback_listener",
           op([](Bed& b) { return retry_bind_loopback_listener(b.env(), b.ctx); })),
      read("retry_start_workshop_helper", op([steam](Bed& b) {
             // Listed with `read`, not `action`, although it starts something: the limit is 10 s
             // rather than 20 s, and the row must not be marked single shot.
             return retry_start_workshop_helper(b.env(), b.ctx, steam, {"450814997"});
           })),
      read("retry_clear_launch_journal",
           op([](Bed& b) { return retry_clear_launch_journal(b.coordinator(), 100); })),
      read("retry_write_launch_journal", op([](Bed& b) {
             return retry_write_launch_journal(b.coordinator(), core::LaunchIntent{"eu-1", 100});
           })),
      read("retry_read_news_cover",
           op([](Bed& b) { return retry_read_news_cover(b.env(), b.ctx, "a.jpg"); })),
      read("retry_read_news_cache", op([](Bed& b) {
             return retry_read_news_cache(b.env(), b.ctx, core::NewsSource::Site);
           })),
      read("retry_write_news_cover",
           op([](Bed& b) { return retry_write_news_cover(b.env(), b.ctx, "a.jpg", "x"); })),
      read("retry_prune_news_covers",
           op([](Bed& b) { return retry_prune_news_covers(b.env(), b.ctx, {}); })),
      read("retry_write_news_read_state",
           op([](Bed& b) { return retry_write_news_read_state(b.coordinator()); })),
      read("retry_write_news_cache", op([](Bed& b) {
             return retry_write_news_cache(b.env(), b.ctx, core::NewsSource::Steam, "[]");
           })),
      read("retry_filter_cached_covers",
           op([](Bed& b) { return retry_filter_cached_covers(b.env(), b.ctx, {"a.jpg"}); })),
      read("retry_filter_cached_covers_2",
           op([](Bed& b) { return retry_filter_cached_covers_2(b.env(), b.ctx, {"a.jpg"}); })),
      read("retry_store_catalog", op([](Bed& b) {
             return retry_store_catalog(b.env(), b.ctx,
                                        [](const platform::PlatformContext&) { return 1; });
           })),
      read("retry_commit_selected_passport", op([](Bed& b) {
             return retry_commit_selected_passport(
                 b.env(), b.ctx, std::make_shared<async::Mutex>(),
                 [](const PassportCommit& c) { return server_unchanged({}, c); }, PassportCommit{},
                 [](const PassportCommit&, const platform::PlatformContext&) {
                   // Succeeds without touching a file, as the job's timing is all that is checked.
                   return std::expected<void, core::DocumentError>();
                 });
           })),
  };
}

// What one driven run showed. Times are counted from the start of that run's manual clock, so they
// compare directly with limits and pauses.
struct SiteRun {
  bool done = false;
  // Has a meaning only when `done` is true, which is why the tests assert `done` first.
  Ms at{};
  std::vector<Ms> submitted;  // when each job reached the pool
};

// Drives one run: at every instant, every job that reached the pool is either left hanging or
// dropped unrun (a failed attempt); time then moves to the next sleep deadline.
SiteRun drive(const SiteCase& c, bool drop_jobs, bool raise_first) {
  // A fresh bed for each run: the clock starts at zero and no jobs are left over from another
  // case.
  Bed bed;
  if (raise_first) {
    bed.coordinator_cancel.raise();
  }
  auto result = bed.rt.start(c.start(bed));
  SiteRun run;
  // A job left hanging stays in the pool's held list from turn to turn. The set makes it count
  // once, at the instant it was first seen.
  std::set<std::size_t> seen;
  // Bounds an operation that keeps setting new sleeps. After 50 turns the run is reported as not
  // done and the caller's assertion fails, instead of the test looping for ever.
  for (int guard = 0; guard < 50; ++guard) {
    // The operation has to run up to its next wait before the pool is looked at, or a job
    // submitted at this instant would be noted too late.
    bed.rt.drain();
    for (const std::size_t job : bed.rt.pool.held()) {
      if (seen.insert(job).second) {
        run.submitted.push_back(std::chrono::duration_cast<Ms>(bed.rt.clock.elapsed()));
      }
      if (drop_jobs) {
        bed.rt.pool.drop(job);
      }
    }
    // Lets the operation see the dropped jobs while the clock still stands at this instant, so
    // that a failure at the last attempt ends the run with no time added.
    bed.rt.drain();
    if (result->done()) {
      break;
    }
    // No deadline means nothing is left that could wake the operation, so the run stops as not
    // done. Otherwise the clock jumps: for `retry_fetch_workshop_details` with dropped jobs, the
    // first job comes at 0 s, the pause ends at 1 s, and the second job comes and fails there.
    const auto next = bed.rt.clock.next_deadline();
    if (!next) {
      break;
    }
    bed.rt.clock.advance_to(*next);
  }
  // Taken before the leftover jobs are run, so that a job finishing in the clean-up cannot pass
  // for the operation ending in time.
  run.done = result->done();
  run.at = std::chrono::duration_cast<Ms>(result->at);
  bed.rt.pool.run_all();  // what was left behind ends; its result goes nowhere
  bed.rt.drain();
  return run;
}

// Makes the test names readable and filterable, as in
// `Sites/CallSiteTable.FailedAttemptsAndPauses/retry_fill_random`. The framework requires the
// names to be unique.
std::string case_name(const testing::TestParamInfo<SiteCase>& info) {
  return std::string(info.param.name);
}

class CallSiteTable : public testing::TestWithParam<SiteCase> {};

TEST_P(CallSiteTable, RowOfTheTable) {
  const SiteCase& c = GetParam();
  const auto row = find_call_site(c.name);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->runner, c.runner);
  EXPECT_EQ(row->cancel, c.cancel);
  // Must stop the test here, because the next lines read through the optional. Rows without a
  // policy have no case in this list.
  ASSERT_TRUE(row->policy.has_value());
  EXPECT_EQ(row->policy->timeout, c.limit);
  EXPECT_EQ(row->policy->delay, c.pause);
  EXPECT_EQ(row->policy->attempts, c.attempts);
  EXPECT_EQ(row->policy->single_shot, c.single_shot);
}

// Leaves the job in the pool unfinished, so that the clock jumps to the limit. For
// `retry_scan_mod_files` the run must end at exactly 60 s with one job submitted.
TEST_P(CallSiteTable, JobStillRunningAtTheLimit) {
  const SiteCase& c = GetParam();
  if (c.runner == CallRunner::RetryAsync) {
    GTEST_SKIP() << "a request, not a pool job: the document fetch tests stall a real peer";
  }
  const SiteRun run = drive(c, false, false);
  ASSERT_TRUE(run.done);
  // This runner has a 10 s limit in its row but never uses the pool: the operation is over at the
  // instant it starts.
  if (c.runner == CallRunner::NoWork) {
    EXPECT_EQ(run.at, 0s);
    EXPECT_TRUE(run.submitted.empty());
    return;
  }
  // One submission is expected even where two attempts are allowed: for
  // `retry_fetch_workshop_details` the first job hangs to 10 s and no second one follows.
  EXPECT_EQ(run.at, c.limit);
  EXPECT_EQ(run.submitted.size(), 1u);
}

// Drops each job as soon as it reaches the pool, so every attempt fails without taking time and
// the pauses alone make up the length of the run.
TEST_P(CallSiteTable, FailedAttemptsAndPauses) {
  const SiteCase& c = GetParam();
  const SiteRun run = drive(c, true, false);
  ASSERT_TRUE(run.done);
  if (c.runner == CallRunner::NoWork) {
    EXPECT_TRUE(run.submitted.empty());
    return;
  }
  // A case with two attempts and a 1 s pause ends at 1 s; a case with one attempt has no pause to
  // wait for and ends at 0 s.
  const std::uint32_t attempts = c.single_shot ? 1 : c.attempts;
  // The last attempt fails at once: the operation ends one pause per earlier attempt in.
  EXPECT_EQ(run.at, c.pause * (attempts - 1));
  if (c.runner == CallRunner::RetryAsync) {
    return;  // no client: each attempt fails without a job
  }
  // The count shows that failures are retried as often as allowed, and no more. The loop then
  // checks the gap between neighbours, so it does nothing for a single attempt.
  ASSERT_EQ(run.submitted.size(), attempts);
  for (std::size_t i = 1; i < run.submitted.size(); ++i) {
    EXPECT_EQ(run.submitted[i] - run.submitted[i - 1], c.pause);
  }
}

// Raises the coordinator's signal before the call starts and leaves jobs hanging. A call that
// watches the signal ends at once, and one that does not must run on to its limit, which shows
// that the `cancel` column is true in practice.
TEST_P(CallSiteTable, CoordinatorSignal) {
  const SiteCase& c = GetParam();
  // Ends at 0 s without a job whatever signal it watches, so a run would prove nothing.
  if (c.runner == CallRunner::NoWork) {
    return;
  }
  const SiteRun run = drive(c, false, true);
  ASSERT_TRUE(run.done);
  if (c.cancel == CancelSource::Coordinator) {
    // Raised before the start: nothing reaches the pool.
    EXPECT_EQ(run.at, 0s);
    EXPECT_TRUE(run.submitted.empty());
  } else {
    // Nothing raises the call's own signal: only the limit ends the wait.
    EXPECT_EQ(run.at, c.limit);
    EXPECT_EQ(run.submitted.size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Sites, CallSiteTable, testing::ValuesIn(site_cases()), case_name);

// Guards the list and the table against drifting apart: no name twice in the table, a policy on
// exactly those rows that are not plain jobs, and a case for each row with a policy.
TEST(CallSites, EveryRowIsCheckedOrAPlainJob) {
  // Holds views, not copies. The names come from string literals, so they outlive the temporary
  // list that the loop below walks.
  std::set<std::string_view> checked;
  for (const auto& c : site_cases()) {
    checked.insert(c.name);
  }
  std::set<std::string_view> names;
  for (const CallSite& site : kCallSites) {
    EXPECT_TRUE(names.insert(site.name).second) << site.name << " twice";
    // Both kinds run with no limit and no retry, hence no policy and, below, no cancel signal
    // either.
    const bool plain = site.runner == CallRunner::PlainJob || site.runner == CallRunner::OwnThread;
    EXPECT_EQ(plain, !site.policy.has_value()) << site.name;
    EXPECT_TRUE(plain || checked.contains(site.name)) << site.name << " has no case";
    if (plain) {
      EXPECT_EQ(site.cancel, CancelSource::None) << site.name;
    }
  }
  // The table is the checked cases plus 24 rows without a policy. A new plain row means raising
  // the number here; a case whose row was removed also breaks the sum.
  EXPECT_EQ(checked.size() + 2 /* save settings, reload */ + 22, kCallSites.size());
}

// Pairs a call site and a way of failing with the exact words its caller must show.
struct WordsCase {
  const CallSite* site;
  OpFailure failure;
  std::string words;
};

// "timed out" only where the limit passed; a failed job keeps its own text.
TEST(CallSites, CallersWordsForNoValue) {
  const OpFailure dropped = OpFailure::failed(std::string(async::kJobDroppedText));
  // The rows cover three ways of wording: the failure's own text as it is, a lead-in before that
  // text, and a fixed sentence that replaces it. For example, listing running programs gives the
  // same words for a passed limit and for a dropped job.
  const std::vector<WordsCase> rows = {
      {&sites::find_steam_dir_in_steam_action, OpFailure::timed_out(), "timed out"},
      {&sites::find_steam_dir_in_steam_action, OpFailure::cancelled(), "cancelled"},
      {&sites::find_steam_dir_in_steam_action, dropped, "blocking job dropped before it ran"},
      {&sites::scan_mod_files, OpFailure::timed_out(), "timed out"},
      {&sites::scan_mod_files, OpFailure::failed("blocking job failed: bad_alloc"),
       "blocking job failed: bad_alloc"},
      {&sites::fill_random, OpFailure::failed("no system randomness"), "no system randomness"},
      {&sites::write_launch_journal, OpFailure::timed_out(),
       "launch journal not written: timed out"},
      {&sites::clear_launch_journal, dropped,
       "launch journal not written: blocking job dropped before it ran"},
      {&sites::gather_diagnostics, OpFailure::timed_out(), "diagnostics timed out"},
      {&sites::gather_diagnostics, OpFailure::cancelled(), "diagnostics cancelled"},
      {&sites::list_processes_in_running_programs, OpFailure::timed_out(),
       "could not list running programs"},
      {&sites::list_processes_in_running_programs, dropped, "could not list running programs"},
      {&sites::list_processes_in_redownload_mod, dropped, "the process list could not be read"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(fmt::format("{} {}", row.site->name, row.failure.text));
    EXPECT_EQ(no_value_words(*row.site, row.failure), row.words);
  }
  // A side effect's caller says "timed out" for a passed limit and a cancelled call alike.
  EXPECT_EQ(sites::start_game.no_value_text, "timed out");
  EXPECT_EQ(sites::list_processes_in_steam_close_wait.no_value_text, "");
}

}  // namespace
}  // namespace kovra::runtime

namespace kovra::runtime {
namespace {

using Text = std::expected<std::string, std::string>;

// Two layers can fail: the pool, when the job never ran, and the job itself through its own
// `Text`. Both are flattened into one result. The pool is held by reference, so it must outlive
// the coroutine.
asio::awaitable<Text> pool_attempt(async::BlockingPool& pool) {
  auto r = co_await async::run_job(pool, [] { return Text("value"); });
  if (!r) {
    co_return std::unexpected(r.error());
  }
  co_return *r;
}

TEST(RetryOutcomeValue, CopiesLikeAnyValue) {
  RetryOutcome<std::string> outcome = RetryOutcome<std::string>::ok("body");
  // A forwarding constructor template would match a non-const lvalue better than the copy
  // constructor does, so copying from a const object would not test the same thing.
  const RetryOutcome<std::string> copy(outcome);  // from a non-const lvalue
  EXPECT_EQ(copy, outcome);
  // Begins as cancelled, so the assignment has to replace the state as well as the value.
  RetryOutcome<std::string> assigned = RetryOutcome<std::string>::cancelled();
  assigned = outcome;
  EXPECT_EQ(assigned.value(), "body");
}

// A call's own signal outlives every holder but the operation: the caller's copy going away must
// not read as a raise, or every per-call operation would end "cancelled" at once.
TEST(PerCallSignal, OwnerGoneCountsAsNeverRaised) {
  test::ManualRuntime rt;
  std::optional<CancelSignal> callers(std::in_place);
  auto op =
      retry_with_policy(rt.clock, kReadPolicy, *callers, [&rt] { return pool_attempt(rt.pool); });
  // The operation is built but not yet started. Whatever it needs of the signal must already be
  // held inside it, because the caller's object is gone before its first step.
  callers.reset();
  auto r = rt.start(std::move(op));
  rt.drain();
  // Still waiting for the held job. Had the lost owner been taken for a raise, the operation would
  // already be over.
  EXPECT_FALSE(r->done());
  rt.pool.run_all();
  rt.drain();
  ASSERT_TRUE(r->done());
  EXPECT_EQ(*r->value, RetryOutcome<std::string>::ok("value"));
}

}  // namespace
}  // namespace kovra::runtime
