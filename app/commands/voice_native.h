#pragma once

// The native voice commands. This build has no native voice back end (the page uses its own web
// voice connection): the two commands that would start audio refuse, the device lists are empty,
// and the rest answer null. Their arguments are still decoded like every command's.

#include "app/commands/command_call.h"

#include <string_view>

namespace kovra::app {

inline constexpr std::string_view kNativeVoiceUnavailable = "native voice backend is Linux-only";

// {"inputs":[],"outputs":[]}
[[nodiscard]] CommandAnswer voice_native_devices_answer();

}  // namespace kovra::app
