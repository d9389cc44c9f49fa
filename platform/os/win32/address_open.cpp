// An address handed to its handler through the shell's open call, whose answer says whether a
// program took it. The call returns only once the shell has handed the address on, which may take
// as long as the handler likes (one that is started to take it over DDE is waited for until it is
// ready for input): it runs on a thread of its own, and the caller waits for it as for a handler
// started as a program.

#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "platform/base/detached_thread.h"
#include "platform/base/error_win32.h"
#include "platform/base/win32/handle.h"
#include "platform/base/win32/utf16.h"
#include "platform/base/win32/wait_bound.h"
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

namespace {

ShellExecuted open_through_shell(const std::string& address) {
  const AddressOpen open = address_open();
  const std::wstring verb = to_utf16(open.verb);
  const std::wstring file = to_utf16(address);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = open.mask;
  info.lpVerb = verb.c_str();
  info.lpFile = file.c_str();
  info.nShow = open.show;
  return shell_execute(info);
}

// The shell's answer, set once by the thread of the call; the event tells that it is there.
struct ShellAnswer {
  Handle given{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::optional<ShellExecuted> run;
};

}  // namespace

std::expected<void, PlatformError> shell_open_address(std::string_view address,
                                                      std::chrono::milliseconds wait) {
  auto answer = std::make_shared<ShellAnswer>();
  if (!answer->given)
    return std::unexpected(last_win32_error("CreateEventW"));
  try {
    // The thread outlives a wait that ends first; what it answers then is dropped.
    start_detached_thread([answer, address = std::string(address)] {
      answer->run = open_through_shell(address);
      ::SetEvent(answer->given.get());
    });
  } catch (const std::system_error&) {
    const ShellExecuted run = open_through_shell(std::string(address));  // here, then, unbounded
    return address_open_outcome(run.started, run.error);
  }
  if (::WaitForSingleObject(answer->given.get(), wait_bound(wait)) != WAIT_OBJECT_0)
    return {};
  return address_open_outcome(answer->run->started, answer->run->error);
}

}  // namespace kovra::platform
