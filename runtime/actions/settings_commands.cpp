#include "runtime/actions/settings_commands.h"

#include "core/catalog/server.h"
#include "runtime/coordinator/state/coordinator_state.h"

#include <utility>

namespace kovra::runtime {

asio::awaitable<ActionResult> set_profile_name(std::shared_ptr<Coordinator> coordinator,
                                               std::optional<std::string> name) {
  if (name) {
    auto checked = core::check_profile_name(*name);
    if (!checked) {
      co_return std::unexpected(core::Problem{core::Problem::BadProfileName{checked.error()}});
    }
    name = std::move(*checked);
  }
  auto saving = save_settings_change(
      coordinator, [name](core::Settings& settings) { settings.profile_name = name; });
  const ActionResult saved = co_await std::move(saving);
  co_return saved;
}

asio::awaitable<ActionResult> set_language(std::shared_ptr<Coordinator> coordinator,
                                           std::optional<core::Language> value) {
  return save_settings_change(std::move(coordinator),
                              [value](core::Settings& settings) { settings.language = value; });
}

asio::awaitable<ActionResult> set_auto_restart_steam(std::shared_ptr<Coordinator> coordinator,
                                                     bool on) {
  auto saving = save_settings_change(
      coordinator, [on](core::Settings& settings) { settings.steam_restart_auto = on; });
  const ActionResult saved = co_await std::move(saving);
  if (saved) {
    coordinator->wake.signal();
  }
  co_return saved;
}

asio::awaitable<ActionResult> set_auto_download_mods(std::shared_ptr<Coordinator> coordinator,
                                                     bool value) {
  return save_settings_change(std::move(coordinator), [value](core::Settings& settings) {
    settings.auto_download_mods = value;
  });
}

asio::awaitable<ActionResult> set_auto_update(std::shared_ptr<Coordinator> coordinator,
                                              bool value) {
  return save_settings_change(std::move(coordinator),
                              [value](core::Settings& settings) { settings.auto_update = value; });
}

asio::awaitable<ActionResult> set_ru_relay(std::shared_ptr<Coordinator> coordinator, bool on) {
  // Answers gathered and readiness judged over the old path say nothing about the new one.
  auto saving = save_settings_change(
      coordinator, [on](core::Settings& settings) { settings.ru_relay = on; },
      [](CoordinatorState& state) {
        state.server_list.live_servers.clear();
        state.evaluation.readiness.reset();
        ++state.server_list.server_list_generation;
        state.network.vpn_bypass_state.reset();
      });
  const ActionResult saved = co_await std::move(saving);
  if (!saved) {
    co_return saved;
  }
  coordinator->log_line(on ? "ru relay: on" : "ru relay: off");
  coordinator->wake.signal();
  coordinator->wake_live_servers.signal();
  coordinator->wake_steam_watch.signal();
  co_return saved;
}

}  // namespace kovra::runtime
