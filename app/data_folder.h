#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace kovra::app {

// The launcher's data folder: the folder where the system keeps the user's programs' data joined
// with the application's identifier; a failure when that folder is not an absolute path.
[[nodiscard]] std::expected<std::filesystem::path, std::string> data_folder_in(
    const std::filesystem::path& base);

}  // namespace kovra::app
