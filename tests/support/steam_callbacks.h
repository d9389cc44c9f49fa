#pragma once

// Steam's client library as its stand-ins answer: the callbacks and call results laid out as the
// library lays them out, and the scripted answers taken in turn. Shared by the fake library in the
// test programs and the stand-in "steam_api64.dll", so it needs nothing of the launcher.

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

namespace kovra::test {

struct FakeCallback {
  std::int32_t id = 0;
  std::vector<std::uint8_t> payload;
};

// The next scripted answer: one entry per call, the last entry staying; `fallback` when none is
// scripted.
template <class T>
T take_answer(std::deque<T>& list, T fallback) {
  if (list.empty())
    return fallback;
  T value = list.front();
  if (list.size() > 1)
    list.pop_front();
  return value;
}

// `value` as `bytes` little-endian bytes at `at`.
inline void put_bytes(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t value,
                      std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i)
    out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A Workshop item's download ended.
[[nodiscard]] inline FakeCallback download_result(std::uint32_t app, std::uint64_t item,
                                                  std::int32_t result) {
  FakeCallback callback{3406, std::vector<std::uint8_t>(24, 0)};
  put_bytes(callback.payload, 0, app, 4);
  put_bytes(callback.payload, 8, item, 8);
  put_bytes(callback.payload, 16, static_cast<std::uint32_t>(result), 4);
  return callback;
}

// A call completed, its result being a callback of kind `completed`.
[[nodiscard]] inline FakeCallback call_completed(std::uint64_t call, std::int32_t completed) {
  FakeCallback callback{703, std::vector<std::uint8_t>(16, 0)};
  put_bytes(callback.payload, 0, call, 8);
  put_bytes(callback.payload, 8, static_cast<std::uint32_t>(completed), 4);
  return callback;
}

// The result of a subscription call.
[[nodiscard]] inline std::array<std::uint8_t, 16> subscribe_result(std::int32_t result,
                                                                   std::uint64_t item) {
  std::vector<std::uint8_t> bytes(16, 0);
  put_bytes(bytes, 0, static_cast<std::uint32_t>(result), 4);
  put_bytes(bytes, 8, item, 8);
  std::array<std::uint8_t, 16> out{};
  std::memcpy(out.data(), bytes.data(), out.size());
  return out;
}

// Fills the message that the manual dispatch gives for `callback`: the user, the callback's kind,
// where its payload lies and its size.
inline void write_callback_message(const FakeCallback& callback, void* message) {
  std::vector<std::uint8_t> raw(24, 0);
  put_bytes(raw, 0, 1, 4);
  put_bytes(raw, 4, static_cast<std::uint32_t>(callback.id), 4);
  put_bytes(
      raw, 8,
      callback.payload.empty() ? 0 : reinterpret_cast<std::uintptr_t>(callback.payload.data()), 8);
  put_bytes(raw, 16, callback.payload.size(), 4);
  std::memcpy(message, raw.data(), raw.size());
}

}  // namespace kovra::test
