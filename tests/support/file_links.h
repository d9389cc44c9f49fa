#pragma once

#include <filesystem>

namespace kovra::test {

// A link named `link` to the file `target`; false where the system makes none that shows as a link
// (Windows without the developer mode refuses; Wine makes one but shows it as the file it leads
// to).
[[nodiscard]] bool make_file_link(const std::filesystem::path& target,
                                  const std::filesystem::path& link);
// A link named `link` to `target`, which need not exist, however the system shows it: false where
// none can be made (Windows without the developer mode, Wine). What a planted link must never do
// is take a write elsewhere.
[[nodiscard]] bool plant_file_link(const std::filesystem::path& target,
                                   const std::filesystem::path& link);
// The same for a folder.
[[nodiscard]] bool make_folder_link(const std::filesystem::path& target,
                                    const std::filesystem::path& link);
// A link named `link` to the folder `target` that shows as a link by its name: a symbolic link
// here, a junction on Windows (which needs no privilege); under Wine, which makes neither, a
// symbolic link of the system beneath it, which Wine shows as a reparse point (though a handle
// opened on it leads to the folder all the same). False where none can be made.
[[nodiscard]] bool make_folder_junction(const std::filesystem::path& target,
                                        const std::filesystem::path& link);

}  // namespace kovra::test
