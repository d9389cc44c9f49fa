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

}  // namespace kovra::platform
