#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace kovra::app {

// The helper test of the entry: the helper's exit code when the process was started as the
// download helper ("--workshop-helper" exactly, right after the program path, and a Steam folder
// after it); none for a launcher start.
[[nodiscard]] std::optional<int> run_workshop_helper(std::span<const std::string_view> args);

}  // namespace kovra::app
