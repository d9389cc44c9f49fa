// Page commands sent back to back, without waiting for their answers: those that change one
// stored record take effect in the order they were called, whichever of their tasks starts first.

#include "app/commands/command_table.h"
#include "core/json/json.h"
#include "core/records/settings.h"
#include "platform/context/context.h"
#include "platform/storage/log.h"
#include "runtime/async/blocking_pool.h"
#include "runtime/async/clock.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/sign_in_attempts.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/app/commands/command_support.h"
#include "tests/support/fake_os_services.h"
#include "tests/support/temp_dir.h"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kovra::test {
namespace {

using namespace std::chrono_literals;

struct OrderRow {
  std::string_view command;
  std::string_view first_args;
  std::string_view second_args;
  std::function<std::string(const core::Settings&)> setting;
  std::string second_value;  // the setting after both calls
};

std::string text_or_none(const std::optional<std::string>& text) {
  return text.value_or("none");
}

// The first call's task starts only after the second call's task has run as far as it can, as two
// threads of a pool may start them: the second waits for the first's turn, and the second call's
// value is the one that stays, in the state and in the file.
TEST(CallOrder, ALaterCallOfOneCommandTakesEffectAfterAnEarlierOneThatStartsLater) {
  const OrderRow rows[] = {
      {"set_profile_name", R"({"name":"First"})", R"({"name":"Second"})",
       [](const core::Settings& s) { return text_or_none(s.profile_name); }, "Second"},
      {"set_language", R"({"language":"de"})", R"({"language":"pl"})",
       [](const core::Settings& s) {
         return s.language ? std::string(core::language_code(*s.language)) : "none";
       },
       "pl"},
      {"set_auto_update", R"({"on":true})", R"({"on":false})",
       [](const core::Settings& s) { return s.auto_update ? "on" : "off"; }, "off"},
  };
  for (const OrderRow& row : rows) {
    SCOPED_TRACE(row.command);
    CommandBed bed;
    bed.f.create();
    asio::io_context late;
    app::ShellValues late_values = bed.values();
    late_values.tasks = late.get_executor();
    auto first = std::make_shared<CallResult>();
    app::invoke_command(app::launcher_commands(), late_values, row.command,
                        core::json::parse(row.first_args).value(),
                        app::Responder([first](app::CommandAnswer a) {
                          ++first->answers;
                          first->answer = std::move(a);
                        }));
    auto second = bed.call(app::launcher_commands(), row.command, row.second_args);
    bed.settle();
    EXPECT_EQ(second->answers, 0) << "the second call ran before the first";

    for (std::size_t ran = 1; ran > 0;) {
      late.restart();
      ran = late.poll() + bed.f.rt.drain() + bed.f.rt.pool.run_all();
    }
    ASSERT_EQ(first->answers, 1);
    ASSERT_EQ(second->answers, 1);
    EXPECT_EQ(first->answer, (app::CommandAnswer{true, "null"}));
    EXPECT_EQ(second->answer, (app::CommandAnswer{true, "null"}));
    const core::Settings kept =
        bed.f.state([](const runtime::CoordinatorState& s) { return settings_area(s); });
    EXPECT_EQ(row.setting(kept), row.second_value);
    EXPECT_EQ(core::settings_from_bytes(bed.f.dir.read("data/settings.json")), kept);
  }
}

// The line is the command's own: a call of another command does not wait for it.
TEST(CallOrder, ACallOfAnotherCommandDoesNotWait) {
  CommandBed bed;
  bed.f.create();
  asio::io_context late;
  app::ShellValues late_values = bed.values();
  late_values.tasks = late.get_executor();
  app::invoke_command(app::launcher_commands(), late_values, "set_profile_name",
                      core::json::parse(R"({"name":"First"})").value(),
                      app::Responder([](app::CommandAnswer) {}));
  auto other = bed.call(app::launcher_commands(), "set_language", R"({"language":"pl"})");
  bed.settle();
  EXPECT_EQ(other->answers, 1);
  EXPECT_EQ(other->answer, (app::CommandAnswer{true, "null"}));
}

// A sign-in sent right after a sign-out, whose task starts later: the sign-in waits for the
// sign-out, finds the key gone and starts its attempt, where run first it would have been refused
// as already signed in and the player left signed out.
TEST(CallOrder, ASignInSentAfterASignOutFindsTheKeyGone) {
  CommandBed bed;
  bed.f.use_site();
  bed.f.config.signin_browser_wait = runtime::Duration::zero();
  bed.f.create();
  bed.f.state([](runtime::CoordinatorState& s) { community_area(s).sign_in_key.key = "a key"; });
  asio::io_context late;
  app::ShellValues late_values = bed.values();
  late_values.tasks = late.get_executor();
  auto out = std::make_shared<CallResult>();
  app::invoke_command(app::launcher_commands(), late_values, "sign_out",
                      core::json::parse("{}").value(), app::Responder([out](app::CommandAnswer a) {
                        ++out->answers;
                        out->answer = std::move(a);
                      }));
  auto in = bed.call(app::launcher_commands(), "sign_in", R"({"language":"en"})");
  bed.settle();
  EXPECT_EQ(in->answers, 0) << "the sign-in ran before the sign-out";

  // The sign-out's logout request answers from a thread of its own, into the late context.
  for (int step = 0; step < 2000 && (out->answers == 0 || in->answers == 0); ++step) {
    late.restart();
    if (late.poll() + bed.f.rt.drain() + bed.f.rt.pool.run_all() > 0)
      continue;
    late.restart();
    const auto guard = asio::make_work_guard(late);
    (void)late.run_one_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(out->answers, 1);
  ASSERT_EQ(in->answers, 1);
  EXPECT_EQ(out->answer, (app::CommandAnswer{true, "null"}));
  EXPECT_EQ(in->answer, (app::CommandAnswer{true, "null"}));
  EXPECT_EQ(bed.f.state([](const runtime::CoordinatorState& s) {
    return std::pair(community_area(s).sign_in_key.key, community_area(s).sign_in_key.attempt_id);
  }),
            std::pair(std::optional<std::string>(), std::uint64_t{1}));
  EXPECT_EQ(bed.f.os.programs->spawned().size(), 1U) << "the browser was not opened";
}

// The launcher's own runtime: command tasks on a pool of four threads and the blocking work on
// threads of its own, as the program runs them.
class PooledLauncher {
 public:
  explicit PooledLauncher(std::optional<std::string> site = std::nullopt) {
    auto log = platform::open_log_writer(dir / "data/logs", wall);
    EXPECT_TRUE(log);
    auto context = std::make_shared<const platform::PlatformContext>(
        std::move(*log), dir / "data", std::unexpected(std::string("no client")), os.services(),
        dir / "steam");
    runtime::CoordinatorConfig config = runtime::default_durations();
    config.version = "0.1.5";
    config.builtin_servers = "[]\n";
    config.site_url = std::move(site);
    coordinator = runtime::Coordinator::create(std::move(context), std::move(config),
                                               {clock, *wall, blocking});
    values = {.c = coordinator, .app = nullptr, .state = nullptr, .tasks = workers.get_executor()};
  }
  PooledLauncher(const PooledLauncher&) = delete;
  PooledLauncher& operator=(const PooledLauncher&) = delete;
  ~PooledLauncher() {
    values = {};
    coordinator.reset();
    workers.join();
  }

  // Sends the calls one after another without waiting, then waits (bounded) for all answers.
  void send_all(std::string_view command, const std::vector<std::string>& args_json) {
    std::vector<std::pair<std::string_view, std::string>> calls;
    for (const auto& args : args_json)
      calls.emplace_back(command, args);
    send_all(calls);
  }
  // The same for calls of several commands, each a name with its arguments.
  void send_all(const std::vector<std::pair<std::string_view, std::string>>& calls) {
    struct Tally {
      std::mutex mutex;
      std::condition_variable changed;
      std::size_t answered = 0;
      std::size_t refused = 0;
    };
    const auto tally = std::make_shared<Tally>();
    for (const auto& [command, args] : calls) {
      app::invoke_command(app::launcher_commands(), values, command,
                          core::json::parse(args).value(),
                          app::Responder([tally](app::CommandAnswer a) {
                            {
                              const std::lock_guard lock(tally->mutex);
                              ++tally->answered;
                              tally->refused += a.ok ? 0 : 1;
                            }
                            tally->changed.notify_all();
                          }));
    }
    std::unique_lock lock(tally->mutex);
    EXPECT_TRUE(
        tally->changed.wait_for(lock, 2min, [&] { return tally->answered == calls.size(); }))
        << tally->answered << " of " << calls.size() << " answered";
    EXPECT_EQ(tally->refused, 0U);
  }

  std::optional<std::string> profile_name() const {
    return coordinator->with_state(
        [](const runtime::CoordinatorState& s) { return settings_area(s).profile_name; });
  }

  TempDir dir;
  FakeOs os;
  asio::thread_pool workers{4};
  runtime::async::SteadyClock clock;
  std::shared_ptr<const platform::WallClock> wall = platform::system_wall_clock();
  runtime::async::ThreadBlockingPool blocking;
  std::shared_ptr<runtime::Coordinator> coordinator;
  app::ShellValues values;
};

std::string name_args(std::string_view name) {
  return R"({"name":")" + std::string(name) + R"("})";
}

// Pairs sent back to back, and a burst: the last call's name is the one that stays, in the state
// and in the file.
TEST(CallOrder, CallsSentBackToBackOnAPoolOfThreadsEndOnTheLastCallsValue) {
  PooledLauncher launcher;
  int wrong = 0;
  for (int pair = 0; pair < 200; ++pair) {
    const std::string a = "First" + std::to_string(pair);
    const std::string b = "Second" + std::to_string(pair);
    launcher.send_all("set_profile_name", {name_args(a), name_args(b)});
    wrong += launcher.profile_name() == b ? 0 : 1;
  }
  EXPECT_EQ(wrong, 0) << "pairs that ended on the first call's name";

  std::vector<std::string> burst;
  for (int call = 0; call < 1000; ++call)
    burst.push_back(name_args("Burst" + std::to_string(call)));
  launcher.send_all("set_profile_name", burst);
  EXPECT_EQ(launcher.profile_name(), "Burst999");
  EXPECT_NE(launcher.dir.read("data/settings.json").find(R"("profile_name": "Burst999")"),
            std::string::npos);
}

// The sign-in key and its attempt as the pairs below look at them.
struct SignInSeen {
  bool signed_in = false;
  bool attempt_running = false;
  bool operator==(const SignInSeen&) const = default;
};

// Sign-out and sign-in pairs sent back to back, in both orders, on a pool of threads: the last call
// decides. A sign-in last leaves the player signed out with a new attempt running (it is never
// refused as already signed in); a sign-out last leaves no key and no attempt.
TEST(CallOrder, SignOutAndSignInSentBackToBackEndAsTheLastCallSays) {
  PooledLauncher launcher("https://site.kovra.test/");
  const auto seen = [&launcher] {
    return launcher.coordinator->with_state([](const runtime::CoordinatorState& s) {
      const auto& record = community_area(s).sign_in_key;
      return SignInSeen{record.key.has_value(),
                        record.attempt != nullptr && !record.attempt->closed.load()};
    });
  };
  const auto sign_in_as_before = [&launcher] {
    launcher.coordinator->with_state(
        [](runtime::CoordinatorState& s) { community_area(s).sign_in_key.key = "a key"; });
  };
  const std::pair<std::string_view, std::string> sign_out{"sign_out", "{}"};
  const std::pair<std::string_view, std::string> sign_in{"sign_in", R"({"language":"en"})"};
  int wrong = 0;
  for (int pair = 0; pair < 30; ++pair) {
    sign_in_as_before();
    launcher.send_all({sign_out, sign_in});
    wrong += seen() == SignInSeen{false, true} ? 0 : 1;
  }
  EXPECT_EQ(wrong, 0) << "sign-out, sign-in pairs that did not end with a sign-in running";
  wrong = 0;
  for (int pair = 0; pair < 30; ++pair) {
    launcher.send_all({sign_in, sign_out});
    wrong += seen() == SignInSeen{false, false} ? 0 : 1;
  }
  EXPECT_EQ(wrong, 0) << "sign-in, sign-out pairs that did not end signed out with no attempt";
}

}  // namespace
}  // namespace kovra::test
