#pragma once

// The catalog store and the passport commit under the read policy, each one job on the pool. Their
// work (judging and writing the catalog, committing a passport revision) belongs to the
// coordinator's catalog code and is handed in as the job; these operations add the deadline and,
// for the passport, the documents lock and the look at the server list that must come first.

#include "core/records/user_config.h"
#include "core/snapshot/errors.h"
#include "platform/storage/data_dir.h"
#include "runtime/ops/call_site_run.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace kovra::runtime {

inline constexpr std::string_view kServerListChanged = "the server list changed";

// What the readiness evaluation saw of the selected server when it accepted a passport, and what
// to commit.
struct PassportCommit {
  std::string server_id;
  std::string passport_key;
  std::optional<std::string> passport_url;
  std::uint64_t min_passport_revision = 0;
  std::uint64_t revision = 0;
  bool store = false;  // the document must be written to the data directory
  platform::SignedFile document;
};

// Whether the list still holds the server with the same passport key (present), minimum revision
// and passport address (both absent, or both present and equal).
[[nodiscard]] bool server_unchanged(const std::vector<core::Server>& servers,
                                    const PassportCommit& commit);

// Whether the server list, read under its holder's state lock, still holds the server as the
// commit saw it (server_unchanged over the list).
using ServerListLook = std::function<bool(const PassportCommit&)>;

// The passport commit: under the documents lock, asks `unchanged` about the server, then runs
// `commit_job(commit, ctx)` (which takes the revisions lock itself); the server list changed gives
// STATE_UNAVAILABLE "the server list changed" and nothing is written. A job that ended abnormally
// or a limit that passed first gives STATE_UNAVAILABLE with the failure's text: nothing is known to
// be kept.
template <class CommitJob>
[[nodiscard]] asio::awaitable<std::expected<void, core::DocumentError>>
retry_commit_selected_passport(async::AsyncEnv env, ContextRef ctx, LockRef documents_lock,
                               ServerListLook unchanged, PassportCommit commit,
                               CommitJob commit_job) {
  using Value = std::expected<void, core::DocumentError>;
  auto committing = run_site(
      env, sites::commit_selected_passport, std::move(ctx),
      [documents_lock = std::move(documents_lock), unchanged = std::move(unchanged),
       commit = std::move(commit), commit_job = std::move(commit_job)](
          const platform::PlatformContext& c) mutable -> std::expected<Value, std::string> {
        const async::MutexLock documents(*documents_lock);
        if (!unchanged(commit)) {
          return Value(std::unexpect,
                       core::DocumentError::StateUnavailable{std::string(kServerListChanged)});
        }
        return Value(commit_job(commit, c));
      });
  auto kept = co_await std::move(committing);
  if (!kept) {
    co_return std::unexpected(core::DocumentError::StateUnavailable{std::move(kept.error().text)});
  }
  co_return std::move(*kept);
}

// The catalog store: `store_job(ctx)` judges and keeps the downloaded catalog (it takes the
// documents lock itself and owns the downloaded bytes). Its value, or none: the catalog loop
// records "timed out" for none, while a late job still writes what it decided to.
template <class StoreJob>
[[nodiscard]] auto retry_store_catalog(async::AsyncEnv env, ContextRef ctx, StoreJob store_job)
    -> asio::awaitable<
        OpResult<std::invoke_result_t<StoreJob&, const platform::PlatformContext&>>> {
  using Value = std::invoke_result_t<StoreJob&, const platform::PlatformContext&>;
  return run_site(env, sites::store_catalog, std::move(ctx),
                  [store_job = std::move(store_job)](const platform::PlatformContext& c) mutable
                      -> std::expected<Value, std::string> { return store_job(c); });
}

}  // namespace kovra::runtime
