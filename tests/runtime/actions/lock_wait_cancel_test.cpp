// A body whose wait for an action lock is cancelled while in line (its command dropped, or the
// coordinator stopping) ends there, with an answer: it never touches what the lock guards once it
// is free.

#include "core/records/settings.h"
#include "runtime/actions/command_frame.h"
#include "runtime/actions/steam_commands.h"
#include "runtime/actions/update_commands.h"
#include "runtime/coordinator/settings_port.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/coordinator/state/updates_state.h"
#include "runtime/steam/steam_process.h"
#include "tests/runtime/actions/actions_fixture.h"
#include "tests/runtime/actions/scripted_updater.h"

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

using runtime::ActionResult;
using runtime::Coordinator;
using runtime::CoordinatorState;

// One case of the table: the lock its body has to wait for, and a factory for that body. Since
// lock is a plain function pointer, the lambda given for it cannot capture anything.
struct Row {
  std::string name;
  runtime::async::AsyncMutex& (*lock)(Coordinator&);
  std::function<asio::awaitable<void>(std::shared_ptr<Coordinator>)> body;
};

// Gives a body that answers an ActionResult the void type that Row::body needs. An exception still
// passes through the co_await, so the test below would see it.
asio::awaitable<void> answer_dropped(asio::awaitable<ActionResult> body) {
  auto running = std::move(body);
  const ActionResult dropped = co_await std::move(running);
  static_cast<void>(dropped);
}

TEST(LockWaitCancelled, TheBodyEndsBeforeTouchingWhatTheLockGuards) {
  const std::vector<Row> rows = {
      {"steam phase mark", [](Coordinator& c) -> auto& { return c.steam_phase_lock; },
       [](std::shared_ptr<Coordinator> c) {
         return runtime::mark_steam_phase(std::move(c), runtime::SteamPhaseUpdate::Started);
       }},
      {"start Steam", [](Coordinator& c) -> auto& { return c.steam_start_lock; },
       [](std::shared_ptr<Coordinator> c) {
         return answer_dropped(runtime::start_steam(std::move(c)));
       }},
      {"restart Steam", [](Coordinator& c) -> auto& { return c.process_lock; },
       [](std::shared_ptr<Coordinator> c) {
         return answer_dropped(runtime::restart_steam(std::move(c)));
       }},
      {"install update", [](Coordinator& c) -> auto& { return c.process_lock; },
       [](std::shared_ptr<Coordinator> c) {
         return answer_dropped(runtime::install_launcher_update(std::move(c), false));
       }},
      {"settings change", [](Coordinator& c) -> auto& { return c.settings_lock; },
       [](std::shared_ptr<Coordinator> c) {
         // Had this change run, it would show both in the settings file and in the server_id in
         // state, which are compared below.
         return answer_dropped(runtime::save_settings_change(
             std::move(c), [](core::Settings& s) { s.server_id = "other"; }));
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ActionsFixture a;
    // An offered update and a game-free process list: the install gets as far as its lock.
    auto updater = std::make_shared<ScriptedUpdater>();
    a.s.f.config.updater = updater;
    a.s.f.os.processes->images = std::vector<std::string>{"explorer.exe"};
    a.create();
    a.s.f.state([](CoordinatorState& s) { updates_area(s).available_update = "1.2.0"; });
    const auto phase_before = a.phase();
    const auto settings_before = a.settings_file();
    const auto server_before =
        a.s.f.state([](const CoordinatorState& s) { return settings_area(s).server_id; });
    // Taken before the body is spawned, so that the body has to queue. Without the lock held here
    // the row would say nothing about waiting.
    auto held = row.lock(*a.c()).try_lock();
    ASSERT_TRUE(held.has_value());

    asio::cancellation_signal cancel;
    // Shared with the completion handler, which owns copies of both pointers and so can write
    // through them whenever it runs.
    auto ended = std::make_shared<bool>(false);
    auto thrown = std::make_shared<std::exception_ptr>();
    asio::co_spawn(
        a.s.f.rt.io, row.body(a.c()),
        asio::bind_cancellation_slot(cancel.slot(), [ended, thrown](std::exception_ptr error) {
          *thrown = std::move(error);
          *ended = true;
        }));
    // Lets the body run up to its place in the line, so that the cancellation meets a waiting body
    // and not one that has yet to start.
    a.s.settle();
    // A coroutine started by co_spawn reacts to terminal cancellation by default, and not to the
    // weaker kinds.
    cancel.emit(asio::cancellation_type::terminal);
    a.s.settle();
    // Released only after the cancellation was handled: a body still in line would get the lock
    // here, go on, and fail the expectations below.
    held.reset();
    a.s.settle();

    EXPECT_TRUE(*ended);
    // Null means the body returned normally, so the cancellation did not leave it as an exception.
    EXPECT_FALSE(*thrown);
    // A cancelled waiter must not end up owning the lock, or later commands would wait in vain.
    EXPECT_FALSE(row.lock(*a.c()).locked());
    EXPECT_EQ(a.phase(), phase_before);
    EXPECT_TRUE(a.s.spawned_args().empty());
    EXPECT_EQ(a.settings_file(), settings_before);
    EXPECT_EQ(a.s.f.state([](const CoordinatorState& s) { return settings_area(s).server_id; }),
              server_before);
    EXPECT_EQ(a.s.f.state([](const CoordinatorState& s) { return updates_area(s).install_count; }),
              0u);
    EXPECT_TRUE(updater->installs_asked.empty());
  }
}

}  // namespace
}  // namespace kovra::test
