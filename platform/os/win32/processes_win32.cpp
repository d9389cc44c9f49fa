// The process and window lists on Windows: not listed yet.

#include "platform/os/missing_services.h"
#include "platform/os/win32/facilities.h"

namespace kovra::platform {

namespace {

class MissingProcesses final : public Processes {
 public:
  std::optional<std::vector<std::string>> running_images() const override { return std::nullopt; }
  std::optional<std::vector<ProcessEntry>> snapshot() const override { return std::nullopt; }
  std::vector<WindowEntry> top_level_windows() const override { return {}; }
};

}  // namespace

std::shared_ptr<const Processes> win32_processes() {
  return std::make_shared<MissingProcesses>();
}

}  // namespace kovra::platform
