#pragma once

// Building the server list in use from the stored catalog, the built-in list and "servers.json":
// a stored catalog replaces the built-in list (and, when it cannot be used, leaves no list at all);
// "servers.json" is laid over the base list entry by entry. The accepted catalog revision is
// committed to the rollback guard on the way.

#include "core/catalog/pointer.h"
#include "core/records/user_config.h"
#include "platform/storage/data_dir.h"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace kovra::runtime {

class Coordinator;

// What a load keeps for the next one, each part with what it was made of: the check of the stored
// catalog's bytes, and the list merged with "servers.json". Checking the signature and every
// server's keys is the cost of a load, not reading the small files, so a load that reads the same
// bytes and lists as the last one takes the kept results. Used under documents_lock.
struct ServerListMemo {
  std::optional<platform::SignedFile> catalog;
  core::CheckedPointer checked;
  struct Merge {
    std::vector<core::Server> base;
    std::vector<core::Server> user;
    std::expected<std::vector<core::Server>, core::ConfigError> merged;
  };
  std::optional<Merge> merge;
};

// Loads the list and its problems into the state, logs what changed, prunes the per-server records
// of servers that changed and wakes the loops whose target moved. Never fails: every failure ends
// up in the stored problems. Reads and writes files, so it runs on the blocking pool (or in
// creation, before any task). Takes documents_lock, then revisions_lock, then the state lock.
// Does not publish; its callers do.
void load_server_list(Coordinator& coordinator);

// Equality over every field of the two entries.
[[nodiscard]] bool server_entry_eq(const core::Server& a, const core::Server& b);

// The ids, in the new list's order, of the new entries that some old entry equals.
[[nodiscard]] std::vector<std::string> unchanged_server_ids(
    const std::vector<core::Server>& new_list, const std::vector<core::Server>& old_list);

}  // namespace kovra::runtime
