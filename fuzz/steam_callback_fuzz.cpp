// Feeds arbitrary bytes to the decoders of the records that Steam's client library hands the
// download helper. They read only within the bytes given and refuse records that are too short.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_support.h"
#include "platform/steam/steam_api.h"

namespace platform = kovra::platform;
using kovra::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto download = platform::decode_download_result(bytes, platform::kGameAppNumber);
  check(!download || size >= 24);
  if (download)
    check(download->kind == kovra::core::SteamEvent::Kind::Downloaded);
  const auto completed = platform::decode_call_completed(bytes);
  check(completed.has_value() == (size >= 16));

  std::array<std::uint8_t, platform::kCallbackMessageSize> message{};
  std::copy_n(data, std::min(size, message.size()), message.begin());
  const platform::CallbackMessage decoded = platform::decode_callback_message(message);
  check(size > 4 || decoded.callback == 0);

  std::array<std::uint8_t, platform::kSubscribeResultSize> result{};
  std::copy_n(data, std::min(size, result.size()), result.begin());
  check(platform::decode_subscribe_result(result).kind ==
        kovra::core::SteamEvent::Kind::Subscribed);
  return 0;
}
