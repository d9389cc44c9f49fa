// Service control on Windows: not asked yet.

#include "platform/os/missing_services.h"
#include "platform/os/win32/facilities.h"

namespace kovra::platform {

std::shared_ptr<const ServiceControl> win32_service_control() {
  return std::make_shared<MissingServiceControl>();
}

}  // namespace kovra::platform
