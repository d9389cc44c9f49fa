#pragma once

// The snapshot root: the whole state the screen shows, one record with its sequence number first,
// and the change detection that publishing rests on. Beside it a few small records that other
// parts compare or write.
//
// Every record and enum of the tree is declared once (core/json/declare.h), in the *_json.h header
// beside its own (snapshot_json.h holds the whole tree's): write it with
// json::to_compact (the screen) or json::to_indented (the diagnostics report), turn it into a JSON
// value with json::to_value, print it with log_form (core/json/log_form.h). Records compare with
// ==, which takes every field at every depth, and copy as plain values.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/writer.h"
#include "core/records/settings.h"
#include "core/snapshot/checkup.h"
#include "core/snapshot/community.h"
#include "core/snapshot/entries.h"
#include "core/snapshot/errors.h"
#include "core/snapshot/mods.h"
#include "core/snapshot/news.h"
#include "core/snapshot/problem.h"
#include "core/snapshot/readiness.h"

namespace kovra::core {

// Everything the snapshot holds but its sequence number, so that content equality (the defaulted
// ==) leaves `seq` out and compares every other field of the tree, stopping at the first
// difference.
struct SnapshotBody {
  LauncherState launcher;
  Settings settings;
  std::optional<ConfigError> config_error;  // the server list cannot be used
  std::optional<DocumentError> catalog_problem;
  bool catalog_outdated = false;  // not yet confirmed by a good fetch and check
  bool catalog_newer_format = false;
  std::vector<ServerEntry> servers;
  std::optional<Readiness> readiness;  // absent until the first evaluation finished
  std::optional<Problem> launch_problem;
  bool game_running = false;
  bool resting = false;  // the game runs and the window is not focused
  bool launching = false;
  bool steam_restart_warning = false;
  bool steam_restarting = false;
  ModsJob mods_job;
  std::optional<ModCheck> mod_check;
  std::optional<Checkup> checkup;
  std::optional<LinkSummary> last_link;
  std::optional<SteamAccount> steam_account;
  SignIn sign_in;
  NewsState news;
  std::optional<Played> played;
  std::optional<Staff> staff;
  std::optional<Weather> weather;
  std::optional<std::uint32_t> queue;            // place in the admission queue
  std::optional<std::uint64_t> next_restart_at;  // Unix seconds

  bool operator==(const SnapshotBody&) const = default;
};

// The log form of the whole tree (core/json/log_form.h), compiled once in snapshot.cpp.
void log_form_append(std::string& out, const SnapshotBody& body);

// The whole state the screen shows. Published snapshots carry rising `seq` values; the channel's
// placeholder before the first publication has `seq` 0. Written as one object: `seq`, then the
// body's 26 keys.
struct Snapshot {
  std::uint64_t seq = 0;
  SnapshotBody body;
};

// Content equality: every field but `seq`.
[[nodiscard]] bool snapshot_content_eq(const Snapshot& a, const Snapshot& b);

// The publication rule: a fresh snapshot is published when the last one sent is the placeholder
// (`seq` 0) or differs from it in content.
[[nodiscard]] bool should_publish(const Snapshot& last_sent, const SnapshotBody& fresh);

// The snapshot in either layout: compact for the screen, indented (from level 0) for the
// diagnostics report.
[[nodiscard]] std::string serialize_snapshot(const Snapshot& snapshot, json::Layout layout);
// The compact text: the payload of the `snapshot` event and the answer of `get_snapshot`.
[[nodiscard]] std::string snapshot_to_json(const Snapshot& snapshot);

// The key of one mod in the Steam-restart policy.
struct ModKey {
  std::string id;  // Workshop item id
  std::optional<std::string> version;

  bool operator==(const ModKey&) const = default;
};

// Whether the mods missing now (absent when none are) are the ones a restart warning named: an
// absent first list is never equal; otherwise the same ids and versions in the same order.
[[nodiscard]] bool mod_list_eq(const std::optional<std::vector<ModKey>>& now,
                               const std::vector<ModKey>& warned);

// A text and an optional text.
struct TextPair {
  std::string first;
  std::optional<std::string> second;

  bool operator==(const TextPair&) const = default;
};

// Whether `current` differs from `stored`; no stored pair always differs.
[[nodiscard]] bool pair_differs(const std::optional<TextPair>& stored, const TextPair& current);

// "game started": the log line of a launch whose game has started.
[[nodiscard]] std::string game_started_text();

// One audio device offered to the voice client.
struct VoiceDevice {
  std::string device_id;
  std::string label;

  bool operator==(const VoiceDevice&) const = default;
};

struct VoiceDeviceList {
  std::vector<VoiceDevice> inputs;   // microphones
  std::vector<VoiceDevice> outputs;  // playback devices

  bool operator==(const VoiceDeviceList&) const = default;
};

// The compact JSON answer of the voice device command.
[[nodiscard]] std::string serialize_voice_devices(const VoiceDeviceList& devices);

}  // namespace kovra::core
