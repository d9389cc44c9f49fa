// Elevated starts on Windows: the shell's "runas" verb, which shows the system's elevation prompt.

#include <windows.h>
// After windows.h.
#include <objbase.h>
#include <shellapi.h>

#include "platform/base/win32/handle.h"
#include "platform/base/win32/utf16.h"
#include "platform/os/elevated_outcome.h"
#include "platform/os/win32/com_for_call.h"
#include "platform/os/win32/facilities.h"
#include "platform/os/windows_calls.h"

namespace kovra::platform {

static_assert(kSeeMaskNoCloseProcess == SEE_MASK_NOCLOSEPROCESS);
static_assert(kSeeMaskNoAsync == SEE_MASK_NOASYNC);
static_assert(kSeeMaskFlagNoUi == SEE_MASK_FLAG_NO_UI);
static_assert(kSwHide == SW_HIDE);

namespace {

// The handle moves here when the wait ran out; it is closed when the last holder lets go.
class Win32ElevatedProcess final : public ElevatedProcess {
 public:
  explicit Win32ElevatedProcess(Handle process) : process_(std::move(process)) {}
  // A wait that fails cannot be repeated to better effect: it returns as well.
  void wait() override { ::WaitForSingleObject(process_.get(), INFINITE); }

 private:
  Handle process_;
};

class Win32Elevation final : public Elevation {
 public:
  ElevatedRun run(const std::filesystem::path& program, std::string_view arguments,
                  const std::filesystem::path& working_dir, std::uint32_t wait_ms) const override {
    const ElevatedStart start = elevated_start(arguments, working_dir);
    const std::wstring verb = to_utf16(start.verb);
    const std::wstring file = program.wstring();
    const std::wstring parameters = to_utf16(start.parameters.value_or(""));
    const std::wstring folder = start.directory.value_or(std::filesystem::path()).wstring();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = start.mask;
    info.hwnd = nullptr;
    info.lpVerb = verb.c_str();
    info.lpFile = file.c_str();
    info.lpParameters = start.parameters ? parameters.c_str() : nullptr;
    info.lpDirectory = start.directory ? folder.c_str() : nullptr;
    info.nShow = start.show;
    const ShellExecuted run = shell_execute(info);
    Handle process(run.started ? info.hProcess : nullptr);
    if (auto outcome = elevated_start_outcome(run.started, run.error, static_cast<bool>(process)))
      return std::move(*outcome);
    const DWORD answer = ::WaitForSingleObject(process.get(), wait_ms);
    const DWORD wait_error = answer == WAIT_FAILED ? ::GetLastError() : 0;
    std::optional<std::uint32_t> exit_code;
    DWORD exit_error = 0;
    if (answer == WAIT_OBJECT_0) {
      DWORD code = 0;
      if (::GetExitCodeProcess(process.get(), &code) != FALSE)
        exit_code = code;
      else
        exit_error = ::GetLastError();
    }
    std::shared_ptr<ElevatedProcess> still_running;
    if (answer != WAIT_OBJECT_0)
      still_running = std::make_shared<Win32ElevatedProcess>(std::move(process));
    return elevated_wait_outcome(answer, wait_error, exit_code, exit_error,
                                 std::move(still_running));
  }
};

}  // namespace

std::shared_ptr<const Elevation> win32_elevation() {
  return std::make_shared<Win32Elevation>();
}

}  // namespace kovra::platform
