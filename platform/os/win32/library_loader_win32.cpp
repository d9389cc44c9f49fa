// Steam's client library on Windows: not loaded yet.

#include "platform/os/missing_services.h"
#include "platform/os/win32/facilities.h"

namespace kovra::platform {

std::shared_ptr<const LibraryLoader> win32_library_loader() {
  return std::make_shared<MissingLibraryLoader>();
}

}  // namespace kovra::platform
