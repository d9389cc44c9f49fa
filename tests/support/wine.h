#pragma once

// Wine runs the Windows test programs here; a test of a Windows behaviour that Wine lacks skips
// under it, and still runs on Windows itself.

#if defined(_WIN32)
#include <windows.h>
#endif

namespace kovra::test {

[[nodiscard]] inline bool running_under_wine() {
#if defined(_WIN32)
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace kovra::test
