#pragma once

// The shell may hand a call to extensions that want a single-threaded apartment: the calling
// thread (one of the blocking pool's) gets one for the call unless it already has COM set up
// otherwise.

#include <windows.h>
// After windows.h.
#include <objbase.h>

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

}  // namespace kovra::platform
