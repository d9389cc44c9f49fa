#include "platform/context/machine_handle.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/support/fake_os_services.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

using test::FakeOs;
using test::TempDir;

class MachineHandleTest : public ::testing::Test {
 protected:
  std::shared_ptr<const PlatformContext> context() {
    auto log = open_log_writer(dir / "data/logs");
    EXPECT_TRUE(log);
    return std::make_shared<const PlatformContext>(
        std::move(*log), dir / "data", std::unexpected(std::string("no client")), os.services());
  }
  TempDir dir;
  FakeOs os;
};

TEST_F(MachineHandleTest, OperationsReachTheServicesUnderneath) {
  os.ip_helper->interface_counters[12] = {kIfTypeEthernet, 5, 6, 0, 0};
  os.ip_helper->names["six.example"] = {*core::parse_ip_address("2001:db8::2")};
  const auto handle = context();
  EXPECT_EQ(link_sample(*handle, "+12"), (core::LinkSample{5, 6, 0, std::nullopt}));
  EXPECT_FALSE(link_sample(*handle, "-12"));
  EXPECT_FALSE(trace_route_to_host(*handle, "six.example"));

  EXPECT_TRUE(set_battleye_relay_hosts(*handle, true).outcome == FixOutcome{FixOutcome::Done{}});
  ASSERT_EQ(os.elevation->calls().size(), 1U);

  ASSERT_TRUE(write_signin_key(*handle, std::string(40, 'k')));
  auto key = read_signin_key(*handle);
  ASSERT_TRUE(key && *key);
  std::array<std::uint8_t, 64> random{};
  EXPECT_TRUE(fill_random(*handle, random));
}

}  // namespace
}  // namespace kovra::platform
