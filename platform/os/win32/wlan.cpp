// Wi-Fi on Windows: the current connection's signal quality from the WLAN service, for the
// interface the IP helper names by its index.

// clang-format off: Winsock before windows.h, which would otherwise bring the old Winsock, and
// its address definitions before the IP helper's, which declares its newer tables only after them.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <wlanapi.h>
// clang-format on

#include <cstddef>
#include <memory>
#include <span>

#include "platform/os/network_answers.h"
#include "platform/os/win32/facilities.h"

namespace kovra::platform {

// The reader of network_answers.h follows the system's own layout.
static_assert(sizeof(WLAN_CONNECTION_ATTRIBUTES) == WlanConnectionLayout::kSize);
static_assert(offsetof(WLAN_CONNECTION_ATTRIBUTES, wlanAssociationAttributes.wlanSignalQuality) ==
              WlanConnectionLayout::kSignalQuality);

namespace {

constexpr DWORD kWlanClientVersion = 2;  // the service of Windows Vista and later

// Memory the WLAN service handed out goes back to it.
struct WlanFree {
  void operator()(void* data) const { ::WlanFreeMemory(data); }
};
template <typename T>
using WlanMemory = std::unique_ptr<T, WlanFree>;

struct WlanClient {
  HANDLE handle = nullptr;
  WlanClient() = default;
  WlanClient(const WlanClient&) = delete;
  WlanClient& operator=(const WlanClient&) = delete;
  ~WlanClient() {
    if (handle != nullptr)
      ::WlanCloseHandle(handle, nullptr);
  }
};

class Win32Wlan final : public Wlan {
 public:
  std::optional<std::uint32_t> signal_quality(std::uint32_t if_index) const override {
    NET_LUID luid{};
    GUID guid{};
    if (::ConvertInterfaceIndexToLuid(if_index, &luid) != NO_ERROR ||
        ::ConvertInterfaceLuidToGuid(&luid, &guid) != NO_ERROR)
      return std::nullopt;
    WlanClient client;
    DWORD version = 0;
    if (::WlanOpenHandle(kWlanClientVersion, nullptr, &version, &client.handle) != ERROR_SUCCESS)
      return std::nullopt;
    WLAN_INTERFACE_INFO_LIST* listed = nullptr;
    const DWORD enumerated = ::WlanEnumInterfaces(client.handle, nullptr, &listed);
    const WlanMemory<WLAN_INTERFACE_INFO_LIST> interfaces(listed);
    if (enumerated != ERROR_SUCCESS || !interfaces)
      return std::nullopt;
    bool known = false;
    for (DWORD i = 0; i < interfaces->dwNumberOfItems && !known; ++i)
      known = ::IsEqualGUID(interfaces->InterfaceInfo[i].InterfaceGuid, guid) != 0;
    if (!known)
      return std::nullopt;
    void* answer = nullptr;
    DWORD size = 0;
    const DWORD queried =
        ::WlanQueryInterface(client.handle, &guid, wlan_intf_opcode_current_connection, nullptr,
                             &size, &answer, nullptr);
    const WlanMemory<void> attributes(answer);
    if (queried != ERROR_SUCCESS || !attributes)
      return std::nullopt;
    return signal_quality_from(std::span(static_cast<const std::byte*>(attributes.get()), size));
  }
};

}  // namespace

std::shared_ptr<const Wlan> win32_wlan() {
  return std::make_shared<Win32Wlan>();
}

}  // namespace kovra::platform
