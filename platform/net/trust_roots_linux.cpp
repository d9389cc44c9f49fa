#include <curl/curl.h>

#include "platform/net/trust_roots.h"

namespace kovra::platform {

// libcurl's built-in sources, which it would read itself for every new connection.
RootSource system_root_source() {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  const auto source = [](const char* path) {
    return path != nullptr ? std::optional<std::filesystem::path>(text_path(path)) : std::nullopt;
  };
  return RootFiles{.file = source(info->cainfo), .folder = source(info->capath)};
}

}  // namespace kovra::platform
