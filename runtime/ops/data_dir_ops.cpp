/*
 * Runs reads and writes of the data-directory files as jobs on the blocking pool and turns
 * platform errors into text on the way back. The `retry_` functions bind their arguments into a
 * job and hand it to run_site with a row of the call-site table. Their writes give a result of two
 * layers: the outer one tells whether the job gave a value, the inner Done whether the write
 * itself succeeded. Journal and read-mark jobs also take a lock that they co-own. Saving the
 * settings goes straight to the pool without a policy and folds both layers into one Done.
 */
#include "runtime/ops/data_dir_ops.h"

#include "platform/context/machine_handle.h"
#include "platform/storage/stored_records.h"

#include <fmt/format.h>

namespace kovra::runtime {

using platform::PlatformContext;

namespace {

// A job whose value is itself the platform's done-or-error.
template <class Call>
asio::awaitable<OpResult<Done>> run_write(async::AsyncEnv env, const CallSite& site, ContextRef ctx,
                                          Call call) {
  // The declared return type makes the Done the value of the outer expected even when it holds an
  // error. A write refused with the text "disk full" therefore comes back as a finished job
  // carrying that text, not as a failed job.
  return run_site(env, site, std::move(ctx),
                  [call = std::move(call)](const PlatformContext& c) mutable
                      -> std::expected<Done, std::string> { return with_error_text(call(c)); });
}

}  // namespace

// Reading and removing happen under one lock, so no other holder of it can put a new journal in
// between. With `started_unix` 100, a journal that records 200 stays, as when this job gets its
// turn after the next launch has written its own. One that records 100 is removed by saving
// nullopt.
Done clear_launch_journal_job(async::Mutex& journal_lock, const PlatformContext& ctx,
                              std::uint64_t started_unix) {
  const async::MutexLock lock(journal_lock);
  const auto& data_dir = ctx.data_dir();
  const auto journal = platform::read_launch_intent(data_dir);
  // Another launch's journal stays; a missing one, one that does not read and this launch's go.
  if (journal && *journal && (*journal)->started_unix != started_unix) {
    // Leaving another launch's journal counts as done, so log_journal_failure stays silent about
    // it.
    return {};
  }
  return with_error_text(platform::save_launch_intent(data_dir, std::nullopt));
}

// Unlike the removal, this does not look at the journal already there: the given intent is saved
// whichever launch that one records.
Done write_launch_journal_job(async::Mutex& journal_lock, const PlatformContext& ctx,
                              const core::LaunchIntent& intent) {
  const async::MutexLock lock(journal_lock);
  return with_error_text(platform::save_launch_intent(ctx.data_dir(), intent));
}

asio::awaitable<OpResult<Done>> retry_clear_launch_journal(async::AsyncEnv env, ContextRef ctx,
                                                           LockRef journal_lock,
                                                           std::uint64_t started_unix) {
  // Capturing the LockRef keeps the mutex alive for a job still running after its caller has gone;
  // a plain reference could outlive the mutex. It must not be null, since the job dereferences it
  // unchecked.
  return run_site(env, sites::clear_launch_journal, std::move(ctx),
                  [journal_lock = std::move(journal_lock),
                   started_unix](const PlatformContext& c) -> std::expected<Done, std::string> {
                    return clear_launch_journal_job(*journal_lock, c, started_unix);
                  });
}

asio::awaitable<OpResult<Done>> retry_write_launch_journal(async::AsyncEnv env, ContextRef ctx,
                                                           LockRef journal_lock,
                                                           core::LaunchIntent intent) {
  // The job reads the intent from its closure and does not move it out, so a repeated attempt
  // would write the same record.
  return run_site(env, sites::write_launch_journal, std::move(ctx),
                  [journal_lock = std::move(journal_lock), intent = std::move(intent)](
                      const PlatformContext& c) -> std::expected<Done, std::string> {
                    return write_launch_journal_job(*journal_lock, c, intent);
                  });
}

// Looks at the outer layer first, because the inner Done exists only when the job gave a value. An
// outer failure with the text "timed out" is logged through the row as "launch journal not
// written: timed out"; an inner one gets the same prefix here. Pass a journal row as `site`: a row
// with empty words would log an empty line.
void log_journal_failure(const PlatformContext& ctx, const CallSite& site,
                         const OpResult<Done>& done) {
  if (!done) {
    ctx.log_line(no_value_words(site, done.error()));
  } else if (!*done) {
    ctx.log_line(fmt::format("launch journal not written: {}", done->error()));
  }
}

asio::awaitable<OpResult<std::optional<std::string>>> retry_read_news_cover(async::AsyncEnv env,
                                                                            ContextRef ctx,
                                                                            std::string name) {
  // A none from the platform is wrapped as a value, so a missing cover is a successful answer and
  // not a failed job.
  return run_site(env, sites::read_news_cover, std::move(ctx),
                  [name = std::move(name)](const PlatformContext& c)
                      -> std::expected<std::optional<std::string>, std::string> {
                    return platform::read_news_cover(c, name);
                  });
}

asio::awaitable<OpResult<std::optional<std::string>>> retry_read_news_cache(
    async::AsyncEnv env, ContextRef ctx, core::NewsSource source) {
  // Here the platform's error becomes the job's own failure, unlike in the writes: the caller
  // finds it in the outer layer, and a none inside a success means there is no file.
  return run_site(env, sites::read_news_cache, std::move(ctx), [source](const PlatformContext& c) {
    return with_error_text(platform::read_news_cache(c, source));
  });
}

asio::awaitable<OpResult<Done>> retry_write_news_cover(async::AsyncEnv env, ContextRef ctx,
                                                       std::string name, std::string bytes) {
  return run_write(env, sites::write_news_cover, std::move(ctx),
                   [name = std::move(name), bytes = std::move(bytes)](const PlatformContext& c) {
                     return platform::write_news_cover(c, name, bytes);
                   });
}

asio::awaitable<OpResult<Done>> retry_prune_news_covers(async::AsyncEnv env, ContextRef ctx,
                                                        std::vector<std::string> kept) {
  return run_write(env, sites::prune_news_covers, std::move(ctx),
                   [kept = std::move(kept)](const PlatformContext& c) {
                     return platform::prune_news_covers(c, kept);
                   });
}

Done write_news_read_state_job(async::Mutex& marks_lock, const ReadMarksCopy& marks,
                               const PlatformContext& ctx, const platform::WallClock& wall) {
  // Held across both the copy and the write. If the copy were made before locking, a job holding 3
  // marks could write after one holding 5 and put the older set back.
  const async::MutexLock lock(marks_lock);
  // Copied here, in the job's turn: the file ends with marks at least as new as any earlier write.
  return with_error_text(platform::write_news_read_state(ctx, marks(), wall));
}

asio::awaitable<OpResult<Done>> retry_write_news_read_state(async::AsyncEnv env, ContextRef ctx,
                                                            LockRef marks_lock,
                                                            ReadMarksCopy marks) {
  // The clock is captured by reference while the lock and the copier are owned, so the clock
  // behind `env.wall` must outlive every job started here.
  return run_site(env, sites::write_news_read_state, std::move(ctx),
                  [marks_lock = std::move(marks_lock), marks = std::move(marks),
                   &wall = env.wall](const PlatformContext& c) -> std::expected<Done, std::string> {
                    return write_news_read_state_job(*marks_lock, marks, c, wall);
                  });
}

asio::awaitable<OpResult<Done>> retry_write_news_cache(async::AsyncEnv env, ContextRef ctx,
                                                       core::NewsSource source,
                                                       std::optional<std::string> bytes) {
  return run_write(env, sites::write_news_cache, std::move(ctx),
                   [source, bytes = std::move(bytes)](const PlatformContext& c) {
                     return platform::write_news_cache(c, source, bytes);
                   });
}

namespace {

asio::awaitable<OpResult<std::set<std::string>>> filter_cached_covers(
    async::AsyncEnv env, const CallSite& site, ContextRef ctx, std::vector<std::string> names) {
  return run_site(env, site, std::move(ctx),
                  [names = std::move(names)](const PlatformContext& c)
                      -> std::expected<std::set<std::string>, std::string> {
                    // `names` is captured as const and passed by value, so the filter moves
                    // strings out of a copy and the captured list stays whole for another attempt.
                    return filter_news_files(names, c, {});
                  });
}

}  // namespace

asio::awaitable<OpResult<std::set<std::string>>> retry_filter_cached_covers(
    async::AsyncEnv env, ContextRef ctx, std::vector<std::string> names) {
  return filter_cached_covers(env, sites::filter_cached_covers, std::move(ctx), std::move(names));
}

// Differs from retry_filter_cached_covers only in its row, which gives this second place of use a
// name of its own in the table.
asio::awaitable<OpResult<std::set<std::string>>> retry_filter_cached_covers_2(
    async::AsyncEnv env, ContextRef ctx, std::vector<std::string> names) {
  return filter_cached_covers(env, sites::filter_cached_covers_2, std::move(ctx), std::move(names));
}

Done save_settings_job(const core::Settings& settings, const PlatformContext& ctx,
                       const platform::WallClock& wall) {
  return with_error_text(platform::write_settings(ctx.data_dir(), settings, wall));
}

asio::awaitable<Done> save_settings(async::AsyncEnv env, ContextRef ctx, core::Settings settings) {
  // The job owns the context and the settings, so it needs nothing of the caller's but the clock,
  // which it holds by reference.
  auto job = [ctx = std::move(ctx), settings = std::move(settings), &wall = env.wall] {
    return save_settings_job(settings, *ctx, wall);
  };
  auto result = co_await async::run_job(env.pool, std::move(job));
  // A job that ended abnormally and a write that failed both reach the caller as error text in the
  // same Done, so the type does not tell them apart.
  if (!result) {
    co_return std::unexpected(std::move(result.error()));
  }
  co_return std::move(*result);
}

// Names already in `found` are kept without a check, and duplicates collapse in the set. With
// names a, b, a, `found` holding c and only a cached, the result is a and c.
std::set<std::string> filter_news_files(std::vector<std::string> names, const PlatformContext& ctx,
                                        std::set<std::string> found) {
  for (auto& name : names) {
    if (platform::cover_is_cached(ctx, name)) {
      found.insert(std::move(name));
    }
  }
  return found;
}

// Drops each pair whose first part is in `names`; the rest keep their order and their duplicates.
// Pairs (a, 1), (b, 2), (a, 3) with the set {a} leave (b, 2).
std::vector<std::pair<std::string, std::string>> keep_pairs_not_in_set(
    std::vector<std::pair<std::string, std::string>> pairs, const std::set<std::string>& names) {
  std::erase_if(pairs, [&](const auto& pair) { return names.contains(pair.first); });
  return pairs;
}

std::vector<std::string> format_pairs(
    const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<std::string> texts;
  texts.reserve(pairs.size());
  for (const auto& [name, value] : pairs) {
    texts.push_back(fmt::format("{}: {}", name, value));
  }
  return texts;
}

}  // namespace kovra::runtime
