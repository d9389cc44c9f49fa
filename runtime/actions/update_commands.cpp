#include "runtime/actions/update_commands.h"

#include "core/json/log_form.h"
#include "core/launch/play_gate.h"
#include "runtime/async/waits.h"
#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/documents/programs_and_documents.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/updates_state.h"
#include "runtime/steam/mods_request.h"

#include <fmt/format.h>

#include <utility>

namespace kovra::runtime {

namespace {

using core::Action;
using core::Problem;

// The updater's operations as tasks that keep the updater alive: a check abandoned at the cancel
// signal may still be running after its caller has gone.
asio::awaitable<UpdateCheckOutcome> updater_check(std::shared_ptr<LauncherUpdater> updater) {
  auto checking = updater->check();
  auto outcome = co_await std::move(checking);
  co_return outcome;
}

using InstallOutcome = std::expected<std::unique_ptr<PreparedInstall>, std::string>;

asio::awaitable<InstallOutcome> updater_install(std::shared_ptr<LauncherUpdater> updater,
                                                std::string version) {
  auto installing = updater->install(std::move(version));
  auto outcome = co_await std::move(installing);
  co_return outcome;
}

Problem update_failed(std::string detail) {
  return core::action_failed_from_string(Action::UpdateLauncher, std::move(detail));
}

// Download, a second look at the running programs, and the install step on the blocking pool.
asio::awaitable<ActionResult> download_and_install(UpdatePort port,
                                                   std::shared_ptr<LauncherUpdater> updater,
                                                   std::string version) {
  // The download is never cut short by the launcher closing: only its own limit ends it.
  const async::CancelSignal never;
  auto download = updater_install(std::move(updater), version);
  auto racing = async::run_or_cancel(port.clock(), never, kUpdateInstallLimit, std::move(download));
  auto raced = co_await std::move(racing);
  if (!raced.has_value()) {
    co_return std::unexpected(update_failed(std::string(kTimedOutText)));
  }
  InstallOutcome prepared = std::move(raced.get());
  if (!prepared) {
    co_return std::unexpected(update_failed(std::move(prepared.error())));
  }
  // The package is dropped unrun when the game may have started meanwhile.
  auto listing = list_running_programs(port.env(), port.platform());
  const std::expected<bool, Problem> running = co_await std::move(listing);
  if (!running) {
    co_return std::unexpected(running.error());
  }
  if (*running) {
    co_return std::unexpected(Problem(Problem::Running{}));
  }
  port.log_line(fmt::format("launcher update: installing {}", version));
  std::shared_ptr<PreparedInstall> step = std::move(*prepared);
  auto job = [step] { return step->run(); };
  auto running_step = async::run_job(port.env().pool, std::move(job));
  async::JobResult<std::string> ended = co_await std::move(running_step);
  if (!ended) {
    co_return std::unexpected(update_failed(std::move(ended.error())));
  }
  // The step returns only when installing failed; without a text it ended without error.
  if (!ended->empty()) {
    co_return std::unexpected(update_failed(std::move(*ended)));
  }
  co_return ActionResult{};
}

// Ends the install in the state on every way out, a throw or a dropped task included: a flag left
// set would keep Play answering LAUNCHER_UPDATING and the mods tasks waiting until the next start.
// An end that is not finished counts as a failed install.
class InstallEnd {
 public:
  explicit InstallEnd(UpdatePort port) : port_(std::move(port)) {}
  InstallEnd(const InstallEnd&) = delete;
  InstallEnd& operator=(const InstallEnd&) = delete;
  ~InstallEnd() { finish(true); }

  void finish(bool failed) {
    if (!port_) {
      return;
    }
    port_->with_areas([&](UpdateAreas& a) {
      a.updates.update_installing = false;
      a.updates.update_install_failed = failed;
    });
    port_->publish();
    port_.reset();
  }

