// The IP helper on Windows: adapters, the routing table, interface metrics and counters, the best
// interface for an address, and the resolver.

#include "platform/os/win32/ip_helper.h"

#include <cstddef>
#include <cstring>
#include <span>

#include "platform/base/win32/utf16.h"
#include "platform/os/network_answers.h"
#include "platform/os/win32/facilities.h"
#include "platform/os/win32/winsock.h"

namespace kovra::platform {

// The readers of network_answers.h follow the system's own layout.
static_assert(sizeof(MIB_IPFORWARD_ROW2) == RouteRowLayout::kSize);
static_assert(offsetof(MIB_IPFORWARD_ROW2, InterfaceIndex) == RouteRowLayout::kInterfaceIndex);
static_assert(offsetof(MIB_IPFORWARD_ROW2, DestinationPrefix.Prefix.si_family) ==
              RouteRowLayout::kDestinationFamily);
static_assert(offsetof(MIB_IPFORWARD_ROW2, DestinationPrefix.Prefix.Ipv4.sin_addr) ==
              RouteRowLayout::kDestinationAddress);
static_assert(offsetof(MIB_IPFORWARD_ROW2, DestinationPrefix.PrefixLength) ==
              RouteRowLayout::kPrefixLength);
static_assert(offsetof(MIB_IPFORWARD_ROW2, NextHop.si_family) == RouteRowLayout::kNextHopFamily);
static_assert(offsetof(MIB_IPFORWARD_ROW2, NextHop.Ipv4.sin_addr) ==
              RouteRowLayout::kNextHopAddress);
static_assert(offsetof(MIB_IPFORWARD_ROW2, Metric) == RouteRowLayout::kMetric);
static_assert(AF_INET == kWindowsAfInet && AF_INET6 == kWindowsAfInet6);
static_assert(ERROR_BUFFER_OVERFLOW == kErrorBufferOverflow);

namespace {

std::string adapter_text(const wchar_t* text) {
  return text == nullptr ? std::string() : to_utf8(text);
}

in_addr ip_helper_in_addr(const core::Ipv4Address& address) {
  in_addr out{};
  std::memcpy(&out, address.octets.data(), address.octets.size());
  return out;
}

class Win32IpHelper final : public IpHelper {
 public:
  std::optional<std::vector<AdapterInfo>> adapters() const override {
    constexpr ULONG kFlags =
        GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    auto buffer = read_growing_buffer([](void* data, std::uint32_t& size) {
      ULONG length = size;
      const ULONG answer = ::GetAdaptersAddresses(
          AF_UNSPEC, kFlags, nullptr, static_cast<IP_ADAPTER_ADDRESSES*>(data), &length);
      size = length;
      return static_cast<std::uint32_t>(answer);
    });
    if (!buffer)
      return std::nullopt;
    return adapters_from_list(
        buffer->empty() ? nullptr : reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer->data()));
  }

  std::optional<std::vector<RouteEntry>> routes() const override {
    MIB_IPFORWARD_TABLE2* table = nullptr;
    if (::GetIpForwardTable2(AF_UNSPEC, &table) != NO_ERROR || table == nullptr)
      return std::nullopt;
    std::vector<RouteEntry> out;
    out.reserve(table->NumEntries);
    for (ULONG i = 0; i < table->NumEntries; ++i) {
      if (auto entry = route_from_row(std::as_bytes(std::span(&table->Table[i], 1))))
        out.push_back(*entry);
    }
    ::FreeMibTable(table);
    return out;
  }

  std::optional<std::uint32_t> interface_metric(std::uint32_t if_index) const override {
    MIB_IPINTERFACE_ROW row{};
    ::InitializeIpInterfaceEntry(&row);
    row.Family = AF_INET;
    row.InterfaceIndex = if_index;
    if (::GetIpInterfaceEntry(&row) != NO_ERROR)
      return std::nullopt;
    return row.Metric;
  }

  std::optional<std::uint32_t> best_interface(const core::Ipv4Address& address) const override {
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_addr = ip_helper_in_addr(address);
    DWORD index = 0;
    if (::GetBestInterfaceEx(reinterpret_cast<sockaddr*>(&destination), &index) != NO_ERROR)
      return std::nullopt;
    return index;
  }

  std::optional<InterfaceCounters> counters(std::uint32_t if_index) const override {
    MIB_IF_ROW2 row{};
    row.InterfaceIndex = if_index;
    if (::GetIfEntry2(&row) != NO_ERROR)
      return std::nullopt;
    return InterfaceCounters{row.Type, row.InOctets, row.OutOctets, row.InDiscards, row.InErrors};
  }

  std::optional<std::vector<core::IpAddress>> resolve(std::string_view host) const override {
    if (!start_winsock())
      return std::nullopt;
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    ADDRINFOW* answer = nullptr;
    if (::GetAddrInfoW(to_utf16(host).c_str(), L"0", &hints, &answer) != 0)
      return std::nullopt;
    std::vector<core::IpAddress> out;
    for (const ADDRINFOW* entry = answer; entry != nullptr; entry = entry->ai_next) {
      if (entry->ai_family == AF_INET) {
        core::Ipv4Address address;
        std::memcpy(address.octets.data(),
                    &reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr, 4);
        out.emplace_back(address);
      } else if (entry->ai_family == AF_INET6) {
        core::Ipv6Address address;
        std::memcpy(address.bytes.data(),
                    &reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr, 16);
        out.emplace_back(address);
      }
    }
    ::FreeAddrInfoW(answer);
    return out;
  }
};

}  // namespace

std::vector<AdapterInfo> adapters_from_list(const IP_ADAPTER_ADDRESSES* first) {
  std::vector<AdapterInfo> out;
  for (const IP_ADAPTER_ADDRESSES* adapter = first; adapter != nullptr; adapter = adapter->Next) {
    out.push_back(AdapterInfo{adapter_text(adapter->FriendlyName),
                              adapter_text(adapter->Description), adapter->IfIndex, adapter->IfType,
                              adapter->OperStatus == IfOperStatusUp});
  }
  return out;
}

std::shared_ptr<const IpHelper> win32_ip_helper() {
  return std::make_shared<Win32IpHelper>();
}

}  // namespace kovra::platform
