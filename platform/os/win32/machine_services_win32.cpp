// The machine's facilities on Windows: the machine's own facts are real; the IP helper, echo
// requests, WLAN, services, event logs, elevated starts and registry lists answer as for a missing
// facility until they are written.

#include <windows.h>

#include "core/encoding/utf8.h"
#include "platform/os/missing_services.h"
#include "platform/os/win32/utf16.h"

namespace kovra::platform {

namespace fs = std::filesystem;

// os_services_win32.cpp
std::optional<fs::path> windows_system_folder();

namespace {

class MissingIpHelper final : public IpHelper {
 public:
  std::optional<std::vector<AdapterInfo>> adapters() const override { return std::nullopt; }
  std::optional<std::vector<RouteEntry>> routes() const override { return std::nullopt; }
  std::optional<std::uint32_t> interface_metric(std::uint32_t) const override {
    return std::nullopt;
  }
  std::optional<std::uint32_t> best_interface(const core::Ipv4Address&) const override {
    return std::nullopt;
  }
  std::optional<InterfaceCounters> counters(std::uint32_t) const override { return std::nullopt; }
  std::optional<std::vector<core::IpAddress>> resolve(std::string_view) const override {
    return std::nullopt;
  }
};

class MissingIcmpEcho final : public IcmpEcho {
 public:
  std::unique_ptr<EchoHandle> open() const override { return nullptr; }
};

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
};

}  // namespace

void add_machine_services(OsServices& os) {
  os.ip_helper = std::make_shared<MissingIpHelper>();
  os.icmp = std::make_shared<MissingIcmpEcho>();
  os.wlan = std::make_shared<MissingWlan>();
  os.services = std::make_shared<MissingServiceControl>();
  os.event_log = std::make_shared<MissingEventLog>();
  os.elevation = std::make_shared<MissingElevation>();
  os.machine = std::make_shared<Win32Machine>();
  os.registry_lists = std::make_shared<MissingRegistryLists>();
}

}  // namespace kovra::platform
