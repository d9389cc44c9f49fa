#pragma once

// The coordinator's forms of the operations that take one of its file locks or look at its state:
// each passes its environment, its platform context and the lock the job takes. The lock shares
// the coordinator's lifetime, so a job the caller stopped waiting for still holds it.

#include "core/records/state_files.h"
#include "core/snapshot/errors.h"
#include "platform/storage/data_dir.h"
#include "runtime/coordinator/documents/catalog_commit.h"
#include "runtime/ops/data_dir_ops.h"
#include "runtime/ops/document_jobs.h"
#include "runtime/ops/program_starts.h"
#include "runtime/ops/steam_reads.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

namespace kovra::runtime {

class Coordinator;

// The launch journal, under launch_journal_lock.
[[nodiscard]] asio::awaitable<OpResult<Done>> retry_clear_launch_journal(
    std::shared_ptr<Coordinator> coordinator, std::uint64_t started_unix);
[[nodiscard]] asio::awaitable<OpResult<Done>> retry_write_launch_journal(
    std::shared_ptr<Coordinator> coordinator, core::LaunchIntent intent);
void log_journal_failure(const Coordinator& coordinator, const CallSite& site,
                         const OpResult<Done>& done);

// The state's read marks, under read_marks_lock.
[[nodiscard]] asio::awaitable<OpResult<Done>> retry_write_news_read_state(
    std::shared_ptr<Coordinator> coordinator);

// The stored passports of a server, under documents_lock.
[[nodiscard]] asio::awaitable<OpResult<PassportPair>> retry_read_passports(
    std::shared_ptr<Coordinator> coordinator, std::string server_id, bool has_passport_url);

// The coordinator's check: the server list has not changed since the launch was prepared and the
// passport it was prepared with is still the accepted one.
[[nodiscard]] LaunchCheck launch_check_of(std::shared_ptr<Coordinator> coordinator);
[[nodiscard]] asio::awaitable<RetryOutcome<bool, GameStartError>> retry_start_game(
    std::shared_ptr<Coordinator> coordinator, GameStartRequest request);

// The catalog code's jobs: the passport commit against the state's server list under
// documents_lock, and the catalog store.
[[nodiscard]] asio::awaitable<std::expected<void, core::DocumentError>>
retry_commit_selected_passport(std::shared_ptr<Coordinator> coordinator, PassportCommit commit);
[[nodiscard]] asio::awaitable<OpResult<CatalogStoreResult>> retry_store_catalog(
    std::shared_ptr<Coordinator> coordinator, platform::SignedFile download);

}  // namespace kovra::runtime
