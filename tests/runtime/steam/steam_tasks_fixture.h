#pragma once

// A coordinator with a Steam folder on disk, one listed server and a scripted system, for the Steam
// and mods tasks: start a task, let its jobs run, move the clock, read the state and the log.

#include "core/records/settings.h"
#include "core/snapshot/readiness.h"
#include "core/steam/steam_restart.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/support/coordinator_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kovra::test {

class SteamTasksFixture {
 public:
  SteamTasksFixture() {
    f.os.places->steam_default = steam_dir();
    f.dir.write("steam/steam.exe", "");
    running({"explorer.exe", "steam.exe"});
  }

  // Creates the coordinator with the server "eu-1" listed and selected.
  runtime::Coordinator& create() {
    f.create();
    f.state([](runtime::CoordinatorState& s) {
      core::Server server;
      server.id = "eu-1";
      server.name = "EU 1";
      server.host = "203.0.113.5";
      server.port = 2302;
      server_list_area(s).servers = {server};
      settings_area(s).server_id = "eu-1";
    });
    logged_at_creation_ = f.log_lines().size();
    return f.coordinator();
  }

  // The lines logged since create().
  [[nodiscard]] std::vector<std::string> lines() const {
    auto all = f.log_lines();
    all.erase(all.begin(),
              all.begin() + static_cast<std::ptrdiff_t>(std::min(logged_at_creation_, all.size())));
    return all;
  }

  [[nodiscard]] std::filesystem::path steam_dir() const { return f.dir / "steam"; }

  // The process list the system gives.
  void running(std::vector<std::string> names) {
    f.os.processes->images = std::optional<std::vector<std::string>>(std::move(names));
  }
  // The system gives no process list at all.
  void no_process_list() {
    f.os.processes->images = std::optional<std::optional<std::vector<std::string>>>(std::nullopt);
  }

  // Starts a task without a result; done once it ended.
  std::shared_ptr<Finished<bool>> start(asio::awaitable<void> task) {
    return f.rt.start(ended(std::move(task)));
  }

  // Runs ready handlers and every job the pool holds until neither has anything left.
  void settle() {
    for (;;) {
      f.rt.drain();
      if (f.rt.pool.run_all() == 0) {
        f.rt.drain();
        return;
      }
    }
  }

  // Settles until `done`, also waiting for answers of real peers on other threads. A sleep due
  // within `pause` (a pause between two attempts) is let pass; longer ones are limits.
  template <class T>
  void settle_until(const std::shared_ptr<Finished<T>>& finished,
                    std::chrono::seconds pause = std::chrono::seconds(0)) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!finished->done() && std::chrono::steady_clock::now() < give_up) {
      settle();
      const auto next = f.rt.clock.next_deadline();
      if (next && *next - f.rt.clock.now() <= pause) {
        f.rt.clock.advance_to(*next);
      }
      if (!finished->done()) {
        std::this_thread::yield();
      }
    }
    ASSERT_TRUE(finished->done());
  }

  [[nodiscard]] std::vector<std::string> spawned_args() const {
    std::vector<std::string> out;
    for (const auto& command : f.os.programs->spawned()) {
      std::string line = command.program.filename().string();
      for (const auto& arg : command.args) {
        line += " " + arg;
      }
      out.push_back(line);
    }
    return out;
  }

  // Lists "eu-2" beside "eu-1" and selects it.
  static void select_another_server(runtime::CoordinatorState& s) {
    core::Server other = server_list_area(s).servers.front();
    other.id = "eu-2";
    server_list_area(s).servers.push_back(other);
    settings_area(s).server_id = "eu-2";
  }

  // A readiness record of "eu-1" whose mods wait for an update that only a Steam restart starts.
  static core::Readiness update_pending(std::vector<std::string> ids) {
    core::Readiness r;
    r.server_id = "eu-1";
    r.state = core::ReadinessState::ModsNotReady;
    r.notice = core::Problem::ModsUpdatePending{static_cast<std::uint32_t>(ids.size())};
    for (auto& id : ids) {
      r.mods.push_back(mod(id, core::ModState::UpdatePending, "1"));
    }
    return r;
  }

  // A readiness record of "eu-1" with these mods missing.
  static core::Readiness missing(std::vector<std::string> ids) {
    core::Readiness r;
    r.server_id = "eu-1";
    r.state = core::ReadinessState::ModsNotReady;
    r.notice = core::Problem::ModsMissing{static_cast<std::uint32_t>(ids.size())};
    r.passport = core::PassportState{core::PassportState::Accepted{7, "1.28", false}};
    for (auto& id : ids) {
      r.mods.push_back(mod(id, core::ModState::Missing, std::nullopt));
    }
    return r;
  }

  static core::ModEntry mod(const std::string& id, core::ModState state,
                            std::optional<std::string> local) {
    core::ModEntry entry;
    entry.id = id;
    entry.name = "mod " + id;
    entry.state = state;
    entry.local = std::move(local);
    entry.server = "2";
    entry.workshop = "2";
    return entry;
  }

  static core::ModKeyList keys(const std::vector<std::string>& ids) {
    core::ModKeyList out;
    for (const auto& id : ids) {
      out.push_back(core::ModKey{id, "2"});
    }
    return out;
  }

  CoordinatorFixture f;

 private:
  std::size_t logged_at_creation_ = 0;

  static asio::awaitable<bool> ended(asio::awaitable<void> task) {
    co_await std::move(task);
    co_return true;
  }
};

}  // namespace kovra::test
