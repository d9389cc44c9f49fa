// The process's handle, signalled once it has ended.

#include "platform/os/process_ids.h"

#include "platform/base/error_win32.h"
#include "platform/base/win32/handle.h"
#include "platform/base/win32/wait_bound.h"

#include <windows.h>

// After windows.h.
#include <tlhelp32.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace kovra::platform {

std::uint64_t this_process_id() {
  return ::GetCurrentProcessId();
}

namespace {

// Holds every other thread of this process where it may be ended: Wine ends a thread that is inside
// one of its own sections (a server call under a lock) with that lock held, and the ending thread
// could then wait for it forever. A suspended thread has given up its context only once it is
// outside them. Nothing here takes the heap once a thread is held (a held thread may hold the
// heap's lock), so the ids are kept on the stack.
void hold_other_threads() {
  std::array<DWORD, 4096> ids{};
  std::size_t count = 0;
  {
    const Handle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot)
      return;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    const DWORD self = ::GetCurrentProcessId();
    for (BOOL more = ::Thread32First(snapshot.get(), &entry); more != FALSE && count < ids.size();
         more = ::Thread32Next(snapshot.get(), &entry)) {
      if (entry.th32OwnerProcessID == self && entry.th32ThreadID != ::GetCurrentThreadId())
        ids[count++] = entry.th32ThreadID;
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    const HANDLE thread = ::OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, ids[i]);
    if (thread == nullptr)
      continue;
    if (::SuspendThread(thread) != static_cast<DWORD>(-1)) {
      CONTEXT context{};
      context.ContextFlags = CONTEXT_CONTROL;
      (void)::GetThreadContext(thread, &context);
    }
    // Left open: the process ends next.
  }
}

}  // namespace

void end_this_process(int code) {
  std::fflush(nullptr);
  hold_other_threads();
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(code));
  // Only where the system refused to end it.
  std::_Exit(code);
}

std::expected<bool, PlatformError> process_ended(std::uint64_t id,
                                                 std::chrono::milliseconds limit) {
  if (id > MAXDWORD)
    return true;  // no process has such an id here
  const Handle handle(::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id)));
  if (!handle) {
    const DWORD error = ::GetLastError();
    // The id names no process (any more).
    if (error == ERROR_INVALID_PARAMETER)
      return true;
    return std::unexpected(win32_error(error));
  }
  switch (::WaitForSingleObject(handle.get(), wait_bound(limit))) {
    case WAIT_OBJECT_0:
      return true;
    case WAIT_TIMEOUT:
      return false;
    default:
      return std::unexpected(last_win32_error());
  }
}

}  // namespace kovra::platform
