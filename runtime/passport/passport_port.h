#pragma once

// The port of the readiness evaluation's passport step: it reads and keeps the server list's
// passport state alone.

#include "core/catalog/passport.h"
#include "core/records/user_config.h"
#include "platform/storage/data_dir.h"
#include "runtime/coordinator/state/readiness_state.h"
#include "runtime/coordinator/worker_port.h"
#include "runtime/ops/document_jobs.h"
#include "runtime/ops/steam_reads.h"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::runtime {

struct PassportAreas {
  ServerListState& server_list;
  static PassportAreas of(CoordinatorState& s) { return {server_list_area(s)}; }
};

class PassportPort : public WorkerPort<PassportAreas> {
 public:
  using WorkerPort::WorkerPort;

  // The server's hand-placed and stored passports, read together (retry_read_passports).
  [[nodiscard]] asio::awaitable<OpResult<PassportPair>> read_passports(std::string server_id,
                                                                       bool has_passport_url) const;
  // The coordinator's kept answer of the passport checks for this document in this context.
  [[nodiscard]] std::expected<core::AcceptedPassport, core::DocumentError> accept_passport(
      const platform::SignedFile& document, const core::PassportContext& context) const;
  // The server's fetch entry and a fetch that is due (check_server_passport).
  [[nodiscard]] PassportCheck check_passport(const core::Server& server,
                                             std::string_view passport_url,
                                             std::string_view passport_key,
                                             std::optional<std::uint64_t> accepted_revision,
                                             bool stored_accepted) const;
  // postpone_server_passport_check.
  void postpone_passport_check(std::string_view server_id, std::string_view passport_url,
                               std::string_view passport_key,
                               std::uint64_t min_passport_revision) const;
  // Keeps an accepted passport (retry_commit_selected_passport).
  [[nodiscard]] asio::awaitable<std::expected<void, core::DocumentError>> commit_passport(
      PassportCommit commit) const;
  // The fetch of a server's passport, as a task (fetch_passport).
  [[nodiscard]] asio::awaitable<void> fetch_passport(core::Server server, std::string pointer_url,
                                                     std::string passport_key,
                                                     std::optional<std::uint64_t> accepted,
                                                     bool accepted_kept,
                                                     std::uint64_t fetch_seq) const;
  // Starts `task` on its own. A fault is logged; then `undo` runs on the areas under the state
  // lock, unless the coordinator is gone by then: the task's end does not keep it alive.
  void spawn(const asio::any_io_executor& ex, asio::awaitable<void> task, std::string name,
             std::function<void(const PassportAreas&)> undo) const;
};

}  // namespace kovra::runtime
