#pragma once

// Variables this process sets in its environment for itself alone. The web view reads its first
// colour from one; Steam, the game, the download helper or the next version of the launcher,
// started with it, would hand it on to every web view of theirs and of what they start.

#include <string_view>

namespace kovra::platform {

// Sets the variable (UTF-8) for this process, unless it is set already: the user's own value stays,
// and goes on to the programs this process starts as any other variable. The value set here goes
// to none of them. False when the system refused it.
[[nodiscard]] bool set_own_variable(std::string_view name, std::string_view value);

// Whether the variable of this name (letter case ignored, as Windows ignores it) is one that
// set_own_variable set: the environment of a program the launcher starts leaves it out.
[[nodiscard]] bool is_own_variable(std::wstring_view name);

}  // namespace kovra::platform
