#pragma once

// The launcher's own files in the data directory, read and written on the blocking pool: the
// launch journal, the news caches, covers and read marks, and the settings. A platform failure is
// part of the value (Done with its text); a failed, late or cancelled job gives its failure.

#include "core/records/news.h"
#include "core/records/settings.h"
#include "core/records/state_files.h"
#include "runtime/ops/call_site_run.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kovra::runtime {

// A write or removal: done, or the platform's text.
using Done = std::expected<void, std::string>;

// The journal jobs, under the journal lock, taken alone with no other lock held.
// Removes the journal unless it records another launch (another `started_unix`); a journal that
// does not read is removed.
[[nodiscard]] Done clear_launch_journal_job(async::Mutex& journal_lock,
                                            const platform::PlatformContext& ctx,
                                            std::uint64_t started_unix);
[[nodiscard]] Done write_launch_journal_job(async::Mutex& journal_lock,
                                            const platform::PlatformContext& ctx,
                                            const core::LaunchIntent& intent);

[[nodiscard]] asio::awaitable<OpResult<Done>> retry_clear_launch_journal(
    async::AsyncEnv env, ContextRef ctx, LockRef journal_lock, std::uint64_t started_unix);
[[nodiscard]] asio::awaitable<OpResult<Done>> retry_write_launch_journal(async::AsyncEnv env,
                                                                         ContextRef ctx,
                                                                         LockRef journal_lock,
                                                                         core::LaunchIntent intent);
// Logs why a journal write or removal through `site` did not happen, if it did not.
void log_journal_failure(const platform::PlatformContext& ctx, const CallSite& site,
                         const OpResult<Done>& done);

// The cover's bytes, or none (name refused, missing, unreadable or over 3 MiB).
[[nodiscard]] asio::awaitable<OpResult<std::optional<std::string>>> retry_read_news_cover(
    async::AsyncEnv env, ContextRef ctx, std::string name);
// The kept feed's bytes (at most 6 MiB and one byte), none when there is no file, or the failure
// with the error's text.
[[nodiscard]] asio::awaitable<OpResult<std::optional<std::string>>> retry_read_news_cache(
    async::AsyncEnv env, ContextRef ctx, core::NewsSource source);
[[nodiscard]] asio::awaitable<OpResult<Done>> retry_write_news_cover(async::AsyncEnv env,
                                                                     ContextRef ctx,
                                                                     std::string name,
                                                                     std::string bytes);
[[nodiscard]] asio::awaitable<OpResult<Done>> retry_prune_news_covers(
    async::AsyncEnv env, ContextRef ctx, std::vector<std::string> kept);
// The read marks as they are now, copied out of the state under the state lock.
using ReadMarksCopy = std::function<core::ReadState()>;
// Writes the read marks as they are in the state when the job's turn comes, under the read marks'
// lock (taken before the state lock).
[[nodiscard]] Done write_news_read_state_job(async::Mutex& marks_lock, const ReadMarksCopy& marks,
                                             const platform::PlatformContext& ctx,
                                             const platform::WallClock& wall);
[[nodiscard]] asio::awaitable<OpResult<Done>> retry_write_news_read_state(async::AsyncEnv env,
                                                                          ContextRef ctx,
                                                                          LockRef marks_lock,
                                                                          ReadMarksCopy marks);
// Writes the feed's bytes, or removes its file for none.
[[nodiscard]] asio::awaitable<OpResult<Done>> retry_write_news_cache(
    async::AsyncEnv env, ContextRef ctx, core::NewsSource source, std::optional<std::string> bytes);
// The names whose cover is cached already.
[[nodiscard]] asio::awaitable<OpResult<std::set<std::string>>> retry_filter_cached_covers(
    async::AsyncEnv env, ContextRef ctx, std::vector<std::string> names);
[[nodiscard]] asio::awaitable<OpResult<std::set<std::string>>> retry_filter_cached_covers_2(
    async::AsyncEnv env, ContextRef ctx, std::vector<std::string> names);

// The settings save: a plain job, awaited without a limit while the command holds the settings
// lock. The failure is the write's text, or the pool's text of a job that ended abnormally.
[[nodiscard]] Done save_settings_job(const core::Settings& settings,
                                     const platform::PlatformContext& ctx,
                                     const platform::WallClock& wall);
[[nodiscard]] asio::awaitable<Done> save_settings(async::AsyncEnv env, ContextRef ctx,
                                                  core::Settings settings);

// List steps of the news and checkup code.
// `found` with every name whose cover is cached.
[[nodiscard]] std::set<std::string> filter_news_files(std::vector<std::string> names,
                                                      const platform::PlatformContext& ctx,
                                                      std::set<std::string> found);
[[nodiscard]] std::vector<std::pair<std::string, std::string>> keep_pairs_not_in_set(
    std::vector<std::pair<std::string, std::string>> pairs, const std::set<std::string>& names);
// "name: value" for each pair, in order.
[[nodiscard]] std::vector<std::string> format_pairs(
    const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace kovra::runtime
