#include "app/commands/voice_native.h"

#include "core/snapshot/snapshot.h"

namespace kovra::app {

CommandAnswer voice_native_devices_answer() {
  return {true, core::serialize_voice_devices(core::VoiceDeviceList{})};
}

}  // namespace kovra::app
