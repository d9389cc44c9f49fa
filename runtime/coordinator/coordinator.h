#pragma once

// The one shared object behind every command and background loop: the fixed configuration, the
// platform context, the published snapshot, the cancel signal, the state behind its lock, the wake
// signals of the loops and the locks that serialise whole actions and file access.
//
// Lock order, for every path:
//   1. an action lock (at most these pairs together, in this order: process_lock before
//      steam_start_lock, vpn_lock before settings_lock, settings_lock before mods_lock);
//   2. documents_lock, then revisions_lock;
//   3. the state lock (with_state), last, for short sections that never wait.
// read_marks_lock is taken before the state lock; launch_journal_lock is taken alone, inside the
// journal's blocking jobs, with no other lock held.

#include "core/snapshot/snapshot.h"
#include "platform/base/clock.h"
#include "platform/context/context.h"
#include "runtime/async/async_env.h"
#include "runtime/async/async_mutex.h"
#include "runtime/async/call_line.h"
#include "runtime/async/cancel_signal.h"
#include "runtime/async/mutex.h"
#include "runtime/async/wake_signal.h"
#include "runtime/async/watch.h"
#include "runtime/coordinator/config/coordinator_config.h"

#include <asio/awaitable.hpp>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace kovra::runtime {

namespace detail {
template <class T>
struct IsAwaitable : std::false_type {};
template <class T, class E>
struct IsAwaitable<asio::awaitable<T, E>> : std::true_type {};
}  // namespace detail

// The nine background loops, in the order the run joins them.
enum class LoopId : std::uint8_t {
  Readiness,
  LiveServers,
  SteamWatch,
  Catalog,
  AutoUpdate,
  News,
  Weather,
  Admission,
  PlayedSignin,
};
inline constexpr std::size_t kLoopCount = 9;

struct CoordinatorState;
struct ServerListMemo;
class PassportChecks;

class Coordinator {
  struct Token {};

 public:
  // Reads the stored files, builds the state, loads the server list and publishes the first
  // snapshot (seq 1). Never fails: whatever cannot be read degrades to its default. Blocks for the
  // file reads; runs before any loop.
  [[nodiscard]] static std::shared_ptr<Coordinator> create(
      std::shared_ptr<const platform::PlatformContext> platform, CoordinatorConfig config,
      async::AsyncEnv env);

  Coordinator(Token, std::shared_ptr<const platform::PlatformContext> platform,
              CoordinatorConfig config, async::AsyncEnv env, CoordinatorState state,
              core::Snapshot first);
  Coordinator(const Coordinator&) = delete;
  Coordinator& operator=(const Coordinator&) = delete;
  ~Coordinator();

  // Runs `f` on the state with the state lock held and returns its result. `f` is plain code: a
  // coroutine could hold the lock across a wait, so none is accepted, and `f` returns values, not
  // references into the state. The lock is released however `f` ends, an exception included.
  template <class F>
  decltype(auto) with_state(F&& f) {
    using R = std::invoke_result_t<F, CoordinatorState&>;
    static_assert(!detail::IsAwaitable<std::remove_cvref_t<R>>::value,
                  "the state lock is never held across a wait");
    static_assert(!std::is_reference_v<R>, "nothing of the state leaves the lock by reference");
    async::MutexLock lock(state_lock_);
    return std::forward<F>(f)(*state_);
  }
  template <class F>
  decltype(auto) with_state(F&& f) const {
    using R = std::invoke_result_t<F, const CoordinatorState&>;
    static_assert(!detail::IsAwaitable<std::remove_cvref_t<R>>::value,
                  "the state lock is never held across a wait");
    static_assert(!std::is_reference_v<R>, "nothing of the state leaves the lock by reference");
    async::MutexLock lock(state_lock_);
    return std::forward<F>(f)(std::as_const(*state_));
  }

  [[nodiscard]] const platform::PlatformContext& context() const { return *platform; }
  [[nodiscard]] async::Clock& clock() const { return env.clock; }
  [[nodiscard]] const platform::WallClock& wall() const { return env.wall; }
  [[nodiscard]] async::BlockingPool& pool() const { return env.pool; }
  // Time since creation, on the monotonic clock.
  [[nodiscard]] Duration uptime() const { return env.clock.now() - created; }
  void log_line(std::string_view line) const { platform->log_line(line); }

