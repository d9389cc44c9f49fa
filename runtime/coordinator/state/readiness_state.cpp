/*
 * Carries results of the readiness evaluation into and out of the coordinator's state, and builds
 * mod tables from plain lists. A passport fetch starts with check_server_passport, which hands out
 * a request bearing the entry's serial; note_passport_accepted later files the outcome under a
 * serial, and postpone_server_passport_check delays the next check when the commit failed. The
 * list can change between these calls, so the server's identity, the serial or the list generation
 * travels along to be compared under the state lock. The row and folder functions at the end work
 * on their arguments alone and need no lock.
 */
#include "runtime/coordinator/state/readiness_state.h"

#include "core/records/settings.h"
#include "core/steam/mod_state.h"
#include "platform/storage/files.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/publishing/snapshot_publishing.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"

#include <fmt/format.h>

#include <algorithm>

namespace kovra::runtime {

namespace {

// The entry still describes the server's passport as it is listed now.
bool same_identity(const PassportStatusEntry& entry, std::string_view url, std::string_view key,
                   std::uint64_t min_revision) {
  // The minimum revision is part of the identity: raising it alone, with the same address and key,
  // already makes the entry count as another passport's.
  return entry.passport_url == url && entry.passport_key == key &&
         entry.min_passport_revision == min_revision;
}

PassportStatusView empty_view() {
  PassportStatusView view;
  view.stale = true;
  return view;
}

// The result points into the caller's vector and is good only while that vector is unchanged. With
// a repeated id the first item wins.
const platform::InstalledItem* installed_item(const std::vector<platform::InstalledItem>& items,
                                              std::string_view id) {
  const auto found = std::ranges::find(items, id, &platform::InstalledItem::id);
  return found == items.end() ? nullptr : &*found;
}

}  // namespace

std::size_t notice_kind(const core::Problem& notice) {
  // Two notices of the same case with different data get the same number, so a change in the data
  // alone does not make log_readiness write a new line.
  return notice.value.index();
}

PassportCheck check_server_passport(Coordinator& coordinator, const core::Server& server,
                                    std::string_view passport_url, std::string_view passport_key,
                                    std::optional<std::uint64_t> accepted_revision,
                                    bool stored_accepted) {
  const auto now = coordinator.clock().now();
  return coordinator.with_state([&](CoordinatorState& state) {
    auto& server_list = server_list_area(state);
    if (!server_listed_with_passport(server_list.servers, server.id, passport_url, passport_key,
                                     server.min_passport_revision)) {
      // Returns before the map is touched, so a server that left the list while the evaluation ran
      // outside the lock does not get an entry back.
      return PassportCheck{empty_view(), std::nullopt};
    }
    auto found = server_list.passport_statuses.find(server.id);
    if (found == server_list.passport_statuses.end() ||
        !same_identity(found->second, passport_url, passport_key, server.min_passport_revision)) {
      // A renewed entry drops what the old one held: its result is for another passport.
      auto fresh = new_passport_status_entry(std::string(passport_url), std::string(passport_key),
                                             server.min_passport_revision, now);
      // Replacing the whole entry also replaces its fetch serial holder, and `found` is pointed at
      // the new entry for the step below.
      found = server_list.passport_statuses.insert_or_assign(server.id, std::move(fresh)).first;
    }
    PassportStatusEntry& entry = found->second;
    PassportCheck check{step_passport_status(entry, now, coordinator.config.passport_grace),
                        std::nullopt};
    // The request is filled after the step, because the step is what marks the entry as fetching;
    // the serial copied here is the one the outcome must come back with.
    if (check.view.start_fetch) {
      check.fetch = PassportFetchRequest{.server = server,
                                         .passport_url = std::string(passport_url),
                                         .passport_key = std::string(passport_key),
                                         .fetch_serial = entry.fetch_serial,
                                         .accepted_revision = accepted_revision,
                                         .stored_accepted = stored_accepted};
    }
    return check;
  });
}

void postpone_server_passport_check(Coordinator& coordinator, std::string_view server_id,
                                    std::string_view passport_url, std::string_view passport_key,
                                    std::uint64_t min_passport_revision) {
  const auto now = coordinator.clock().now();
  coordinator.with_state([&](CoordinatorState& state) {
    auto& statuses = server_list_area(state).passport_statuses;
    const auto found = statuses.find(std::string(server_id));
    // An entry that is gone or was renewed for another passport is left alone: the failed commit
    // says nothing about the new one.
    if (found != statuses.end() &&
        same_identity(found->second, passport_url, passport_key, min_passport_revision)) {
      postpone_passport_check(found->second, now, coordinator.config.passport_retry);
    }
  });
}

void note_passport_accepted(Coordinator& coordinator, std::string_view server_id,
                            std::uint64_t fetch_serial, PassportFetchOutcome outcome,
                            PassportStatusFiling update) {
  const auto now = coordinator.clock().now();
  // `update` runs inside the state lock and returns only a note; logging and waking wait until the
  // lock is released.
  const auto note = coordinator.with_state([&](CoordinatorState& state) {
    return update(server_list_area(state).passport_statuses, server_id, fetch_serial,
                  std::move(outcome), now, coordinator.config);
  });
  if (!note) {
    return;
  }
  if (note->message) {
    coordinator.log_line(fmt::format("passport {}: {}", server_id, *note->message));
  }
  // The outcome is already in the entry at this point, so the round that this signal starts can
  // find it.
  if (note->wake) {
    coordinator.wake.signal();
  }
}

bool log_readiness(Coordinator& coordinator, std::uint64_t generation, core::Readiness record) {
  const bool stored = coordinator.with_state([&](CoordinatorState& state) {
    const auto& server_list = server_list_area(state);
    auto& evaluation = evaluation_area(state);
    // With no server at all the current id is the empty string, so only a record that also names
    // no server gets past the next test.
    const core::Server* server = effective_server(server_list, settings_area(state));
    const std::string_view current = server != nullptr ? std::string_view(server->id) : "";
    // The generation catches what the id cannot: the same server may still be selected while its
    // entry in a reloaded list has changed.
    if (record.server_id != current || generation != server_list.server_list_generation) {
      return false;
    }
    if (lookup_server_status(state, record.server_id, record.passport)) {
      return false;
    }
    // Must come before the pending_launch test, or a launch that has already finished would still
    // turn a Ready record into Launching.
    settle_pending_launch(state);
    if (game_area(state).pending_launch && record.state == core::ReadinessState::Ready) {
      record.state = core::ReadinessState::Launching;
      record.notice = core::Problem{core::Problem::Launching{}};
    }
    // The key is built after the rewrite above, so it holds the state that is shown. For example,
    // Ready was logged, then a launch begins: the next Ready record becomes Launching, its key
    // differs and one line is written; a further identical record writes none.
    ReadinessLogKey key{record.server_id, record.state, notice_kind(record.notice)};
    if (evaluation.readiness_logged != key) {
      coordinator.log_line(core::readiness_log_line(record.server_id, record.state, record.notice));
      evaluation.readiness_logged = std::move(key);
    }
    evaluation.readiness = std::move(record);
    return true;
  });
  // Publishing follows once the state callback has returned, and a dropped record publishes
  // nothing.
  if (stored) {
    publish_snapshot(coordinator);
  }
  return stored;
}

std::vector<core::ModEntry> join_server_rows(const std::vector<core::ModKey>& mods,
                                             const std::vector<platform::InstalledItem>& installed,
                                             const platform::WorkshopDetailsMap& details,
                                             std::uint64_t now, std::uint64_t grace_secs,
                                             const std::map<std::string, std::string>& names) {
  // Stands in for a mod that has no installed item, so that the fields below can be read without a
  // null check on each.
  const platform::InstalledItem none;
  std::vector<core::ModEntry> rows;
  rows.reserve(mods.size());
  for (const auto& mod : mods) {
    const platform::InstalledItem* found = installed_item(installed, mod.id);
    const platform::InstalledItem& item = found != nullptr ? *found : none;
    const auto detail = details.find(mod.id);
    const platform::WorkshopItemDetails* workshop =
        detail == details.end() ? nullptr : &detail->second;

    core::ModEntry row;
    row.id = mod.id;
    // A name that is set but empty still wins here; the fallbacks apply only when the item has no
    // name.
    if (item.name) {
      row.name = *item.name;
    } else if (const auto named = names.find(mod.id); named != names.end()) {
      row.name = named->second;
    } else {
      row.name = mod.id;
    }
    row.local = item.manifest;
    row.server = mod.version;
    row.workshop = workshop != nullptr ? workshop->hcontent_file : std::nullopt;
    // The state is worked out from the same versions the row shows. Without Workshop details both
    // Workshop inputs are unset, and `now` comes from the caller, so all rows of one table are
    // judged at the same moment.
    row.state = core::mod_state(core::ModStateInputs{
        .installed = item.installed,
        .downloading = item.downloading,
        .manifest = item.manifest,
        .latest_manifest = item.latest_manifest,
        .passport_manifest = mod.version,
        .workshop_manifest = row.workshop,
        .workshop_updated = workshop != nullptr ? workshop->time_updated : std::nullopt,
        .now = now,
        .grace_secs = grace_secs,
    });
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<std::pair<std::string, std::string>> collect_checkup_rows(
    const std::vector<core::ModEntry>& rows) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& row : rows) {
    if (row.state != core::ModState::Missing && row.state != core::ModState::Downloading) {
      out.emplace_back(row.id, row.name);
    }
  }
  return out;
}

std::vector<ModFolder> collect_mod_folders(const std::vector<core::ModKey>& mods,
                                           const std::vector<platform::InstalledItem>& installed) {
  std::vector<ModFolder> out;
  out.reserve(mods.size());
  for (const auto& mod : mods) {
    const platform::InstalledItem* item = installed_item(installed, mod.id);
    if (item == nullptr) {
      out.push_back(ModFolder{.id = mod.id, .folder = {}, .missing = true});
    } else {
      // An item that is known but not installed keeps its folder text and is still marked missing,
      // so a filled folder alone does not mean the files are there.
      out.push_back(ModFolder{
          .id = mod.id, .folder = platform::path_text(item->content), .missing = !item->installed});
    }
  }
  return out;
}

std::vector<core::ModKey> collect_filtered_rows(const std::vector<core::ServerMod>& mods) {
  std::vector<core::ModKey> out;
  for (const auto& mod : mods) {
    if (mod.id != "0") {
      // The unset version reaches join_server_rows as an unset passport manifest, leaving
      // mod_state no passport version to compare with. Order and repeated ids are kept.
      out.push_back(core::ModKey{mod.id, std::nullopt});
    }
  }
  return out;
}

}  // namespace kovra::runtime
