#pragma once

#include <filesystem>

namespace kovra::test {

// A link named `link` to the file `target`; false where the system makes none that shows as a link
// (Windows without the developer mode refuses; Wine makes one but shows it as the file it leads
// to).
[[nodiscard]] bool make_file_link(const std::filesystem::path& target,
                                  const std::filesystem::path& link);
// The same for a folder.
[[nodiscard]] bool make_folder_link(const std::filesystem::path& target,
                                    const std::filesystem::path& link);

}  // namespace kovra::test