 private:
  std::optional<UpdatePort> port_;
};

// Whether the install may start: the version to install, or the refusal with whether to log it.
struct InstallRefusal {
  Problem problem;
  bool logged = false;
};

std::expected<std::string, InstallRefusal> start_install(const UpdatePort& port, UpdateAreas& a,
                                                         bool automatic, bool game_running) {
  if (automatic && !auto_install_candidate(a)) {
    return std::unexpected(InstallRefusal{Problem(Problem::Changed{}), false});
  }
  auto gate = core::install_update_gate(a.updates.available_update,
                                        a.game.pending_launch.has_value(), game_running);
  if (!gate) {
    port.log_line(fmt::format("launcher update: not installed: {}", core::log_form(gate.error())));
    return std::unexpected(InstallRefusal{std::move(gate.error()), true});
  }
  a.updates.attempted_update = *gate;
  a.updates.update_install_failed = false;
  a.updates.update_installing = true;
  ++a.updates.install_count;
  return std::move(*gate);
}

}  // namespace

asio::awaitable<std::expected<UpdateCheckEnd, Problem>> check_launcher_update(UpdatePort port) {
  auto updater = port.config().updater;
  if (!updater) {
    co_return std::unexpected(port.action_failed_static(Action::CheckUpdate, kNoUpdaterText));
  }
  auto locking = port.lock_update_check();
  const std::optional<async::AsyncMutex::Guard> guard = co_await std::move(locking);

  port.with_areas([](UpdateAreas& a) { a.updates.update_checking = true; });
  port.publish();

  auto check = updater_check(std::move(updater));
  auto racing =
      async::run_or_cancel(port.clock(), port.cancel(), kUpdateCheckLimit, std::move(check));
  auto raced = co_await std::move(racing);
  using Kind = async::Raced<UpdateCheckOutcome>::Kind;
  if (raced.kind() == Kind::Cancelled) {
    port.with_areas([](UpdateAreas& a) { a.updates.update_checking = false; });
    co_return UpdateCheckEnd{.cancelled = true, .failure = std::nullopt};
  }
  UpdateCheckOutcome outcome = raced.has_value()
                                   ? std::move(raced.get())
                                   : UpdateCheckOutcome(std::unexpect, std::string(kTimedOutText));
  std::optional<std::string> failure = record_update_check(port, std::move(outcome));
  const auto& config = port.config();
  const auto next =
      port.clock().now() + (failure ? config.update_check_retry : config.update_check_period);
  port.with_areas([&](UpdateAreas& a) {
    a.updates.update_checking = false;
    a.updates.next_update_check = next;
  });
  port.publish();
  co_return UpdateCheckEnd{.cancelled = false, .failure = std::move(failure)};
}

asio::awaitable<ActionResult> install_launcher_update(UpdatePort port, bool automatic) {
  auto updater = port.config().updater;
  if (!updater) {
    co_return std::unexpected(port.action_failed_static(Action::UpdateLauncher, kNoUpdaterText));
  }
  const SteamPort steam = port.steam();
  auto locking = steam.lock_process();
  const std::optional<async::AsyncMutex::Guard> guard = co_await std::move(locking);
  if (!guard) {
    co_return std::unexpected(lock_wait_cancelled());
  }

  auto listing = list_running_programs(port.env(), port.platform());
  const std::expected<bool, Problem> running = co_await std::move(listing);
  if (!running) {
    co_return std::unexpected(running.error());
  }
  auto started =
      port.with_areas([&](UpdateAreas& a) { return start_install(port, a, automatic, *running); });
  if (!started) {
    co_return std::unexpected(std::move(started.error().problem));
  }
  const std::string version = std::move(*started);
  InstallEnd end(port);
  port.publish();
  port.log_line(fmt::format("launcher update: downloading {}{}", version,
                            automatic ? " (installs updates by itself)" : ""));

  auto stopping = stop_mods_request(steam);
  co_await std::move(stopping);

  auto installing = download_and_install(port, std::move(updater), version);
  ActionResult result = co_await std::move(installing);

  // The game getting in the way is no failure of the install.
  const bool failed = !result && !result.error().is<Problem::Running>();
  end.finish(failed);
  if (!result) {
    port.log_line(
        fmt::format("launcher update: install failed: {}", core::log_form(result.error())));
  }
  co_return result;
}

asio::awaitable<ActionResult> check_update(UpdatePort port) {
  auto checking = check_launcher_update(port);
  auto ended = co_await std::move(checking);
  if (!ended) {
    co_return std::unexpected(std::move(ended.error()));
  }
  if (ended->failure) {
    co_return std::unexpected(port.action_failed(Action::CheckUpdate, std::move(*ended->failure)));
  }
  co_return ActionResult{};
}

asio::awaitable<ActionResult> install_update(UpdatePort port) {
  auto installing = install_launcher_update(std::move(port), false);
  auto result = co_await std::move(installing);
  co_return result;
}

}  // namespace kovra::runtime
