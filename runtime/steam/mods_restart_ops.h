#pragma once

// Getting the selected server's mods onto this machine: the running mods request and its per-item
// progress as the coordinator state keeps them, and the decisions around them, each one short
// section under the state lock: whether to ask Steam for mods, whether to stop a request that is no
// longer wanted, whether the download helper may start, and whether to offer a Steam restart so
// that Steam applies pending mod updates.
//
// The tasks that carry the decisions out (the mods request, its stop, the Steam restart) are the
// Steam tasks' own; the decisions here tell the caller which one to start.

#include "core/snapshot/checkup.h"
#include "core/snapshot/internal_states.h"
#include "core/snapshot/problem.h"
#include "core/snapshot/readiness.h"
#include "core/snapshot/snapshot.h"
#include "core/steam/steam_restart.h"
#include "platform/steam/workshop_helper.h"
#include "runtime/async/clock.h"
#include "runtime/steam/steam_port.h"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kovra::runtime {

struct ModFilesCheck;

// The effective server's id and the mods to download, or why `download_mods` has nothing to do:
// "Steam not found" (no Steam folder), "not available here" (Steam cannot download them here) and
// "nothing to download" are logged as failed DOWNLOAD_MODS; RUNNING (the game runs or a launch is
// pending) is not logged. The caller holds the state lock.
[[nodiscard]] std::expected<std::pair<std::string, core::ModKeyList>, core::Problem>
check_mods_download(const SteamPort& port, const SteamAreas& areas);

struct SelectedMod {
  std::string server_id;
  core::ModState state = core::ModState::Unknown;
  std::optional<std::string> local;
  bool operator==(const SelectedMod&) const = default;
};

// The mod `mod_id` of the effective server's readiness record, or `action` failed with "no server
// selected" or "not a mod of the selected server" (logged). The caller holds the state lock.
[[nodiscard]] std::expected<SelectedMod, core::Problem> selected_server_mod(const SteamPort& port,
                                                                            const SteamAreas& areas,
                                                                            std::string_view mod_id,
                                                                            core::Action action);

// The finished mod-files check of this server's mod, while the mod's local version is still the
// one checked; none otherwise.
[[nodiscard]] ModFilesCheck* find_checked_mod_entry(std::optional<ModFilesCheck>& check,
                                                    std::string_view server_id,
                                                    std::string_view mod_id,
                                                    const std::optional<std::string>& local);

// Whether the finished connection checkup of this server found the mod's files damaged.
[[nodiscard]] bool last_check_has_mod(const std::optional<core::Checkup>& checkup,
                                      std::string_view server_id, std::string_view mod_id);

// Whether the download helper may start for this request: the game install to hand it, or none
// (the back-off record is then released, unless a running request already covers the mods). With
// `check_running`, a running request for the same server that covers every needed mod is kept and
// none is returned. Called under mods_lock.
[[nodiscard]] std::optional<core::GameInstall> build_mods_request(const SteamPort& port,
                                                                  std::string_view server_id,
                                                                  const core::ModKeyList& mods,
                                                                  bool automatic,
                                                                  bool check_running);

// Holds one count of mods_tasks_running for a mods request task, from the decision that counted it
// until the task ends; the release never takes the count below zero.
class ModsTaskCount {
 public:
  explicit ModsTaskCount(SteamPort port);
  ModsTaskCount(ModsTaskCount&& other) noexcept : port_(std::exchange(other.port_, std::nullopt)) {}
  ModsTaskCount& operator=(ModsTaskCount&&) = delete;
  ModsTaskCount(const ModsTaskCount&) = delete;
  ModsTaskCount& operator=(const ModsTaskCount&) = delete;
  ~ModsTaskCount();

 private:
  std::optional<SteamPort> port_;
};

// Which mods task the caller must start after a stored readiness.
struct ModsTaskStart {
  enum class Kind : std::uint8_t {
    None,
    Request,  // the mods request task for `server_id` and `mods`, holding `count`
    Stop,     // the task that ends the running request
  };
  Kind kind = Kind::None;
  std::string server_id;
  core::ModKeyList mods;
  std::optional<ModsTaskCount> count;
};

// After a stored readiness for `server_id`: an automatic request when one is due (marked in flight
// and counted), else the end of a running request that is for another server or no longer has
// anything missing (`missing`: the readiness has a missing-mod list). Nothing is asked while the
// game runs, a launch is pending, Steam restarts, an update installs or mods cannot be downloaded
// here.
[[nodiscard]] ModsTaskStart start_mods_download_task(const SteamPort& port,
                                                     std::string_view server_id, bool missing,
                                                     std::optional<core::ModKeyList> auto_list);

// After a stored readiness: steps the Steam restart offer with the mods awaiting an update. Logs
// and publishes when the warning appears; publishes when it goes. Gives the list for the restart
// task when the restart is due now. `battleye_absent`: the round's process list is known and holds
// no BattlEye starter.
[[nodiscard]] std::optional<core::ModKeyList> offer_steam_restart(
    const SteamPort& port, std::optional<core::ModKeyList> awaiting, bool battleye_absent);

// True when the process list is known and holds neither the game nor its BattlEye starter.
[[nodiscard]] bool game_not_running(const std::optional<std::vector<std::string>>& processes);

}  // namespace kovra::runtime
