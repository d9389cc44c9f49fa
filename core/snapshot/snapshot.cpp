#include "core/snapshot/snapshot.h"

namespace kovra::core {

bool mod_list_eq(const std::optional<std::vector<ModKey>>& now, const std::vector<ModKey>& warned) {
  return now.has_value() && *now == warned;
}

bool pair_differs(const std::optional<TextPair>& stored, const TextPair& current) {
  return !stored.has_value() || *stored != current;
}

std::string game_started_text() { return "game started"; }

std::string serialize_voice_devices(const VoiceDeviceList& devices) { return json::to_compact(devices); }

}  // namespace kovra::core
