#pragma once

// Paths as the launcher's UTF-8 text and back.

#include <filesystem>
#include <string>
#include <string_view>

namespace kovra::platform {

// The path as UTF-8 text, for logs, errors and names compared with text. Paths are bytes here and
// UTF-16 on Windows, where path::string() would use the ANSI code page; a lone surrogate of a
// Windows name becomes U+FFFD.
[[nodiscard]] std::string path_text(const std::filesystem::path& path);

// The path that UTF-8 text names (on Windows a malformed sequence becomes U+FFFD).
[[nodiscard]] std::filesystem::path text_path(std::string_view utf8);

// Whether two names (UTF-8) name one file of a folder: the same bytes here; on Windows, whose file
// names ignore letter case, the same once case is ignored as the file system ignores it.
[[nodiscard]] bool same_file_name(std::string_view a, std::string_view b);

}  // namespace kovra::platform
