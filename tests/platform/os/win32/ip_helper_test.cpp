#include "platform/os/win32/ip_helper.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/os/win32/facilities.h"
#include "tests/support/wine.h"

namespace kovra::platform {
namespace {

const core::Ipv4Address kLoopback{{127, 0, 0, 1}};

std::shared_ptr<const IpHelper> ip_helper() {
  static const auto helper = win32_ip_helper();
  return helper;
}

std::optional<AdapterInfo> loopback_adapter() {
  auto adapters = ip_helper()->adapters();
  if (!adapters)
    return std::nullopt;
  auto found = std::ranges::find(*adapters, kIfTypeLoopback, &AdapterInfo::if_type);
  if (found == adapters->end())
    return std::nullopt;
  return *found;
}

TEST(Win32IpHelper, ListsTheLoopbackAdapterAsUp) {
  auto loopback = loopback_adapter();
  ASSERT_TRUE(loopback);
  EXPECT_TRUE(loopback->up);
  EXPECT_NE(loopback->if_index, 0U);
  EXPECT_FALSE(loopback->friendly_name.empty() && loopback->description.empty());
}

// The records as GetAdaptersAddresses lays them out on a laptop: a Wi-Fi adapter named in Russian,
// the loopback, and a cable adapter that is unplugged and has no friendly name.
TEST(Win32IpHelper, ReadsRecordedAdapterRecords) {
  IP_ADAPTER_ADDRESSES wifi{};
  IP_ADAPTER_ADDRESSES loopback{};
  IP_ADAPTER_ADDRESSES cable{};
  wifi.Next = &loopback;
  loopback.Next = &cable;
  wifi.FriendlyName = const_cast<wchar_t*>(
      L"\u0411\u0435\u0441\u043f\u0440\u043e\u0432\u043e"
      L"\u0434\u043d\u0430\u044f \u0441\u0435\u0442\u044c");
  wifi.Description = const_cast<wchar_t*>(L"Intel(R) Wi-Fi 6 AX201 160MHz");
  wifi.IfIndex = 12;
  wifi.IfType = IF_TYPE_IEEE80211;
  wifi.OperStatus = IfOperStatusUp;
  loopback.FriendlyName = const_cast<wchar_t*>(L"Loopback Pseudo-Interface 1");
  loopback.Description = const_cast<wchar_t*>(L"Software Loopback Interface 1");
  loopback.IfIndex = 1;
  loopback.IfType = IF_TYPE_SOFTWARE_LOOPBACK;
  loopback.OperStatus = IfOperStatusUp;
  // A lone high surrogate in the description, as a broken driver may report.
  static const wchar_t kBroken[] = {L'R', L'e', L'a', L'l', L't', L'e', L'k', L' ', 0xD83D, 0};
  cable.Description = const_cast<wchar_t*>(kBroken);
  cable.IfIndex = 5;
  cable.IfType = IF_TYPE_ETHERNET_CSMACD;
  cable.OperStatus = IfOperStatusDown;

  EXPECT_EQ(adapters_from_list(&wifi),
            (std::vector<AdapterInfo>{
                {"Беспроводная сеть", "Intel(R) Wi-Fi 6 AX201 160MHz", 12, kIfTypeWifi, true},
                {"Loopback Pseudo-Interface 1", "Software Loopback Interface 1", 1, kIfTypeLoopback,
                 true},
                {"", "Realtek \uFFFD", 5, kIfTypeEthernet, false},
            }));
  EXPECT_TRUE(adapters_from_list(nullptr).empty());
}

TEST(Win32IpHelper, ReadsARoutingTableWithADefaultOrLoopbackRoute) {
  auto routes = ip_helper()->routes();
  ASSERT_TRUE(routes);
  const bool found = std::ranges::any_of(*routes, [](const RouteEntry& route) {
    const bool default_route = route.prefix_len == 0 && route.destination == core::Ipv4Address{};
    return route.ipv4 && (default_route || route.destination.octets[0] == 127);
  });
  EXPECT_TRUE(found);
}

TEST(Win32IpHelper, ResolvesLocalhostToTheLoopback) {
  auto answer = ip_helper()->resolve("localhost");
  ASSERT_TRUE(answer);
  const core::IpAddress v6_loopback{
      core::Ipv6Address{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}}};
  EXPECT_TRUE(std::ranges::any_of(*answer, [&](const core::IpAddress& address) {
    return address == core::IpAddress{kLoopback} || address == v6_loopback;
  }));
}

TEST(Win32IpHelper, ReadsTheLoopbacksCounters) {
  auto loopback = loopback_adapter();
  ASSERT_TRUE(loopback);
  auto counters = ip_helper()->counters(loopback->if_index);
  ASSERT_TRUE(counters);
  EXPECT_EQ(counters->if_type, kIfTypeLoopback);
}

TEST(Win32IpHelper, AnInterfaceThatDoesNotExistHasNoCounters) {
  EXPECT_EQ(ip_helper()->counters(0x7ffffff0), std::nullopt);
}

// The interface's metric and the best interface are single fields of the system's answer; the
// rules over them (the route view's metric sums, the best adapter) are tested with recorded
// answers through the scripted seam.
TEST(Win32IpHelper, ReadsTheLoopbacksOwnMetric) {
  if (test::running_under_wine())
    GTEST_SKIP() << "Wine 8 lacks InitializeIpInterfaceEntry: calling it ends the process";
  auto loopback = loopback_adapter();
  ASSERT_TRUE(loopback);
  EXPECT_TRUE(ip_helper()->interface_metric(loopback->if_index));
  EXPECT_EQ(ip_helper()->interface_metric(0x7ffffff0), std::nullopt);
}

TEST(Win32IpHelper, TheLoopbackCarriesTrafficToItself) {
  if (test::running_under_wine())
    GTEST_SKIP() << "Wine's GetBestInterfaceEx names the Linux host's outward interface for the "
                    "loopback address";
  auto loopback = loopback_adapter();
  ASSERT_TRUE(loopback);
  EXPECT_EQ(ip_helper()->best_interface(kLoopback), loopback->if_index);
}

}  // namespace
}  // namespace kovra::platform
