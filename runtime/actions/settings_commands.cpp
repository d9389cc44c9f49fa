/*
 * Changes one settings field per command by handing a small change function to the shared save.
 * Commands with nothing else to do return that save's awaitable directly, while the others are
 * coroutines because they check the input first or wake loops after a successful save.
 */
#include "runtime/actions/settings_commands.h"

#include "core/catalog/server.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/network_state.h"
#include "runtime/coordinator/state/server_list_state.h"

#include <utility>

namespace kovra::runtime {

// An empty optional skips the check and is stored as it is, which clears the name; otherwise the
// text the check returned is stored, not the text passed in.
asio::awaitable<ActionResult> set_profile_name(SettingsPort port, std::optional<std::string> name) {
  if (name) {
    auto checked = core::check_profile_name(*name);
    if (!checked) {
      co_return std::unexpected(core::Problem{core::Problem::BadProfileName{checked.error()}});
    }
    name = std::move(*checked);
  }
  auto saving = save_settings_change(
      port, [name](core::Settings& settings) { settings.profile_name = name; });
  const ActionResult saved = co_await std::move(saving);
  co_return saved;
}

// Not a coroutine itself: the change captures the value by copy, because this function has
// returned by the time the awaitable finishes.
asio::awaitable<ActionResult> set_language(SettingsPort port, std::optional<core::Language> value) {
  return save_settings_change(std::move(port),
                              [value](core::Settings& settings) { settings.language = value; });
}

asio::awaitable<ActionResult> set_auto_restart_steam(SettingsPort port, bool on) {
  auto saving = save_settings_change(
      port, [on](core::Settings& settings) { settings.steam_restart_auto = on; });
  const ActionResult saved = co_await std::move(saving);
  // A failed save wakes nothing, as the setting did not change.
  if (saved) {
    port.wake_readiness();
  }
  co_return saved;
}

asio::awaitable<ActionResult> set_auto_download_mods(SettingsPort port, bool value) {
  return save_settings_change(
      std::move(port), [value](core::Settings& settings) { settings.auto_download_mods = value; });
}

asio::awaitable<ActionResult> set_auto_update(SettingsPort port, bool value) {
  return save_settings_change(std::move(port),
                              [value](core::Settings& settings) { settings.auto_update = value; });
}

// The second function handed to the save drops the state tied to the old path; the log line and
// the three wake-ups follow only after the save has succeeded, so the loops start again with the
// new setting.
asio::awaitable<ActionResult> set_ru_relay(SettingsPort port, bool on) {
  // Answers gathered and readiness judged over the old path say nothing about the new one.
  auto saving = save_settings_change(
      port, [on](core::Settings& settings) { settings.ru_relay = on; },
      [](SettingsAreas& a) {
        a.server_list.live_servers.clear();
        a.evaluation.readiness.reset();
        ++a.server_list.server_list_generation;
        a.network.vpn_bypass_state.reset();
      });
  const ActionResult saved = co_await std::move(saving);
  if (!saved) {
    co_return saved;
  }
  port.log_line(on ? "ru relay: on" : "ru relay: off");
  port.wake_readiness();
  port.wake_live_servers();
  port.wake_steam_watch();
  co_return saved;
}

}  // namespace kovra::runtime
