// Elevated starts on Windows: not made yet.

#include "platform/os/missing_services.h"
#include "platform/os/win32/facilities.h"

namespace kovra::platform {

std::shared_ptr<const Elevation> win32_elevation() {
  return std::make_shared<MissingElevation>();
}

}  // namespace kovra::platform
