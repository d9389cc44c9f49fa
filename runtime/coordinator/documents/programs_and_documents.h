#pragma once

// Three small operations that loops and commands await: whether the game runs (before the
// launcher installs an update of itself), one document from the data host, and a reload of the
// server list on the blocking pool.

#include "core/snapshot/problem.h"
#include "runtime/ops/network_reads.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace kovra::runtime {

class Coordinator;

// The largest body accepted of each document, in bytes.
inline constexpr std::uint64_t kCatalogBodyLimit = 65536;
inline constexpr std::uint64_t kSignatureBodyLimit = 1024;
inline constexpr std::uint64_t kPointerBodyLimit = 1024;
inline constexpr std::uint64_t kPassportBodyLimit = 65536;
inline constexpr std::uint64_t kNewsFeedBodyLimit = 6291456;
inline constexpr std::uint64_t kInstanceStatusBodyLimit = 131072;  // "status.json", "world.json"
inline constexpr std::uint64_t kAdmissionBodyLimit = 16384;
inline constexpr std::uint64_t kNewsCoverBodyLimit = 3145728;
inline constexpr std::uint64_t kAvatarBodyLimit = 131072;

inline constexpr std::string_view kRunningProgramsUnknownText = "could not list running programs";

// True when the game or its anti-cheat starter runs. Every way of not knowing (no list, an empty
// list, a failed or late job) is the one action failure of the launcher update.
[[nodiscard]] asio::awaitable<std::expected<bool, core::Problem>> list_running_programs(
    async::AsyncEnv env, ContextRef ctx);

// One document from the data host under the document policy and `cancel`: absent for 404, the
// body, or the text of why not ("timed out", "cancelled", or the last attempt's error). The
// address is copied. `public_address_only` as for http_get_attempt.
[[nodiscard]] asio::awaitable<std::expected<OptionalDocument, std::string>> fetch_document(
    async::AsyncEnv env, ContextRef ctx, CancelSignal cancel, std::string_view address,
    std::uint64_t limit, bool public_address_only = false);

// The caller's text for an outcome of the document GET.
[[nodiscard]] std::expected<OptionalDocument, std::string> document_result(
    RetryOutcome<OptionalDocument, std::string> outcome);

// The coordinator's form: its environment, platform context and cancel signal.
[[nodiscard]] asio::awaitable<std::expected<OptionalDocument, std::string>> fetch_document(
    const Coordinator& coordinator, std::string_view address, std::uint64_t limit,
    bool public_address_only = false);

// The server-list reload as one plain job on the blocking pool; the job holds its own reference to
// the coordinator until it ends.
void reload_server_list_job(std::shared_ptr<Coordinator> coordinator);

// Runs the reload on the blocking pool and waits for it, without a limit. Nothing comes back: the
// load keeps its results in the state; a job that ended abnormally (it threw, or the pool dropped
// it) leaves the state as it was and is logged as "server list not reloaded: " and its text.
[[nodiscard]] asio::awaitable<void> await_blocking_job(std::shared_ptr<Coordinator> coordinator);

}  // namespace kovra::runtime
