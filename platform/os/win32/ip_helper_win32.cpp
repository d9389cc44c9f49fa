// The IP helper on Windows: not asked yet.

#include "platform/os/missing_services.h"
#include "platform/os/win32/facilities.h"

namespace kovra::platform {

namespace {

class MissingIpHelper final : public IpHelper {
 public:
  std::optional<std::vector<AdapterInfo>> adapters() const override { return std::nullopt; }
  std::optional<std::vector<RouteEntry>> routes() const override { return std::nullopt; }
  std::optional<std::uint32_t> interface_metric(std::uint32_t) const override {
    return std::nullopt;
  }
  std::optional<std::uint32_t> best_interface(const core::Ipv4Address&) const override {
    return std::nullopt;
  }
  std::optional<InterfaceCounters> counters(std::uint32_t) const override { return std::nullopt; }
  std::optional<std::vector<core::IpAddress>> resolve(std::string_view) const override {
    return std::nullopt;
  }
};

}  // namespace

std::shared_ptr<const IpHelper> win32_ip_helper() {
  return std::make_shared<MissingIpHelper>();
}

}  // namespace kovra::platform
