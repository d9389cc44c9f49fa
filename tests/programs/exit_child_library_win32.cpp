// A library of the exit test's program with a worker thread of its own, which its detach code asks
// to stop and waits for, as libraries do: an orderly exit runs that code after it has ended every
// thread but the exiting one, so the worker never answers.

#include <windows.h>

namespace {

HANDLE stop_asked = nullptr;
HANDLE stopped = nullptr;

DWORD WINAPI work(LPVOID) {
  ::WaitForSingleObject(stop_asked, INFINITE);
  ::SetEvent(stopped);
  return 0;
}

}  // namespace

// Starts the worker; true once it runs.
extern "C" __declspec(dllexport) bool kovra_start_library_worker() {
  stop_asked = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  stopped = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (stop_asked == nullptr || stopped == nullptr)
    return false;
  const HANDLE worker = ::CreateThread(nullptr, 0, work, nullptr, 0, nullptr);
  if (worker == nullptr)
    return false;
  ::CloseHandle(worker);
  return true;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH && stop_asked != nullptr) {
    ::SetEvent(stop_asked);
    ::WaitForSingleObject(stopped, INFINITE);
  }
  return TRUE;
}
