#pragma once

// What the diagnostics report is built from: the words it must hide, taken from the coordinator's
// state, and the facts about Steam, the game and the system, gathered in one job on the pool.

#include "core/records/user_config.h"
#include "core/snapshot/snapshot.h"
#include "runtime/ops/call_site_run.h"

#include <asio/awaitable.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kovra::runtime {

using FactRows = std::vector<std::pair<std::string, std::string>>;

// The servers' passwords in list order, then the community-site sign-in key when signed in.
[[nodiscard]] std::vector<std::string> collect_hidden_words(
    const std::vector<core::Server>& servers, const std::optional<std::string>& sign_in_key);

// The fact rows in the report's order: the log file, whether Steam and the game run (one process
// listing for both), Steam's folder and sign-in, the game's folder, state, version and anti-cheat
// files, then the system's rows.
[[nodiscard]] FactRows gather_fact_rows(const platform::PlatformContext& ctx);

struct DiagnosticsHanded {
  core::Snapshot snapshot;
  std::string version;
  std::vector<std::string> hidden_words;
};

[[nodiscard]] std::string gather_diagnostics_job(const platform::PlatformContext& ctx,
                                                 const DiagnosticsHanded& handed);

// The report, or none when it did not come within 10 s ("diagnostics timed out" to the page).
[[nodiscard]] asio::awaitable<OpResult<std::string>> retry_gather_diagnostics(
    async::AsyncEnv env, ContextRef ctx, DiagnosticsHanded handed);

}  // namespace kovra::runtime
