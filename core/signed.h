#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kovra::core {

// "instances/<instance>/<file>", relative to the data host's base address; none when the instance is
// not 1 to 100 ASCII letters, digits, "_" or "-" (so it can never leave its folder).
[[nodiscard]] std::optional<std::string> instance_document_path(std::string_view instance, std::string_view file);

}  // namespace kovra::core
