#pragma once

// The tray menu's two texts in each of the page's languages.

#include "core/records/settings.h"

#include <string_view>

namespace kovra::app {

struct TrayTexts {
  std::string_view open;
  std::string_view quit;
};

[[nodiscard]] TrayTexts tray_texts(core::Language language);

}  // namespace kovra::app
