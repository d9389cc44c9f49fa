// Waiting for the old version's process, on Windows: its handle, signalled once it has ended.

#include "app/update/after_update.h"

#include "platform/base/error_win32.h"
#include "platform/base/win32/handle.h"
#include "platform/base/win32/wait_bound.h"

#include <windows.h>

namespace kovra::app {

ProcessId this_process_id() {
  return static_cast<ProcessId>(::GetCurrentProcessId());
}

std::expected<bool, std::string> wait_for_process_end(ProcessId process,
                                                      std::chrono::milliseconds limit) {
  const platform::Handle handle(::OpenProcess(SYNCHRONIZE, FALSE, process));
  if (!handle) {
    const DWORD error = ::GetLastError();
    // The id names no process (any more).
    if (error == ERROR_INVALID_PARAMETER)
      return true;
    return std::unexpected(platform::win32_error(error).text);
  }
  switch (::WaitForSingleObject(handle.get(), platform::wait_bound(limit))) {
    case WAIT_OBJECT_0:
      return true;
    case WAIT_TIMEOUT:
      return false;
    default:
      return std::unexpected(platform::last_win32_error().text);
  }
}

}  // namespace kovra::app
