#include "app/data_folder.h"

#include "app/app_identity.h"
#include "platform/storage/files.h"

#include <fmt/format.h>

namespace kovra::app {

std::expected<std::filesystem::path, std::string> data_folder_in(
    const std::filesystem::path& base) {
  if (base.empty() || !base.is_absolute())
    return std::unexpected(
        fmt::format("the data folder \"{}\" is not an absolute path", platform::path_text(base)));
  return base / kAppId;
}

}  // namespace kovra::app
