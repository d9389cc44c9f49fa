#pragma once

// A Win32 handle owned by one party.

#include <windows.h>

#include <utility>

namespace kovra::platform {

// Closes the handle when dropped. The system's calls tell "no handle" in two ways: null
// (OpenProcess, CreateMutexW, CreateEventW …) and INVALID_HANDLE_VALUE (CreateFileW,
// CreateNamedPipeW …). Either is none here, whichever call made the handle, so an owner never
// closes what it does not hold. The current process's pseudo-handle (GetCurrentProcess) has
// INVALID_HANDLE_VALUE's value and needs no closing: it is never owned.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(other.release()) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = other.release();
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { close(); }

  [[nodiscard]] HANDLE get() const { return handle_; }
  [[nodiscard]] bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  [[nodiscard]] explicit operator bool() const { return valid(); }
  // Gives the handle up unclosed; none is held afterwards.
  [[nodiscard]] HANDLE release() { return std::exchange(handle_, nullptr); }
  // Closes the handle now, when one is held.
  void close() {
    if (valid())
      ::CloseHandle(handle_);
    handle_ = nullptr;
  }
  // The same, with the system's answer: false when CloseHandle failed (GetLastError says why);
  // none held closes successfully.
  [[nodiscard]] bool close_checked() {
    const HANDLE handle = release();
    return handle == nullptr || handle == INVALID_HANDLE_VALUE || ::CloseHandle(handle) != FALSE;
  }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace kovra::platform
