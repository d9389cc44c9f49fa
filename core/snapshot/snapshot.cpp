/*
 * Implements the comparisons that decide whether state is worth sending, and the text forms it is
 * sent in. Content checks look only at the body, so a new sequence number alone never counts as a
 * change.
 */
#include "core/snapshot/snapshot.h"

#include "core/json/json.h"
#include "core/json/log_form.h"
#include "core/snapshot/snapshot_json.h"

namespace kovra::core {

void log_form_append(std::string& out, const SnapshotBody& body) {
  append_declared_log_form(out, body);
}

bool snapshot_content_eq(const Snapshot& a, const Snapshot& b) {
  return a.body == b.body;
}

bool should_publish(const Snapshot& last_sent, const SnapshotBody& fresh) {
  // The seq test is needed: a first body equal to the placeholder's would otherwise go
  // unpublished.
  return last_sent.seq == 0 || last_sent.body != fresh;
}

std::string serialize_snapshot(const Snapshot& snapshot, json::Layout layout) {
  return json::to_text(snapshot, layout);
}

std::string snapshot_to_json(const Snapshot& snapshot) {
  return serialize_snapshot(snapshot, json::Layout::Compact);
}

bool mod_list_eq(const std::optional<std::vector<ModKey>>& now, const std::vector<ModKey>& warned) {
  // An absent list is unequal even to an empty warned list; a present empty one equals it.
  return now.has_value() && *now == warned;
}

bool pair_differs(const std::optional<TextPair>& stored, const TextPair& current) {
  return !stored.has_value() || *stored != current;
}

std::string game_started_text() {
  return "game started";
}

std::string serialize_voice_devices(const VoiceDeviceList& devices) {
  return json::to_compact(devices);
}

}  // namespace kovra::core
