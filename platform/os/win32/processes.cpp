// The process and window lists on Windows: Tool Help's process snapshot and the desktop's
// top-level windows.

#include <windows.h>

// After windows.h.
#include <tlhelp32.h>

#include <cwchar>

#include "platform/base/win32/handle.h"
#include "platform/base/win32/utf16.h"
#include "platform/os/process_walk.h"
#include "platform/os/win32/facilities.h"

namespace kovra::platform {

namespace {

// Every process in the snapshot's order with its image name as the system spells it; none when no
// snapshot could be taken or walked. A process that ends during the walk simply is not listed.
std::optional<std::vector<ProcessEntry>> take_snapshot() {
  const Handle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot)
    return std::nullopt;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  // A snapshot always holds the system's own processes: one that cannot be walked from its start
  // gives no list rather than an empty one, which would read as "nothing runs".
  if (!::Process32FirstW(snapshot.get(), &entry))
    return std::nullopt;
  std::vector<ProcessEntry> out;
  do {
    const std::size_t length = ::wcsnlen(entry.szExeFile, MAX_PATH);
    out.push_back({static_cast<std::uint32_t>(entry.th32ProcessID),
                   to_utf8(std::wstring_view(entry.szExeFile, length))});
    entry.dwSize = sizeof entry;
  } while (::Process32NextW(snapshot.get(), &entry));
  return out;
}

BOOL CALLBACK note_window(HWND window, LPARAM found) {
  DWORD pid = 0;
  // A window destroyed meanwhile has no thread any more.
  if (::GetWindowThreadProcessId(window, &pid) != 0) {
    reinterpret_cast<std::vector<WindowEntry>*>(found)->push_back(
        {.pid = static_cast<std::uint32_t>(pid),
         .visible = ::IsWindowVisible(window) != FALSE,
         .hung = ::IsHungAppWindow(window) != FALSE});
  }
  return TRUE;  // never cut short
}

class Win32Processes final : public Processes {
 public:
  std::optional<std::vector<std::string>> running_images() const override {
    return image_names(take_snapshot());
  }

  std::optional<std::vector<ProcessEntry>> snapshot() const override { return take_snapshot(); }

  std::vector<WindowEntry> top_level_windows() const override {
    std::vector<WindowEntry> found;
    ::EnumWindows(note_window, reinterpret_cast<LPARAM>(&found));
    return found;
  }
};

}  // namespace

std::shared_ptr<const Processes> win32_processes() {
  return std::make_shared<Win32Processes>();
}

}  // namespace kovra::platform
