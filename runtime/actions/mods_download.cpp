#include "runtime/actions/mods_download.h"

#include "runtime/steam/mods_request.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>

namespace kovra::runtime {

namespace {

// A mods request being started is counted, so that the automatic request and a second command
// start none beside it. The count goes down however the command ends, a dropped task included.
class ModsAskCount {
 public:
  explicit ModsAskCount(std::shared_ptr<Coordinator> coordinator)
      : coordinator_(std::move(coordinator)) {}
  ModsAskCount(const ModsAskCount&) = delete;
  ModsAskCount& operator=(const ModsAskCount&) = delete;
  ~ModsAskCount() { release(); }

  void release() {
    if (!coordinator_) {
      return;
    }
    coordinator_->with_state([](CoordinatorState& state) {
      if (state.mods_tasks_running > 0) {
        --state.mods_tasks_running;
      }
    });
    coordinator_.reset();
  }

 private:
  std::shared_ptr<Coordinator> coordinator_;
};

bool request_covers(const ModsRequestRun& running, const ModsToFetch& wanted) {
  return running.server_id == wanted.server_id &&
         std::ranges::all_of(wanted.mods, [&](const core::ModKey& key) {
           return std::ranges::find(running.mods, key) != running.mods.end();
         });
}

enum class Start : std::uint8_t { Covered, Busy, Go };

}  // namespace

bool launch_pending(const CoordinatorState& state) {
  return state.pending_launch &&
         std::holds_alternative<LaunchOutcomeUnknown>(state.pending_launch->outcome);
}

std::expected<ModsToFetch, core::Problem> check_mods_download(const CoordinatorState& state) {
  if (!state.steam_api_present || state.mods_backoff.unsupported) {
    return std::unexpected(
        core::action_failed_from_str(core::Action::DownloadMods, "not available here"));
  }
  if (state.game_running || launch_pending(state)) {
    return std::unexpected(core::Problem{core::Problem::Running{}});
  }
  const core::Server* server = effective_server(state);
  std::optional<core::ModKeyList> missing;
  if (server != nullptr && state.readiness && state.readiness->server_id == server->id) {
    missing = core::missing_mod_list(*state.readiness);
  }
  if (!missing || missing->empty()) {
    return std::unexpected(
        core::action_failed_from_str(core::Action::DownloadMods, "nothing to download"));
  }
  return ModsToFetch{server->id, std::move(*missing)};
}

asio::awaitable<ActionResult> download_mods(std::shared_ptr<Coordinator> coordinator) {
  struct First {
    std::expected<ModsToFetch, core::Problem> check;
    bool consent = false;
  };
  First first = coordinator->with_state([](const CoordinatorState& state) {
    return First{check_mods_download(state), state.settings.mods_consent};
  });
  if (!first.check) {
    co_return std::unexpected(log_refusal(*coordinator, std::move(first.check.error())));
  }

  if (!first.consent) {
    auto saving = save_settings_change(
        coordinator, [](core::Settings& settings) { settings.mods_consent = true; });
    const ActionResult saved = co_await std::move(saving);
    if (!saved) {
      co_return saved;
    }
  }

  // The state may have moved on during the save; the decision and the count are taken together.
  std::optional<ModsAskCount> count;
  struct Second {
    std::expected<ModsToFetch, core::Problem> check;
    Start start = Start::Go;
  };
  Second second = coordinator->with_state([](CoordinatorState& state) {
    Second out{check_mods_download(state)};
    if (!out.check) {
      return out;
    }
    if (state.mods_request && request_covers(*state.mods_request, *out.check)) {
      out.start = Start::Covered;
    } else if (state.mods_tasks_running > 0) {
      out.start = Start::Busy;
    } else {
      core::start_mods_request(state.mods_backoff, out.check->server_id, out.check->mods);
      ++state.mods_tasks_running;
    }
    return out;
  });
  if (!second.check) {
    co_return std::unexpected(log_refusal(*coordinator, std::move(second.check.error())));
  }
  if (second.start != Start::Go) {
    co_return ActionResult{};
  }
  count.emplace(coordinator);

  auto asking = ask_steam_for_mods(coordinator, second.check->server_id, second.check->mods, false);
  const ActionResult asked = co_await std::move(asking);
  count->release();
  co_return asked;
}

}  // namespace kovra::runtime
