// Feeds arbitrary bytes to the crash-record readers as an event record's XML text: they must
// answer for any text, and a record they give is one the crash rules can judge.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/diagnostics/crash.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovra::core;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)read_event_data(text);
  (void)parse_hex_u32(text);
  if (const auto record = classify_crash_events(text)) {
    kovra::fuzz::check(!record->app.empty());
    for (const char c : record->app + record->module)
      kovra::fuzz::check(c < 'A' || c > 'Z');
    (void)crash_cause(*record);
  }
  return 0;
}
