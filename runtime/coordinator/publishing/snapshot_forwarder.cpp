#include "runtime/coordinator/publishing/snapshot_forwarder.h"

#include <cstdint>
#include <variant>

namespace kovra::runtime {

namespace {

GameWindowFacts game_window_facts(const core::Snapshot& snapshot) {
  const auto& body = snapshot.body;
  bool launch_failed = false;
  if (body.launch_problem) {
    const auto& problem = body.launch_problem->value;
    launch_failed = std::holds_alternative<core::Problem::LaunchTimedOut>(problem) ||
                    std::holds_alternative<core::Problem::BattleyeFailed>(problem) ||
                    std::holds_alternative<core::Problem::GameExitedEarly>(problem);
  }
  return {.game_running = body.game_running,
          .launching = body.launching,
          .launch_failed = launch_failed};
}

// A sign-in finished or failed, perhaps while the window was away: the player should see it. The
// same problem twice in a row brings the window back once.
bool sign_in_needs_window(const core::SignIn& now, const core::SignIn& before) {
  const bool signed_in =
      now.state == core::SignInState::SignedIn && before.state != core::SignInState::SignedIn;
  const bool new_problem = now.problem.has_value() && now.problem != before.problem;
  return signed_in || new_problem;
}

}  // namespace

asio::awaitable<void> forward_snapshots(std::shared_ptr<WindowPort> window,
                                        async::WatchReceiver<core::Snapshot> receiver) {
  WindowFollowState follow;
  // The screen asks for the first value itself when it starts; the window only follows it.
  auto first = receiver.get();
  window->follow_game_window(follow, game_window_facts(first));
  core::SignIn last_sign_in = first.body.sign_in;
  std::uint64_t last_seq = first.seq;

  for (;;) {
    const bool changed = co_await receiver.changed();
    if (!changed) {
      co_return;
    }
    // Values sent while this task was busy are skipped: only the latest counts.
    auto snapshot = receiver.get();
    // Sequence numbers only rise; anything else is not news to the screen, which would drop it.
    if (snapshot.seq <= last_seq) {
      continue;
    }
    last_seq = snapshot.seq;
    window->follow_game_window(follow, game_window_facts(snapshot));
    if (sign_in_needs_window(snapshot.body.sign_in, last_sign_in)) {
      window->restore_main_window();
    }
    last_sign_in = snapshot.body.sign_in;
    window->emit_snapshot(snapshot);
  }
}

}  // namespace kovra::runtime
