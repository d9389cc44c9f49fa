#pragma once

// The port of the readiness evaluation.
//
// Its areas are wide on purpose: it decides whether the game may start from the
// settings, the server list, the game and a launch under way, the launcher's version and the
// admission reading, and it keeps its own findings, the live answer of the server it asked,
// Steam's process and sign-in and the pause of the mods request. Only the community and network
// areas stay out of it.

#include "core/catalog/passport.h"
#include "core/records/user_config.h"
#include "platform/storage/data_dir.h"
#include "runtime/async/async_mutex.h"
#include "runtime/coordinator/state/readiness_state.h"
#include "runtime/coordinator/worker_port.h"
#include "runtime/ops/document_jobs.h"
#include "runtime/ops/steam_reads.h"
#include "runtime/passport/passport_port.h"
#include "runtime/steam/steam_port.h"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::runtime {

struct EvaluationAreas {
  const core::Settings& settings;
  ServerListState& server_list;
  EvaluationState& evaluation;
  const GameState& game;
  SteamState& steam;
  ModsState& mods;
  const UpdatesState& updates;
  const InstanceDocsState& instance_docs;
  static EvaluationAreas of(CoordinatorState& s) {
    return {settings_area(s), server_list_area(s), evaluation_area(s), game_area(s),
            steam_area(s),    mods_area(s),        updates_area(s),    instance_docs_area(s)};
  }
};

class EvaluationPort : public WorkerPort<EvaluationAreas> {
 public:
  using WorkerPort::WorkerPort;

  [[nodiscard]] PassportPort passport() const { return shared(); }
  [[nodiscard]] SteamPort steam() const { return shared(); }

  // The Steam phase lock: a Steam start or close that the launcher records cannot fall between
  // the sign-in's reading and its debounce.
  [[nodiscard]] asio::awaitable<std::optional<async::AsyncMutex::Guard>> lock_steam_phase() const;
  // Stores the evaluation's record unless it is out of date, and logs it (log_readiness).
  bool log_readiness(std::uint64_t generation, core::Readiness record) const;
  // Ends the running mods request, if any (stop_mods_request).
  [[nodiscard]] asio::awaitable<void> stop_mods_request() const;
};

}  // namespace kovra::runtime
