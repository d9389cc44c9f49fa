#include "app/win32/single_instance.h"

#include "platform/base/error_win32.h"
#include "platform/base/win32/utf16.h"
#include "platform/base/win32/wait_bound.h"

#include <sddl.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace kovra::app {
namespace {

using Clock = std::chrono::steady_clock;

// A killed holder leaves its mutex abandoned while other handles keep it: it is free to take.
bool taken(DWORD waited) {
  return waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

std::string last_failure(std::string_view what) {
  return fmt::format("{}: {}", what, platform::last_win32_error().text);
}

// Hands over to the holder's receiver when it has one; whether the receiver took the hand-over.
bool hand_over(const InstanceNames& names, std::chrono::milliseconds answer) {
  HWND receiver = ::FindWindowExW(HWND_MESSAGE, nullptr, names.receiver.c_str(), nullptr);
  if (receiver == nullptr)
    return false;
  // Windows lets a process bring its window to the front only with the leave of the one the user
  // is working with, which is this start.
  DWORD holder = 0;
  ::GetWindowThreadProcessId(receiver, &holder);
  if (holder != 0)
    ::AllowSetForegroundWindow(holder);
  COPYDATASTRUCT message{.dwData = kHandOverTag, .cbData = 0, .lpData = nullptr};
  DWORD_PTR answered = 0;
  if (::SendMessageTimeoutW(receiver, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&message),
                            SMTO_NORMAL, platform::wait_bound(answer), &answered) == 0)
    return false;
  return static_cast<LRESULT>(answered) == kHandOverTaken;
}

}  // namespace

InstanceNames instance_names(std::string_view app_id, std::wstring_view user_sid) {
  const std::wstring app = platform::to_utf16(app_id);
  const std::wstring sid(user_sid);
  return {.mutex = L"Local\\" + app + L".instance." + sid, .receiver = app + L".receiver." + sid};
}

std::expected<std::wstring, std::string> process_user_sid() {
  HANDLE opened = nullptr;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &opened) == FALSE)
    return std::unexpected(last_failure("the user's token cannot be read"));
  const platform::Handle token(opened);
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  // Aligned as new aligns, which suits the record's pointers.
  std::vector<std::byte> buffer(size);
  if (size == 0 ||
      ::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size) == FALSE)
    return std::unexpected(last_failure("the user's token cannot be read"));
  const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
  LPWSTR text = nullptr;
  if (::ConvertSidToStringSidW(user->User.Sid, &text) == FALSE)
    return std::unexpected(last_failure("the user's SID cannot be written"));
  std::wstring sid(text);
  ::LocalFree(text);
  return sid;
}

bool is_hand_over(ULONG_PTR tag, DWORD payload_size) {
  return tag == kHandOverTag && payload_size == 0;
}

InstanceStart take_or_hand_over(std::string_view app_id, const HandOverLimits& limits) {
  InstanceStart start;
  auto sid = process_user_sid();
  if (!sid) {
    start.detail = std::move(sid.error());
    return start;
  }
  start.names = instance_names(app_id, *sid);
  platform::Handle mutex(::CreateMutexW(nullptr, FALSE, start.names.mutex.c_str()));
  if (!mutex) {
    start.detail = last_failure("the single-instance guard cannot be made");
    return start;
  }
  const auto end = Clock::now() + limits.overall;
  for (;;) {
    const DWORD waited = ::WaitForSingleObject(mutex.get(), 0);
    if (taken(waited))
      break;
    if (waited != WAIT_TIMEOUT) {
      start.detail = last_failure("the single-instance guard cannot be taken");
      return start;
    }
    if (hand_over(start.names, limits.answer)) {
      start.instance = Instance::HandedOver;
      return start;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) {
      start.instance = Instance::NoAnswer;
      return start;
    }
    // The holder is still starting and has no receiver yet, or it is busy.
    if (taken(
            ::WaitForSingleObject(mutex.get(), platform::wait_bound(std::min(limits.pause, left)))))
      break;
  }
  start.instance = Instance::First;
  start.guard = std::move(mutex);
  return start;
}

std::expected<std::unique_ptr<InstanceReceiver>, std::string> InstanceReceiver::create(
    const InstanceNames& names, std::function<void()> on_second_instance) {
  const HINSTANCE module = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &InstanceReceiver::window_procedure;
  window_class.hInstance = module;
  window_class.lpszClassName = names.receiver.c_str();
  if (::RegisterClassExW(&window_class) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return std::unexpected(last_failure("the single-instance receiver cannot be registered"));
  std::unique_ptr<InstanceReceiver> receiver(new InstanceReceiver(std::move(on_second_instance)));
  receiver->window_ = ::CreateWindowExW(0, names.receiver.c_str(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                        nullptr, module, receiver.get());
  if (receiver->window_ == nullptr)
    return std::unexpected(last_failure("the single-instance receiver cannot be made"));
  return receiver;
}

InstanceReceiver::~InstanceReceiver() {
  if (window_ != nullptr) {
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
  }
}

LRESULT CALLBACK InstanceReceiver::window_procedure(HWND window, UINT message, WPARAM wparam,
                                                    LPARAM lparam) {
  if (message == WM_NCCREATE) {
    // Set before the window exists for anyone else: no hand-over can reach it without its owner.
    const auto* created = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created->lpCreateParams));
  } else if (message == WM_COPYDATA) {
    auto* self = reinterpret_cast<InstanceReceiver*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    if (self == nullptr || data == nullptr || !is_hand_over(data->dwData, data->cbData))
      return 0;
    if (self->on_second_instance_)
      self->on_second_instance_();
    return kHandOverTaken;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace kovra::app
