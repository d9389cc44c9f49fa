// Feeds arbitrary bytes to the Defender record reader as an event record's XML text: it must
// answer for any text, and a threat it reports names at least one path.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "core/diagnostics/defender.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovra::core;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)event_id_of(text);
  if (const auto event = read_defender_events(text)) {
    if (const auto* threat = std::get_if<DefenderEvent::Threat>(&event->value))
      kovra::fuzz::check(!threat->paths.empty());
  }
  return 0;
}