  // Rounds a loop has started since creation: shows that a loop is alive and how often it runs.
  [[nodiscard]] std::uint64_t rounds(LoopId loop) const {
    return rounds_[static_cast<std::size_t>(loop)].load();
  }
  void count_round(LoopId loop) { rounds_[static_cast<std::size_t>(loop)].fetch_add(1); }

  const CoordinatorConfig config;
  const async::AsyncEnv env;
  const async::Clock::time_point created;
  const std::shared_ptr<const platform::PlatformContext> platform;
  async::WatchSender<core::Snapshot> snapshot_channel;
  const async::CancelSignal cancel;

  // Wake signals, one per waking loop.
  async::WakeSignal wake;  // readiness
  async::WakeSignal wake_live_servers;
  async::WakeSignal wake_steam_watch;
  async::WakeSignal wake_news;
  async::WakeSignal wake_weather;
  async::WakeSignal wake_admission;
  async::WakeSignal wake_played;

  // Action locks (see the lock order above).
  async::AsyncMutex news_lock;
  async::AsyncMutex process_lock;
  async::AsyncMutex vpn_lock;
  async::AsyncMutex steam_start_lock;
  async::AsyncMutex settings_lock;
  async::AsyncMutex update_check_lock;
  async::AsyncMutex signin_lock;
  async::AsyncMutex steam_phase_lock;  // the Steam phase record against the readiness evaluation
  async::AsyncMutex mods_lock;

  // The page's commands that change a stored record take effect in the order they were called,
  // though each runs as a task of its own: the dispatcher makes each such call join its command's
  // line as it is called, and the task runs its body at its turn (the command table).
  // The action locks order the bodies as before.
  async::CallLines command_calls;

  // Plain locks around files, taken on the blocking pool.
  async::Mutex documents_lock;  // catalog, server list files, stored passports
  const std::shared_ptr<ServerListMemo> server_list_memo;  // used under documents_lock
  const std::shared_ptr<PassportChecks> passport_checks;   // the readiness rounds' answers
  async::Mutex revisions_lock;                             // "state/revisions.json"
  async::Mutex launch_journal_lock;
  async::Mutex read_marks_lock;

 private:
  std::array<std::atomic<std::uint64_t>, kLoopCount> rounds_{};
  mutable async::Mutex state_lock_;
  // Apart, so that this header does not carry the state's areas to every file that names the
  // coordinator (see state/state_areas.h).
  const std::unique_ptr<CoordinatorState> state_ KOVRA_PT_GUARDED_BY(state_lock_);
};

// Why the record of accepted document revisions ("state/revisions.json") cannot be used: the file's
// path, the read's failure `detail`, and what the player can do about it.
[[nodiscard]] std::string revisions_unreadable_text(const std::filesystem::path& data_dir,
                                                    std::string_view detail);

// Whether the anti-cheat relay lines are in the hosts file, and whether this launcher wrote them.
struct RelayState {
  bool active = false;
  bool managed = false;
  bool operator==(const RelayState&) const = default;
};

// No hosts text: neither. With a relay address that reads as IPv4, active means the launcher's line
// points the anti-cheat host at it; without one, active follows managed.
[[nodiscard]] RelayState relay_state_from_hosts(const std::optional<std::string>& hosts,
                                                const std::optional<std::string>& relay_address);

// Only one elevated action runs at a time in the whole process.
inline constexpr std::string_view kAdminActionBusy =
    "another administrator action is still in progress";

// Holds the process-wide administrator flag for one elevated action and clears it when it ends,
// on every path. An elevated run that ended unfinished keeps the flag with keep_running(): whoever
// waits for that process clears it later with end_admin_action().
class AdminActionGuard {
 public:
  AdminActionGuard(AdminActionGuard&& other) noexcept
      : armed_(std::exchange(other.armed_, false)) {}
  AdminActionGuard& operator=(AdminActionGuard&&) = delete;
  AdminActionGuard(const AdminActionGuard&) = delete;
  AdminActionGuard& operator=(const AdminActionGuard&) = delete;
  ~AdminActionGuard();

  // Lets go without clearing the flag.
  void keep_running() { armed_ = false; }

 private:
  friend std::expected<AdminActionGuard, std::string> begin_admin_action();
  AdminActionGuard() = default;
  bool armed_ = true;
};

// Sets the flag; refused with kAdminActionBusy when it was set already (it then stays set for the
// action that holds it).
[[nodiscard]] std::expected<AdminActionGuard, std::string> begin_admin_action();
// Clears the flag.
void end_admin_action();
[[nodiscard]] bool admin_action_running();

}  // namespace kovra::runtime
