#pragma once

// The IP helper's adapter list read from the records GetAdaptersAddresses lays out.

// clang-format off: Winsock before windows.h, which would otherwise bring the old Winsock, and
// its address definitions before the IP helper's, which declares its newer tables only after them.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
// clang-format on

#include <vector>

#include "platform/os/machine_services.h"

namespace kovra::platform {

// The adapters in the list's order: names decoded from UTF-16 (an absent one is empty), up when
// the operational status is up.
[[nodiscard]] std::vector<AdapterInfo> adapters_from_list(const IP_ADAPTER_ADDRESSES* first);

}  // namespace kovra::platform
