// The process's handle, signalled once it has ended.

#include "platform/os/process_ids.h"

#include "platform/base/error_win32.h"
#include "platform/base/win32/handle.h"
#include "platform/base/win32/wait_bound.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace kovra::platform {

std::uint64_t this_process_id() {
  return ::GetCurrentProcessId();
}

void end_this_process(int code) {
  std::fflush(nullptr);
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
