#pragma once

// The settings' save, as the commands that change a setting and the route past the VPN make it:
// the settings area it stores, what a change resets in the same section, and what follows the
// selection when the chosen server changed.

#include "core/records/settings.h"
#include "core/snapshot/problem.h"
#include "runtime/async/async_mutex.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/coordinator/worker_port.h"

#include <asio/awaitable.hpp>

#include <expected>
#include <functional>
#include <optional>

namespace kovra::runtime {

struct SelectionAreas;

struct SettingsAreas {
  core::Settings& settings;
  // What a change resets together with the setting (the relay's switch drops what was measured
  // over the old path).
  ServerListState& server_list;
  EvaluationState& evaluation;
  NetworkState& network;
  // What the selection's followers read besides.
  const GameState& game;
  const InstanceDocsState& instance_docs;
  CommunityState& community;

  static SettingsAreas of(CoordinatorState& s) {
    return {settings_area(s), server_list_area(s),   evaluation_area(s), network_area(s),
            game_area(s),     instance_docs_area(s), community_area(s)};
  }
  [[nodiscard]] SelectionAreas selection() const;
};

class SettingsPort : public WorkerPort<SettingsAreas> {
 public:
  using WorkerPort::WorkerPort;

  // The settings' action lock; none when the wait was cancelled.
  [[nodiscard]] asio::awaitable<std::optional<async::AsyncMutex::Guard>> lock_settings() const;
  // Ask the live-servers, respectively the Steam-watch loop for a round now.
  void wake_live_servers() const;
  void wake_steam_watch() const;
  // Follows the selection (follow_selection); the caller holds the state lock.
  void follow_selection(const SettingsAreas& areas) const;
};

// A settings change: the whole record is copied under the settings lock, the change applied to
// the copy, the copy written to "settings.json", and only then stored and published. A failed
// write stores and publishes nothing and answers ACTION_FAILED (SAVE_SETTINGS). `on_store` runs in
// the section that stores the copy, for state that must change together with the setting.
using SettingsChange = std::function<void(core::Settings&)>;
using SettingsStoreHook = std::function<void(SettingsAreas&)>;
[[nodiscard]] asio::awaitable<std::expected<void, core::Problem>> save_settings_change(
    SettingsPort port, SettingsChange change, SettingsStoreHook on_store = {});

}  // namespace kovra::runtime
