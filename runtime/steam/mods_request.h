#pragma once

// Asking Steam for the selected server's missing mods through the download helper child, watching
// the child's progress, and ending the request: the records behind the snapshot's `mods_job` and
// the book-keeping that decides when the launcher asks again.

#include "core/snapshot/mods.h"
#include "core/snapshot/problem.h"
#include "core/steam/helper_protocol.h"
#include "core/steam/steam_restart.h"
#include "runtime/steam/mods_restart_ops.h"
#include "runtime/steam/steam_port.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kovra::runtime {

struct ModsRequestRun;

// Why a request ends: stopped from outside (no reason), the child finished or said "done" (clean),
// or a problem the watcher found.
struct ModsRequestStopped {
  bool operator==(const ModsRequestStopped&) const = default;
};
struct ModsRequestEndedClean {
  bool operator==(const ModsRequestEndedClean&) const = default;
};
using ModsRequestEnd =
    std::variant<ModsRequestStopped, ModsRequestEndedClean, core::ModsJobProblem>;

inline constexpr std::string_view kModsCalledOffLine =
    "asking Steam for mods: called off, things changed meanwhile";
// A request stopped from outside before anything went wrong: Steam did not necessarily get the
// mods, so the line says only that it stopped.
inline constexpr std::string_view kModsStoppedLine = "asking Steam for mods: stopped";

// The final problem of a request by the way it ended.
[[nodiscard]] std::optional<core::ModsJobProblem> final_request_problem(
    const std::optional<core::ModsJobProblem>& recorded, bool done, const ModsRequestEnd& end);

// Applies one message of the child to the running request and the progress table (the caller
// holds the state lock). True when it counts as progress; a refused item's note for the log goes
// to `refusals`.
bool apply_mods_message(ModsState& mods, const core::HelperMessage& message,
                        std::vector<std::string>& refusals);

// Starts the download helper for `mods` of `server_id` when that is still wanted: nothing on a
// start, CHANGED when called off, ACTION_FAILED (DOWNLOAD_MODS) when the child did not start. Ends
// a running request first.
[[nodiscard]] asio::awaitable<std::expected<void, core::Problem>> ask_steam_for_mods(
    SteamPort port, std::string server_id, core::ModKeyList mods, bool automatic);

// Polls the child of request `seq` until the request ends or is no longer the running one.
[[nodiscard]] asio::awaitable<void> watch_mods_request(SteamPort port, std::uint64_t seq);

// Ends the running request, if any, under the mods lock.
[[nodiscard]] asio::awaitable<void> stop_mods_request(SteamPort port);

// The same for a caller that holds the mods lock.
[[nodiscard]] asio::awaitable<void> take_mods_request(SteamPort port);

// Stops the child of a request taken out of the state, records the outcome, logs it, publishes and
// wakes the readiness loop. The caller holds the mods lock.
[[nodiscard]] asio::awaitable<void> finish_mods_request(SteamPort port, ModsRequestRun request,
                                                        ModsRequestEnd end);

// The automatic request started by the readiness round; its answer is dropped. Holds the count of
// mods tasks that the decision took until it ends.
[[nodiscard]] asio::awaitable<void> mods_request_task(SteamPort port, std::string server_id,
                                                      core::ModKeyList mods, ModsTaskCount count);

}  // namespace kovra::runtime
