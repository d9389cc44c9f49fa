/*
 * Takes the user's profile folder from the HOME environment variable.
 */
#include <cstdlib>

#include "platform/system/context.h"

namespace kovra::platform {

std::optional<std::filesystem::path> user_profile_dir() {
  return profile_dir_from(std::getenv("HOME"));
}

}  // namespace kovra::platform
