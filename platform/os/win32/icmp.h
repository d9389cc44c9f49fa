#pragma once

// The echo facility over a call in IcmpSendEcho2's place: the system's own in the program, one
// that records the request and answers a recorded reply in tests (Wine sends no echo requests
// without raw sockets).

// clang-format off: Winsock before windows.h, which would otherwise bring the old Winsock, and
// its address definitions before the IP helper's, which declares its newer tables only after them.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <icmpapi.h>
// clang-format on

#include <memory>

#include "platform/os/os_services.h"

namespace kovra::platform {

using IcmpSend = decltype(&::IcmpSendEcho2);

[[nodiscard]] std::shared_ptr<const IcmpEcho> win32_icmp_echo_through(IcmpSend send);

}  // namespace kovra::platform
