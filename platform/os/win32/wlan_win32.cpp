// WLAN on Windows: not asked yet.

#include "platform/os/missing_services.h"
#include "platform/os/win32/facilities.h"

namespace kovra::platform {

std::shared_ptr<const Wlan> win32_wlan() {
  return std::make_shared<MissingWlan>();
}

}  // namespace kovra::platform
