// An address handed to its handler through the shell's open call, whose answer says whether a
// program took it.

#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include "platform/base/win32/utf16.h"
#include "platform/os/win32/com_for_call.h"
#include "platform/os/win32/facilities.h"
#include "platform/os/windows_calls.h"

namespace kovra::platform {

static_assert(kSwShowNormal == SW_SHOWNORMAL);
static_assert(kErrorFileNotFound == ERROR_FILE_NOT_FOUND);
static_assert(kErrorPathNotFound == ERROR_PATH_NOT_FOUND);
static_assert(kErrorAccessDenied == ERROR_ACCESS_DENIED);
static_assert(kErrorNoAssociation == ERROR_NO_ASSOCIATION);
static_assert(kErrorCancelled == ERROR_CANCELLED);

std::expected<void, PlatformError> shell_open_address(std::string_view address) {
  const AddressOpen open = address_open();
  const std::wstring verb = to_utf16(open.verb);
  const std::wstring file = to_utf16(address);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = open.mask;
  info.lpVerb = verb.c_str();
  info.lpFile = file.c_str();
  info.nShow = open.show;
  const ShellExecuted run = shell_execute(info);
  return address_open_outcome(run.started, run.error);
}

}  // namespace kovra::platform
