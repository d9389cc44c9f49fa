// Echo requests on Windows: not sent yet.

#include "platform/os/missing_services.h"
#include "platform/os/win32/facilities.h"

namespace kovra::platform {

namespace {

class MissingIcmpEcho final : public IcmpEcho {
 public:
  std::unique_ptr<EchoHandle> open() const override { return nullptr; }
};

}  // namespace

std::shared_ptr<const IcmpEcho> win32_icmp_echo() {
  return std::make_shared<MissingIcmpEcho>();
}

}  // namespace kovra::platform
