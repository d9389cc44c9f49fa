// Feeds arbitrary bytes to the Steam news feed reader (see news_feed_checks.h).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/news_feed_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kovra::fuzz::fuzz_news_feed(kovra::core::NewsSource::Steam,
                              std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
