// The machine's own facts on Windows, and the machine facilities of the bundle.

#include <windows.h>

#include "core/encoding/utf8.h"
#include "platform/base/win32/utf16.h"
#include "platform/os/win32/facilities.h"

namespace kovra::platform {

namespace fs = std::filesystem;

namespace {

class Win32Machine final : public Machine {
 public:
  std::optional<fs::path> system_folder() const override { return windows_system_folder(); }

  std::optional<std::uint64_t> disk_free(const fs::path& path) const override {
    ULARGE_INTEGER available{};
    if (::GetDiskFreeSpaceExW(path.c_str(), &available, nullptr, nullptr) == FALSE)
      return std::nullopt;
    return available.QuadPart;
  }

  std::optional<std::uint64_t> total_memory() const override {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (::GlobalMemoryStatusEx(&status) == FALSE)
      return std::nullopt;
    return status.ullTotalPhys;
  }

  std::optional<std::string> environment(std::string_view name) const override {
    return environment_text(name);
  }
};

}  // namespace

std::optional<std::string> environment_text(std::string_view name) {
  const std::wstring wide_name = to_utf16(name);
  std::wstring value(256, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                   static_cast<DWORD>(value.size()));
    if (length == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND)
      return std::nullopt;
    if (length < value.size()) {
      value.resize(length);
      break;
    }
    value.resize(length);
  }
  std::string text = to_utf8(value);
  if (!core::utf8_valid(text) || to_utf16(text) != value)
    return std::nullopt;
  return text;
}

void add_machine_services(OsServices& os) {
  os.ip_helper = win32_ip_helper();
  os.icmp = win32_icmp_echo();
  os.wlan = win32_wlan();
  os.services = win32_service_control();
  os.event_log = win32_event_log();
  os.elevation = win32_elevation();
  os.machine = std::make_shared<Win32Machine>();
}

}  // namespace kovra::platform
