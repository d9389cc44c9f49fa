#pragma once

// One launcher per user and session. The first start holds a named mutex in the session's own
// namespace, named after the user's SID and the application's id, and keeps a message-only
// receiver window of a class named the same way; a later start finds the receiver, hands over with
// one WM_COPYDATA message (the first one then brings its window forward) and ends. A first start
// that was killed leaves nothing that blocks the next: its mutex is taken as abandoned, or is gone
// with its last handle, and its receiver went with its process.

#include <windows.h>

#include "platform/base/win32/handle.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kovra::app {

// The names of one application's guard for one user.
struct InstanceNames {
  std::wstring mutex;     // "Local\<app id>.instance.<SID>"
  std::wstring receiver;  // the receiver window's class, "<app id>.receiver.<SID>"
};

[[nodiscard]] InstanceNames instance_names(std::string_view app_id, std::wstring_view user_sid);

// The SID of this process's user, as text ("S-1-5-21-…").
[[nodiscard]] std::expected<std::wstring, std::string> process_user_sid();

// The hand-over message: its tag, and its payload, which is empty. A second start's command line
// and folder would be dropped unread by the first, so none are sent.
inline constexpr ULONG_PTR kHandOverTag = 0x4B565231;  // "KVR1"
// What the receiver answers to a hand-over it took.
inline constexpr LRESULT kHandOverTaken = 1;

// Whether a WM_COPYDATA message is a hand-over: the tag, and a payload of the hand-over's size.
// Nothing else of the message is read.
[[nodiscard]] bool is_hand_over(ULONG_PTR tag, DWORD payload_size);

enum class Instance : std::uint8_t {
  First,       // this process holds the guard: it runs the launcher and makes the receiver
  HandedOver,  // the running launcher took the hand-over: this process ends
  NoAnswer,    // a launcher holds the guard but took no hand-over within the bound: this one ends
  Unguarded,   // the guard could not be made: this process runs without it (`detail` says why)
};

struct HandOverLimits {
  std::chrono::milliseconds overall{20000};  // for the whole hand-over
  std::chrono::milliseconds answer{5000};    // for one receiver's answer
  // Between two looks for a receiver while the first one is still starting; spent waiting on the
  // guard, so that a first one that ends meanwhile is followed at once.
  std::chrono::milliseconds pause{50};
};

struct InstanceStart {
  Instance instance = Instance::Unguarded;
  InstanceNames names;
  // Held while this process runs, when First. The mutex belongs to the thread that took it, and a
  // thread that ends gives it up: take it on the thread that lives as long as the process.
  platform::Handle guard;
  std::string detail;
};

// Takes the guard, or hands over to the launcher that holds it. Retries while the holder has no
// receiver yet, within `limits.overall`.
[[nodiscard]] InstanceStart take_or_hand_over(std::string_view app_id,
                                              const HandOverLimits& limits = {});

// The first start's receiver of hand-overs. Made on the window thread, whose message loop delivers
// each hand-over to `on_second_instance` there; destroyed on that thread too.
class InstanceReceiver {
 public:
  [[nodiscard]] static std::expected<std::unique_ptr<InstanceReceiver>, std::string> create(
      const InstanceNames& names, std::function<void()> on_second_instance);
  InstanceReceiver(const InstanceReceiver&) = delete;
  InstanceReceiver& operator=(const InstanceReceiver&) = delete;
  ~InstanceReceiver();

  [[nodiscard]] HWND window() const { return window_; }

 private:
  explicit InstanceReceiver(std::function<void()> on_second_instance)
      : on_second_instance_(std::move(on_second_instance)) {}
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  std::function<void()> on_second_instance_;
  HWND window_ = nullptr;
};

}  // namespace kovra::app
