// Service control on Windows: a service's state, start type and program, asked with the least
// rights that answer them.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <type_traits>

#include "platform/base/win32/utf16.h"
#include "platform/os/win32/facilities.h"

namespace kovra::platform {

namespace {

// Service handles close with their own call, not CloseHandle.
struct CloseService {
  void operator()(SC_HANDLE handle) const { ::CloseServiceHandle(handle); }
};
using ServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, CloseService>;

// The system documents 8 KiB as the most a configuration needs; a larger answer is not one.
constexpr DWORD kMaxConfigBytes = 65536;

std::optional<ServiceConfig> read_config(SC_HANDLE service) {
  DWORD needed = 0;
  if (::QueryServiceConfigW(service, nullptr, 0, &needed) ||
      ::GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    return std::nullopt;
  }
  // The configuration may grow between the two calls (a reconfigured service): ask again with the
  // new size a few times.
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (needed == 0 || needed > kMaxConfigBytes)
      return std::nullopt;
    // Whole 8-byte units keep the structure at its alignment.
    std::vector<std::uint64_t> buffer((needed + 7) / 8);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    const DWORD size = static_cast<DWORD>(buffer.size() * 8);
    if (::QueryServiceConfigW(service, config, size, &needed)) {
      return ServiceConfig{.start_type = config->dwStartType,
                           .binary_path = config->lpBinaryPathName == nullptr
                                              ? std::string()
                                              : to_utf8(config->lpBinaryPathName)};
    }
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> read_state(SC_HANDLE service) {
  SERVICE_STATUS_PROCESS status{};
  DWORD needed = 0;
  if (!::QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status),
                              sizeof status, &needed)) {
    return std::nullopt;
  }
  return status.dwCurrentState;
}

class Win32ServiceControl final : public ServiceControl {
 public:
  std::optional<ServiceFacts> query(std::string_view name) const override {
    const ServiceHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
      return std::nullopt;
    const ServiceHandle service(::OpenServiceW(manager.get(), to_utf16(name).c_str(),
                                               SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS));
    if (!service) {
      if (::GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST)
        return ServiceFacts{ServiceFacts::Missing{}};
      return std::nullopt;
    }
    return ServiceFacts{ServiceFacts::Found{.config = read_config(service.get()),
                                            .state = read_state(service.get())}};
  }
};

}  // namespace

std::shared_ptr<const ServiceControl> win32_service_control() {
  return std::make_shared<Win32ServiceControl>();
}

}  // namespace kovra::platform
