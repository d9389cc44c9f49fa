#pragma once

// The snapshot root: the whole state the screen shows, one record with its sequence number first,
// and the change detection that publishing rests on. Beside it a few small records that other
// parts compare or write.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"

namespace kovra::core {

// The key of one mod in the Steam-restart policy.
struct ModKey {
  std::string id;                       // Workshop item id
  std::optional<std::string> version;

  bool operator==(const ModKey&) const = default;
};

// Whether the mods missing now (absent when none are) are the ones a restart warning named: an
// absent first list is never equal; otherwise the same ids and versions in the same order.
[[nodiscard]] bool mod_list_eq(const std::optional<std::vector<ModKey>>& now, const std::vector<ModKey>& warned);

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

inline const auto& describe(json::Tag<VoiceDevice>) {
  static const auto d = json::record<VoiceDevice>("VoiceDevice", json::required("deviceId", &VoiceDevice::device_id),
                                                  json::required("label", &VoiceDevice::label));
  return d;
}

struct VoiceDeviceList {
  std::vector<VoiceDevice> inputs;   // microphones
  std::vector<VoiceDevice> outputs;  // playback devices

  bool operator==(const VoiceDeviceList&) const = default;
};

inline const auto& describe(json::Tag<VoiceDeviceList>) {
  static const auto d = json::record<VoiceDeviceList>("VoiceDeviceList",
                                                      json::required("inputs", &VoiceDeviceList::inputs),
                                                      json::required("outputs", &VoiceDeviceList::outputs));
  return d;
}

// The compact JSON answer of the voice device command.
[[nodiscard]] std::string serialize_voice_devices(const VoiceDeviceList& devices);

}  // namespace kovra::core
