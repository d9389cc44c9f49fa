// The registry on Windows: not read yet, so every key answers as missing.

#include "platform/os/missing_services.h"
#include "platform/os/win32/facilities.h"

namespace kovra::platform {

std::shared_ptr<const Registry> win32_registry() {
  return std::make_shared<MissingRegistry>();
}

std::shared_ptr<const RegistryLists> win32_registry_lists() {
  return std::make_shared<MissingRegistryLists>();
}

}  // namespace kovra::platform
