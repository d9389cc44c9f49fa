#pragma once

// The signed-in account's part of the coordinator, for the sign-in flow and the jobs that use the
// community site's key (the account confirmation, the played time, the staff list) and for the
// Steam watcher, which reads the account Steam is signed in with and starts those jobs.

#include "core/snapshot/community.h"
#include "runtime/async/async_mutex.h"
#include "runtime/async/spawn.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/sign_in_state.h"
#include "runtime/coordinator/worker_port.h"
#include "runtime/ops/network_reads.h"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::runtime {

struct SelectionAreas;

struct AccountAreas {
  SignInRecord& sign_in_key;
  PlayedWatch& played_watch;
  StaffWatch& staff_watch;
  SteamState& steam;      // the account Steam on this computer is signed in with
  const GameState& game;  // the played time is asked only while nobody plays
  // What the selection's followers read besides, when the key changes.
  const core::Settings& settings;
  const ServerListState& server_list;
  const InstanceDocsState& instance_docs;

  static AccountAreas of(CoordinatorState& s) {
    auto& community = community_area(s);
    return {community.sign_in_key, community.played_watch, community.staff_watch,
            steam_area(s),         game_area(s),           settings_area(s),
            server_list_area(s),   instance_docs_area(s)};
  }
  [[nodiscard]] SelectionAreas selection() const;
};

class AccountPort : public WorkerPort<AccountAreas> {
 public:
  using WorkerPort::WorkerPort;
  // No coordinator yet: a record that is filled in before its flow starts.
  AccountPort() : WorkerPort(nullptr) {}

  // The sign-in's action lock; none when the wait was cancelled.
  [[nodiscard]] asio::awaitable<std::optional<async::AsyncMutex::Guard>> lock_signin() const;

  // Runs `change` on the sign-in record under the state lock; when it changed the key (it returns
  // true), what follows the sign-in follows in the same section: the weather and admission
  // targets and the played-time watch. Whether it changed the key.
  bool change_sign_in(const std::function<bool(SignInRecord&)>& change) const;

  // The sign-in attempt with this id is still the current one and not closed.
  [[nodiscard]] bool attempt_running(std::uint64_t attempt_id) const;
  // Moves the running attempt with this id on to `phase` and publishes; whether it still runs.
  [[nodiscard]] bool reach_attempt_phase(std::uint64_t attempt_id, core::SignInPhase phase) const;
  // Ends the attempt with this id with its problem and publishes, unless a newer one runs.
  void end_attempt(std::uint64_t attempt_id, std::optional<core::SignInProblem> problem) const;
  // Ends the attempt with this id as one that nothing came back for within its wait.
  void expire_attempt(std::uint64_t attempt_id) const;
  // Ends `key` on the site, as a task of its own on `ex`.
  void spawn_site_logout(const asio::any_io_executor& ex, std::string key,
                         std::string_view site_base) const;
};

}  // namespace kovra::runtime
