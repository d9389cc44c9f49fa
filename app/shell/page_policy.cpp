/*
 * Writes the content policy for the served page and decides whether an address belongs to the
 * page's origin.
 */
#include "app/shell/page_policy.h"

#include <fmt/format.h>

#include <algorithm>

namespace kovra::app {

std::string served_page_policy(const PageSite& site, std::string_view script_hashes,
                               std::string_view voice_origin) {
  std::string_view host = voice_origin;
  host.remove_prefix(std::min(host.size(), std::string_view("https://").size()));
  return fmt::format(
      "default-src 'self'; script-src 'self' {0}; style-src 'self' 'unsafe-inline'; "
      "img-src 'self' data: blob: {3}; font-src 'self' data:; "
      "media-src 'self' blob: mediastream:; connect-src 'self' blob: {1} wss://{2}; "
      "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'",
      script_hashes, voice_origin, host, site.cover_source);
}

bool is_app_page(std::string_view uri, std::string_view origin) {
  // The length test comes first so that the index is in range: a 12-character origin needs a "/"
  // at index 12 of the address.
  return !origin.empty() && uri.size() > origin.size() && uri.starts_with(origin) &&
         uri[origin.size()] == '/';
}

}  // namespace kovra::app
