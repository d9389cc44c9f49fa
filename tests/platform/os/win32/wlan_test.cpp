#include <gtest/gtest.h>

#include <algorithm>

#include "platform/os/win32/facilities.h"

namespace kovra::platform {
namespace {

// Wine has no WLAN service, and the loopback is never a Wi-Fi interface: both give none, whatever
// the machine. The reading of a connected interface's answer is tested on recorded attributes.
TEST(Win32Wlan, AnInterfaceWithoutAWifiConnectionHasNoSignal) {
  auto adapters = win32_ip_helper()->adapters();
  ASSERT_TRUE(adapters);
  auto loopback = std::ranges::find(*adapters, kIfTypeLoopback, &AdapterInfo::if_type);
  ASSERT_NE(loopback, adapters->end());
  EXPECT_EQ(win32_wlan()->signal_quality(loopback->if_index), std::nullopt);
}

TEST(Win32Wlan, AnInterfaceThatDoesNotExistHasNoSignal) {
  EXPECT_EQ(win32_wlan()->signal_quality(0x7ffffff0), std::nullopt);
}

}  // namespace
}  // namespace kovra::platform
