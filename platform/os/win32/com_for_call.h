#pragma once

// The shell may hand a call to extensions that want a single-threaded apartment: the calling
// thread (one of the blocking pool's) gets one for the call unless it already has COM set up
// otherwise.

#include <windows.h>
// After windows.h.
#include <objbase.h>
#include <shellapi.h>

#include "platform/os/win32/own_variables.h"

namespace kovra::platform {

class ComForCall {
 public:
  ComForCall()
      : initialised_(SUCCEEDED(
            ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
  ComForCall(const ComForCall&) = delete;
  ComForCall& operator=(const ComForCall&) = delete;
  ~ComForCall() {
    if (initialised_)
      ::CoUninitialize();
  }

 private:
  bool initialised_;
};

struct ShellExecuted {
  bool started = false;
  DWORD error = 0;  // the system's, when it did not start
};

// ShellExecuteExW with such an apartment, and without the launcher's own variables: the program
// it starts gets this process's environment as it is at the call.
[[nodiscard]] inline ShellExecuted shell_execute(SHELLEXECUTEINFOW& info) {
  const ComForCall com;
  ShellExecuted run;
  without_own_variables([&] {
    run.started = ::ShellExecuteExW(&info) != FALSE;
    run.error = run.started ? 0 : ::GetLastError();
  });
  return run;
}

}  // namespace kovra::platform
