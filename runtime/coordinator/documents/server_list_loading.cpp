/*
 * Turns the catalog stored on disk, the built-in list and the player's file into the list of
 * servers in use. A load runs under documents_lock in three steps: it builds an outcome, commits
 * the accepted catalog revision, then moves the outcome into the state under the state lock.
 * Failures travel inside the outcome as problems, so a load that goes wrong still stores something
 * definite: an empty list with its reason. The commit has to come before the store, because a
 * refused revision takes the list out of the outcome.
 */
#include "runtime/coordinator/documents/server_list_loading.h"

#include "core/catalog/pointer.h"
#include "core/catalog/server.h"
#include "core/json/log_form.h"
#include "core/records/settings.h"
#include "core/snapshot/errors_json.h"
#include "platform/storage/data_dir.h"
#include "platform/storage/files.h"
#include "platform/storage/stored_records.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/documents/catalog_commit.h"
#include "runtime/coordinator/selection/selection.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/coordinator/state/status_records.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <expected>
#include <optional>
#include <set>
#include <utility>

namespace kovra::runtime {

namespace {

using ServersOrError = std::expected<std::vector<core::Server>, core::ConfigError>;

// What one run makes of the files, before anything is stored.
struct Outcome {
  std::optional<std::uint64_t> accepted_revision;  // set only when the stored catalog was accepted
  // A placeholder: read_base_list overwrites it on each of its paths, with a list or with a more
  // exact error.
  ServersOrError servers = std::unexpected(core::ConfigError{core::ConfigError::NoServers{}});
  std::optional<core::DocumentError> catalog_problem;
  std::optional<std::string> profile_name;
  std::optional<std::string> min_launcher_version;
  std::optional<std::string> showcase_key;
  // What stood at "servers.json" and was not read as the player's list (a link, no regular file,
  // a file over its bound): logged with the problem it makes.
  std::optional<platform::PlatformError> servers_file_ignored;
};

// The same error is recorded twice, as the reason there is no list and as the catalog's own
// problem. The copy into the list's error has to come first, since the second line moves from
// `error`.
void reject_catalog(Outcome& out, core::DocumentError error) {
  out.servers = std::unexpected(core::ConfigError{core::ConfigError::CatalogRejected{error}});
  out.catalog_problem = std::move(error);
}

// The stored catalog, or the built-in list when there is none. False when the catalog is there but
// cannot be used: then there is no list at all, and "servers.json" is not read.
bool read_base_list(const Coordinator& coordinator, ServerListMemo& memo,
                    std::optional<std::uint64_t> accepted, Outcome& out) {
  const auto& config = coordinator.config;
  auto stored = read_stored_catalog(coordinator.context().data_dir());
  // Two layers: the outer one is a failure to read, the inner one is empty when no catalog is
  // stored. Only the second case falls back to the built-in list.
  if (!stored) {
    reject_catalog(out, core::unreadable_document_error(std::move(stored.error())));
    return false;
  }
  if (!*stored) {
    out.servers = core::load_builtin_catalog(config.builtin_servers);
    return true;
  }
  // The costly check of the bytes is repeated only when they differ from those of the last load;
  // an empty memo differs from any file, so the first load checks. The check must run before the
  // bytes are moved into the memo.
  if (memo.catalog != **stored) {
    memo.checked = core::check_pointer_bytes(signed_body_of(**stored), config.document_keys);
    memo.catalog = std::move(**stored);
  }
  // Runs on every load, also when the checked bytes came from the memo: the accepted revision and
  // the clock may have moved since, so the same bytes can get another verdict.
  auto pointer = core::finish_pointer(memo.checked, accepted, config.min_catalog_revision,
                                      coordinator.wall().unix_now());
  if (!pointer) {
    reject_catalog(out, std::move(pointer.error()));
    return false;
  }
  out.accepted_revision = pointer->revision;
  out.min_launcher_version = std::move(pointer->min_launcher_version);
  out.showcase_key = std::move(pointer->showcase_key);
  out.servers = std::move(pointer->servers);
  return true;
}

// core::merge_server_lists, kept while both lists stay the same.
std::expected<std::vector<core::Server>, core::ConfigError> merge_kept(
    ServerListMemo& memo, const std::vector<core::Server>& base,
    const std::vector<core::Server>& user) {
  // Both inputs must match the kept ones, order included. A merge that ended in an error is kept
  // too, and the same lists then give the same error. The result is returned as a copy, so the
  // caller may move from it without emptying the memo.
  if (!memo.merge || memo.merge->base != base || memo.merge->user != user) {
    memo.merge = ServerListMemo::Merge{
        .base = base, .user = user, .merged = core::merge_server_lists(base, user)};
  }
  return memo.merge->merged;
}

// "servers.json" laid over a good base list.
void apply_user_servers(const Coordinator& coordinator, ServerListMemo& memo, Outcome& out) {
  auto loaded = platform::load_servers_file(coordinator.context().data_dir());
  // read_base_list also returns true when the built-in list itself failed to load. That error then
  // stays as the problem, and nothing from the player's file is used.
  if (!out.servers) {
    return;
  }
  auto& user = loaded.record;
  if (!user) {
    // One bad player's file takes the whole list away, the good base list included, so that the
    // problem is shown instead of a list without the player's entries.
    out.servers_file_ignored = std::move(loaded.ignored);
    out.servers = std::unexpected(std::move(user.error()));
    return;
  }
  if (user->profile_name) {
    // A bad name is not a fault of the list: the name is just not offered.
    if (auto name = core::check_profile_name(*user->profile_name)) {
      out.profile_name = std::move(*name);
    }
  }
  out.servers = merge_kept(memo, *out.servers, user->servers);
}

Outcome build_outcome(const Coordinator& coordinator, ServerListMemo& memo,
                      std::optional<std::uint64_t> accepted) {
  Outcome out;
  if (read_base_list(coordinator, memo, accepted, out)) {
    apply_user_servers(coordinator, memo, out);
    // An empty list is turned into an error here, so past this point an outcome has either at
    // least one server or a reason why it has none.
    if (out.servers && out.servers->empty()) {
      out.servers = std::unexpected(core::ConfigError{core::ConfigError::NoServers{}});
    }
  }
  return out;
}

// Commits the accepted catalog revision to the rollback guard. A refusal takes the list away: a
// catalog whose revision cannot be guarded is not trusted.
void commit_outcome_revision(Coordinator& coordinator, const RevisionsCopy& before, Outcome& out) {
  // The built-in list and a rejected catalog carry no revision, so there is nothing to commit.
  if (!out.accepted_revision) {
    return;
  }
  auto committed = commit_catalog_revision(coordinator, before, *out.accepted_revision);
  if (committed) {
    return;
  }
  reject_catalog(out, std::move(committed.error()));
  // These two came from the catalog just refused and must go with its list. The profile name
  // stays, as it came from the player's file.
  out.min_launcher_version.reset();
  out.showcase_key.reset();
}

// The views point into `servers`, which outlives the formatting. Ids "a" and "b" give "servers: a,
// b".
std::string ids_of(const std::vector<core::Server>& servers) {
  std::vector<std::string_view> ids;
  ids.reserve(servers.size());
  for (const auto& server : servers) {
    ids.emplace_back(server.id);
  }
  return fmt::format("servers: {}", fmt::join(ids, ", "));
}

// Order counts: the same entries in another order are a different list and are stored as a change.
bool same_list(const std::vector<core::Server>& a, const std::vector<core::Server>& b) {
  return std::ranges::equal(a, b, server_entry_eq);
}

// Two null pointers are equal, and null never equals an entry, so gaining or losing the effective
// server counts as a change.
bool same_entry(const core::Server* a, const core::Server* b) {
  if (a == nullptr || b == nullptr) {
    return a == b;
  }
  return server_entry_eq(*a, *b);
}

// Log lines are collected while the state lock is held and written after it is released.
void store_outcome(Coordinator& coordinator, Outcome out, std::vector<std::string>& lines) {
  coordinator.with_state([&](CoordinatorState& state) {
    auto& server_list = server_list_area(state);
    auto& evaluation = evaluation_area(state);
    auto& community = community_area(state);
    const auto& settings = settings_area(state);
    server_list.servers_file_profile_name = std::move(out.profile_name);

    if (out.showcase_key != server_list.catalog_showcase_key) {
      // The news feeds belong to the showcase: another key means other feeds.
      server_list.catalog_showcase_key = std::move(out.showcase_key);
      clear_news_store(community.news);
      // The news loop is woken only if news was loaded before; the cleared store would otherwise
      // stay empty until the loop's next round.
      if (community.news_loaded_at) {
        coordinator.wake_news.signal();
      }
    }

    server_list.catalog_problem = std::move(out.catalog_problem);

    if (out.min_launcher_version != server_list.min_launcher_version) {
      if (out.min_launcher_version) {
        lines.push_back(
            fmt::format("catalog: launcher {} or newer required", *out.min_launcher_version));
      }
      server_list.min_launcher_version = std::move(out.min_launcher_version);
      // Rises again below if the list changed as well, so one load can add two. Readiness is
      // dropped because it was worked out under the former version requirement.
      ++server_list.server_list_generation;
      evaluation.readiness.reset();
    }

    std::optional<core::ConfigError> problem;
    // Stays empty when there is a problem, so the comparison below also clears the servers of the
    // former list.
    std::vector<core::Server> list;
    if (out.servers) {
      list = std::move(*out.servers);
    } else {
      problem = std::move(out.servers.error());
    }
    // A problem equal to the stored one is not logged again, so repeated loads of the same bad
    // file write one line, not one per load.
    if (problem && problem != server_list.config_error) {
      if (out.servers_file_ignored) {
        lines.push_back(platform::file_failure_line("server list: servers.json is ignored",
                                                    *out.servers_file_ignored));
      }
      lines.push_back(fmt::format("server list problem: {}", core::log_form(*problem)));
    } else if (!problem && server_list.config_error) {
      lines.emplace_back("server list fixed");
    }
    server_list.config_error = std::move(problem);

    if (!same_list(list, server_list.servers)) {
      lines.push_back(ids_of(list));
      // Copied by value before the list is replaced: a pointer kept across the exchange could no
      // longer be relied on to show the old entry.
      const std::optional<core::Server> old_effective =
          effective_server(server_list, settings)
              ? std::optional(*effective_server(server_list, settings))
              : std::nullopt;
      std::vector<core::Server> old_list = std::exchange(server_list.servers, std::move(list));
      ++server_list.server_list_generation;

      // Records survive only for entries equal in both lists. With old entries a and b, and new
      // entries a and b with another port, `kept` is just a: the live answer of b is dropped
      // although its id is still listed. The set holds views into `kept`, which must therefore
      // outlive it.
      const auto kept = unchanged_server_ids(server_list.servers, old_list);
      const std::set<std::string_view> kept_ids(kept.begin(), kept.end());
      std::erase_if(server_list.live_servers,
                    [&](const auto& entry) { return !kept_ids.contains(entry.first); });
      std::erase_if(server_list.passport_statuses, [&](const auto& entry) {
        return !passport_entry_listed(server_list.servers, entry.first, entry.second);
      });
      // A change to some other entry leaves readiness alone; only a different effective server
      // makes it stale.
      if (!same_entry(old_effective ? &*old_effective : nullptr,
                      effective_server(server_list, settings))) {
        evaluation.readiness.reset();
      }
    }

    // Runs on every load, even when the list is the same, and last, so that the followers compare
    // against the finished state.
    follow_selection(selection_followers(coordinator), SelectionAreas::of(state));
  });
}

}  // namespace

bool server_entry_eq(const core::Server& a, const core::Server& b) {
  return a == b;
}

std::vector<std::string> unchanged_server_ids(const std::vector<core::Server>& new_list,
                                              const std::vector<core::Server>& old_list) {
  std::vector<std::string> ids;
  for (const auto& entry : new_list) {
    // Position does not matter: old a, b and new b, a give b, a, so a mere reordering prunes no
    // live records.
    if (std::ranges::any_of(old_list,
                            [&](const core::Server& old) { return server_entry_eq(entry, old); })) {
      ids.push_back(entry.id);
    }
  }
  return ids;
}

void load_server_list(Coordinator& coordinator) {
  async::MutexLock documents(coordinator.documents_lock);
  // One copy serves both the check and the commit, so the revision is committed against the same
  // record the catalog was judged by.
  const RevisionsCopy before = copy_revisions(coordinator);
  Outcome out = build_outcome(coordinator, *coordinator.server_list_memo, before.revisions.catalog);
  commit_outcome_revision(coordinator, before, out);
  std::vector<std::string> lines;
  store_outcome(coordinator, std::move(out), lines);
  for (const auto& line : lines) {
    coordinator.log_line(line);
  }
}

}  // namespace kovra::runtime
