#pragma once

// The page and the icons, built into the program file.

#include <span>
#include <string_view>
#include <vector>

namespace kovra::app {

// The page document, served for every path of the page's origin.
[[nodiscard]] std::string_view embedded_page();

// The program's icon as PNG files, smallest first.
[[nodiscard]] std::vector<std::span<const unsigned char>> embedded_icons();

}  // namespace kovra::app
