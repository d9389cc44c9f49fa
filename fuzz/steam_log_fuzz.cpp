// Feeds arbitrary bytes to the readers of Steam's content and connection logs and to the log time
// parser; they must answer for any text without reading out of bounds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/steam/steam_logs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)kovra::core::read_content_log(text, "221100");
  (void)kovra::core::read_connection_log(text);
  if (const auto t = kovra::core::parse_log_time(text)) {
    // Years 1970 to 9999, days up to 31 of any month: never before 1970, never past year 10000.
    if (*t < 0 || *t > 253402300800 + 86400 * 3)
      std::abort();
  }
  return 0;
}
