// The event log on Windows: not read yet.

#include "platform/os/missing_services.h"
#include "platform/os/win32/facilities.h"

namespace kovra::platform {

std::shared_ptr<const EventLog> win32_event_log() {
  return std::make_shared<MissingEventLog>();
}

}  // namespace kovra::platform
