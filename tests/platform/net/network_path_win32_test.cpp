// The network path's rules over the system's own facilities.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/net/network_path.h"
#include "tests/support/wine.h"

namespace kovra::platform {
namespace {

const core::Ipv4Address kPathLoopback{{127, 0, 0, 1}};

TEST(Win32NetworkPath, TracesTheLoopbackInOneHop) {
  auto os = system_os_services();
  auto hops = trace_route(*os, kPathLoopback, kTraceMaxTtl);
  if (hops.size() == kTraceMaxTtl && hops.front().answered == 0 && test::running_under_wine())
    GTEST_SKIP() << "Wine sends echo requests through raw sockets, which this user may not open";
  EXPECT_EQ(hops, (std::vector<core::TraceHop>{{4, 4, kPathLoopback, true}}));
}

TEST(Win32NetworkPath, SamplesTheLoopbacksCountersWithoutASignal) {
  auto os = system_os_services();
  auto adapters = os->ip_helper->adapters();
  ASSERT_TRUE(adapters);
  auto loopback = std::ranges::find(*adapters, kIfTypeLoopback, &AdapterInfo::if_type);
  ASSERT_NE(loopback, adapters->end());
  auto sample = link_sample_of(*os, std::to_string(loopback->if_index));
  ASSERT_TRUE(sample);
  EXPECT_EQ(sample->signal, std::nullopt);
  EXPECT_EQ(link_sample_of(*os, "2147483632"), std::nullopt);
}

TEST(Win32NetworkPath, ListsTheAdaptersWithoutTheLoopback) {
  auto os = system_os_services();
  auto rows = list_network_adapters(*os);
  ASSERT_TRUE(rows);
  auto adapters = os->ip_helper->adapters();
  ASSERT_TRUE(adapters);
  for (const AdapterRow& row : *rows) {
    EXPECT_FALSE(row.name.empty());
    auto adapter = std::ranges::find(*adapters, row.if_index, &AdapterInfo::if_index);
    ASSERT_NE(adapter, adapters->end());
    EXPECT_NE(adapter->if_type, kIfTypeLoopback);
    EXPECT_TRUE(adapter->up);
  }
  // The host's name resolves and the adapters for it are listed by name.
  auto named = adapters_for_host(*os, std::string("localhost"));
  ASSERT_TRUE(named);
  EXPECT_EQ(named->size(), rows->size());
  EXPECT_TRUE(std::ranges::is_sorted(*named, {}, &core::NetworkAdapter::name));
}

}  // namespace
}  // namespace kovra::platform
