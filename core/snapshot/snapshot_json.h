/*
 * Completes the JSON declarations at the root of the state tree and adds the voice device records.
 * SnapshotBody is described as an ordinary record, while Snapshot gets a hand-written codec that
 * puts the sequence number in front of the body's keys. The many included headers supply the
 * declarations of the nested types.
 */
#pragma once

// Declarations of the records and enums of snapshot.h (core/json/declare.h): include where they are
// read, written or printed in their log form.

#include "core/json/codec.h"
#include "core/json/declare.h"
#include "core/records/settings_json.h"
#include "core/snapshot/checkup_json.h"
#include "core/snapshot/community_json.h"
#include "core/snapshot/entries_json.h"
#include "core/snapshot/errors_json.h"
#include "core/snapshot/mods_json.h"
#include "core/snapshot/news_json.h"
#include "core/snapshot/problem_json.h"
#include "core/snapshot/readiness_json.h"
#include "core/snapshot/snapshot.h"

namespace kovra::core {

// The record is named "Snapshot" although the type is SnapshotBody, and seq is not among its keys.
// A member added to the struct must be listed here too, or it triggers publication through ==
// without being written.
inline const auto& describe(json::Tag<SnapshotBody>) {
  using S = SnapshotBody;
  static const auto d = json::record<S>(
      "Snapshot", json::required("launcher", &S::launcher),
      json::required("settings", &S::settings), json::optional("config_error", &S::config_error),
      json::optional("catalog_problem", &S::catalog_problem),
      json::required("catalog_outdated", &S::catalog_outdated),
      json::required("catalog_newer_format", &S::catalog_newer_format),
      json::required("servers", &S::servers), json::optional("readiness", &S::readiness),
      json::optional("launch_problem", &S::launch_problem),
      json::required("game_running", &S::game_running), json::required("resting", &S::resting),
      json::required("launching", &S::launching),
      json::required("steam_restart_warning", &S::steam_restart_warning),
      json::required("steam_restarting", &S::steam_restarting),
      json::required("mods_job", &S::mods_job), json::optional("mod_check", &S::mod_check),
      json::optional("checkup", &S::checkup), json::optional("last_link", &S::last_link),
      json::optional("steam_account", &S::steam_account), json::required("sign_in", &S::sign_in),
      json::required("news", &S::news), json::optional("played", &S::played),
      json::optional("staff", &S::staff), json::optional("weather", &S::weather),
      json::optional("queue", &S::queue), json::optional("next_restart_at", &S::next_restart_at));
  return d;
}

// The key is deviceId in camel case, unlike the snake case keys of the snapshot, so it cannot be
// derived from the member name.
inline const auto& describe(json::Tag<VoiceDevice>) {
  static const auto d =
      json::record<VoiceDevice>("VoiceDevice", json::required("deviceId", &VoiceDevice::device_id),
                                json::required("label", &VoiceDevice::label));
  return d;
}

inline const auto& describe(json::Tag<VoiceDeviceList>) {
  static const auto d = json::record<VoiceDeviceList>(
      "VoiceDeviceList", json::required("inputs", &VoiceDeviceList::inputs),
      json::required("outputs", &VoiceDeviceList::outputs));
  return d;
}

}  // namespace kovra::core

namespace kovra::core::json {

// Must be visible before anything uses Codec<Snapshot>. It has only write, so it offers no way to
// read a Snapshot back.
template <>
struct Codec<Snapshot> {
  static void write(Writer& w, const Snapshot& snapshot) {
    w.begin_object();
    w.key("seq");
    w.unsigned_integer(snapshot.seq);
    // Adds the body's keys to the object already open, so they become siblings of seq: with seq 5
    // the text starts {"seq":5,"launcher": and has no nested body object.
    Codec<SnapshotBody>::write_members(w, snapshot.body);
    w.end_object();
  }
};

}  // namespace kovra::core::json
