// The pace that the updater's downloads must keep, with its own client settings.

#include "app/update/launcher_updater.h"

#include "tests/support/test_certs.h"
#include "tests/support/tls_cut_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <variant>

namespace kovra::app {
namespace {

using namespace std::chrono_literals;

// A peer that drips two bytes a second is ended within the stall window, long before the request
// timeout that a whole package may need.
TEST(UpdaterDownload, APeerThatDripsIsEndedAtTheStallLimit) {
  const test::TestCa ca;
  const test::TlsCutPeer peer(ca, "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n",
                              test::TlsCutPeer::Ending::Cut, {"ab", 1000000, 1s, ""});
  platform::HttpClientOptions options = UpdaterOptions::default_client();
  options.extra_ca_pem = {ca.pem()};
  // A shorter window and timeout keep the test short; the pace it asks for is the updater's.
  options.stall_timeout = 2s;
  options.request_timeout = 60s;
  auto client = platform::build_http_client(options);
  ASSERT_TRUE(client) << client.error();
  platform::HttpRequest request;
  request.url = peer.url("/launcher/kovra/kovra-0.2.0");
  request.limit = UpdaterOptions{}.package_limit;
  const platform::HttpOutcome outcome = platform::http_request(**client, request, {});
  const auto* failed = std::get_if<platform::HttpFailed>(&outcome);
  ASSERT_NE(failed, nullptr);
  EXPECT_TRUE(failed->text.starts_with("timed out")) << failed->text;
  EXPECT_NE(failed->text.find("too slow"), std::string::npos) << failed->text;
}

// Each request's deadline fits its size: it leaves a body room to come at the least pace the stall
// limit lets through, and not much more, up to the request timeout for the largest package.
TEST(UpdaterDownload, EachRequestsDeadlineFitsItsSize) {
  const UpdaterOptions updater;
  const platform::HttpClientOptions& client = updater.client;
  ASSERT_TRUE(client.stall_timeout);
  for (const std::uint64_t size :
       {std::uint64_t{0}, updater.manifest_limit, std::uint64_t{1} << 20, std::uint64_t{8} << 20}) {
    const auto deadline = platform::sized_deadline_of(client, size);
    ASSERT_TRUE(deadline) << size;
    const auto at_the_least_pace = std::chrono::seconds(size / client.stall_speed);
    EXPECT_GE(*deadline, at_the_least_pace + *client.stall_timeout) << size;
    EXPECT_LE(*deadline, at_the_least_pace + 2min) << size;
  }
  EXPECT_EQ(platform::sized_deadline_of(client, updater.package_limit), client.request_timeout);
}

}  // namespace
}  // namespace kovra::app
