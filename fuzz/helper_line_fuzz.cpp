// Feeds arbitrary bytes to the download helper's line reader. Whatever the input, a line gives one
// message or nothing; a message writes back to a line that reads as the same message.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/steam/helper_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto message = kovra::core::parse_helper_line(text);
  if (message) {
    const auto again = kovra::core::parse_helper_line(kovra::core::format_helper_line(*message));
    if (again != message)
      std::abort();
  }
  (void)kovra::core::parse_workshop_id(text);
  return 0;
}
