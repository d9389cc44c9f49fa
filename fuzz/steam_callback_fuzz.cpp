// Feeds arbitrary bytes to the reader of the records that Steam's client
// library hands the download helper: first to each decoder as it stands, then
// as the library's answers to the helper's pump, which takes each callback
// message, follows its payload, asks for the result of a finished subscription
// and frees the message. The decoders read only within the bytes Steam names,
// refuse records that are too short, and the pump reports exactly what a second
// reading of the same records finds.
//
// The pump's input, read forward; whatever is missing at the end reads as
// zeros:
//   a selector byte: 0xF0 and above end the frame; otherwise its value modulo 4
//   picks the callback (0 a finished download, 1 a completed call, 2 a
//   subscription result, 3 the selector itself); a flags byte: bit 0 gives no
//   payload address, bit 1 has the next byte (signed) name a size below the
//   bytes held; a length byte and that many payload bytes. When the pump asks
//   for a call's result: a byte (bit 0 the library has it, bit 1 the call
//   failed), then the 16 bytes of the result.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/steam/steam_api.h"

namespace {

namespace core = kovra::core;
namespace platform = kovra::platform;
using kovra::fuzz::check;

constexpr std::int32_t kPipe = 5;

class Input {
 public:
  explicit Input(std::span<const std::uint8_t> data) : data_(data) {}
  [[nodiscard]] bool done() const { return pos_ >= data_.size(); }
  std::uint8_t byte() { return done() ? 0 : data_[pos_++]; }
  std::vector<std::uint8_t> bytes(std::size_t count) {
    std::vector<std::uint8_t> out(count, 0);
    for (std::uint8_t& b : out)
      b = byte();
    return out;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

std::uint64_t le(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = width; i-- > 0;)
    value = (value << 8) | bytes[at + i];
  return value;
}

// The scripted library: one process-wide state, as the library's entry points
// are plain functions.
struct Library {
  Input* in = nullptr;
  std::unique_ptr<std::uint8_t[]> payload;  // the message out, exactly as large as its size says
  bool message_out = false;
  std::optional<std::uint64_t> subscription_call;  // named by the message out
  std::vector<core::SteamEvent> expected;
  int delivered = 0;
  int freed = 0;
};
Library g_library;

void run_frame(std::int32_t pipe) {
  check(pipe == kPipe && !g_library.message_out);
}

bool next_callback(std::int32_t pipe, void* message) {
  check(pipe == kPipe && !g_library.message_out);
  Input& in = *g_library.in;
  const std::uint8_t selector = in.byte();
  if (in.done() || selector >= 0xF0)
    return false;
  static constexpr std::array<std::int32_t, 3> kIds = {platform::kCallbackDownloadResult,
                                                       platform::kCallbackCallCompleted,
                                                       platform::kCallbackSubscribeResult};
  const std::size_t pick = selector % 4u;
  const std::int32_t id = pick < kIds.size() ? kIds[pick] : selector;
  const std::uint8_t flags = in.byte();
  const std::optional<std::int8_t> named =
      (flags & 2) ? std::optional(static_cast<std::int8_t>(in.byte())) : std::nullopt;
  const std::vector<std::uint8_t> bytes = in.bytes(in.byte());
  // Steam may name fewer bytes than it holds, or a size of nothing; never more.
  std::int32_t size = static_cast<std::int32_t>(bytes.size());
  if (named)
    size = std::min<std::int32_t>(*named, size);
  const std::size_t held = size > 0 ? static_cast<std::size_t>(size) : 0;
  g_library.payload = std::make_unique<std::uint8_t[]>(std::max<std::size_t>(held, 1));
  std::copy_n(bytes.begin(), held, g_library.payload.get());
  const bool addressed = (flags & 1) == 0;

  std::array<std::uint8_t, platform::kCallbackMessageSize> raw{};
  const auto put = [&raw](std::size_t at, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i)
      raw[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  put(4, static_cast<std::uint32_t>(id), 4);
  put(8, addressed ? reinterpret_cast<std::uintptr_t>(g_library.payload.get()) : 0, 8);
  put(16, static_cast<std::uint32_t>(size), 4);
  std::memcpy(message, raw.data(), raw.size());
  g_library.message_out = true;
  ++g_library.delivered;

  // What a second reading of the record finds.
  const std::span<const std::uint8_t> seen =
      addressed ? std::span<const std::uint8_t>(g_library.payload.get(), held)
                : std::span<const std::uint8_t>();
  g_library.subscription_call.reset();
  if (id == platform::kCallbackDownloadResult && seen.size() >= 24 &&
      le(seen, 0, 4) == platform::kGameAppNumber) {
    g_library.expected.push_back({core::SteamEvent::Kind::Downloaded,
                                  static_cast<std::int32_t>(le(seen, 16, 4)), le(seen, 8, 8)});
  }
  if (id == platform::kCallbackCallCompleted && seen.size() >= 16 &&
      static_cast<std::int32_t>(le(seen, 8, 4)) == platform::kCallbackSubscribeResult) {
    g_library.subscription_call = le(seen, 0, 8);
  }
  return true;
}

void free_last_callback(std::int32_t pipe) {
  check(pipe == kPipe && g_library.message_out);
  g_library.message_out = false;
  g_library.payload.reset();  // later reads of it are use after free
  ++g_library.freed;
}

bool call_result(std::int32_t pipe, std::uint64_t call, void* out, std::int32_t size,
                 std::int32_t expected_callback, bool* failed) {
  check(pipe == kPipe && g_library.message_out);
  check(g_library.subscription_call == call);
  check(expected_callback == platform::kCallbackSubscribeResult &&
        size == static_cast<std::int32_t>(platform::kSubscribeResultSize));
  g_library.subscription_call.reset();
  Input& in = *g_library.in;
  const std::uint8_t answer = in.byte();
  const std::vector<std::uint8_t> result = in.bytes(platform::kSubscribeResultSize);
  if ((answer & 1) == 0)
    return false;
  std::memcpy(out, result.data(), result.size());
  *failed = (answer & 2) != 0;
  if (!*failed) {
    g_library.expected.push_back({core::SteamEvent::Kind::Subscribed,
                                  static_cast<std::int32_t>(le(result, 0, 4)), le(result, 8, 8)});
  }
  return true;
}

// The decoders on the bytes as they stand.
void decode_raw(std::span<const std::uint8_t> bytes) {
  const auto download = platform::decode_download_result(bytes, platform::kGameAppNumber);
  check(!download || bytes.size() >= 24);
  if (download)
    check(download->kind == core::SteamEvent::Kind::Downloaded);
  const auto completed = platform::decode_call_completed(bytes);
  check(completed.has_value() == (bytes.size() >= 16));

  std::array<std::uint8_t, platform::kCallbackMessageSize> message{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), message.size()), message.begin());
  const platform::CallbackMessage decoded = platform::decode_callback_message(message);
  check(bytes.size() > 4 || decoded.callback == 0);

  std::array<std::uint8_t, platform::kSubscribeResultSize> result{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), result.size()), result.begin());
  check(platform::decode_subscribe_result(result).kind == core::SteamEvent::Kind::Subscribed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  decode_raw(bytes);

  Input in(bytes);
  g_library = Library{};
  g_library.in = &in;
  platform::SteamApi api;
  api.run_frame = run_frame;
  api.next_callback = next_callback;
  api.free_last_callback = free_last_callback;
  api.call_result = call_result;
  api.pipe = kPipe;
  api.app_id = platform::kGameAppNumber;
  // Frame after frame until the input is spent.
  while (!in.done()) {
    g_library.expected.clear();
    const std::vector<core::SteamEvent> events = platform::pump_steam_callbacks(api);
    check(events == g_library.expected);
    check(!g_library.message_out && g_library.freed == g_library.delivered);
  }
  return 0;
}
