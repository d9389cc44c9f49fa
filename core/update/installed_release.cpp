/*
 * Converts the record of an installed update to and from JSON through one shared field
 * description, and compares such a record with an offered release.
 */
#include "core/update/installed_release.h"

#include "core/json/declare.h"
#include "core/json/json.h"

namespace kovra::core {

// Both directions use this description, so a field added to the struct is neither stored nor read
// until listed here.
const auto& describe(json::Tag<InstalledRelease>) {
  static const auto d = json::record<InstalledRelease>(
      "InstalledRelease", json::required("version", &InstalledRelease::version),
      json::required("replaced", &InstalledRelease::replaced),
      json::optional("program", &InstalledRelease::program));
  return d;
}

std::expected<InstalledRelease, json::Error> installed_release_from_bytes(std::string_view bytes) {
  return json::from_text<InstalledRelease>(bytes);
}

std::string installed_release_file(const InstalledRelease& installed) {
  return json::to_stored_file(installed);
}

bool installed_to_no_effect(const InstalledRelease& installed, std::string_view offered,
                            std::string_view running) {
  // Plain text equality, not version precedence: "1.2.0" and "1.2.0+b1" differ here.
  return installed.version == offered && installed.replaced == running;
}

}  // namespace kovra::core
