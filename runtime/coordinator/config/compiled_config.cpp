#include "runtime/coordinator/config/compiled_config.h"

#include "build_version.h"
#include "platform/context/admin_actions.h"

#ifndef KOVRA_DATA_BASE_URL
#define KOVRA_DATA_BASE_URL ""
#endif
#ifndef KOVRA_CATALOG_URL
#define KOVRA_CATALOG_URL ""
#endif
#ifndef KOVRA_SITE_URL
#define KOVRA_SITE_URL ""
#endif
#ifndef KOVRA_DOCUMENT_KEY
#define KOVRA_DOCUMENT_KEY ""
#endif
#ifndef KOVRA_UPDATE_MANIFEST_URL
#define KOVRA_UPDATE_MANIFEST_URL ""
#endif
#ifndef KOVRA_UPDATE_PUBLIC_KEY
#define KOVRA_UPDATE_PUBLIC_KEY ""
#endif

namespace kovra::runtime {

namespace {

// Each text as a build resource would hold it: with its final line feed.
constexpr char kBuiltinServers[] = "[]\n";
constexpr char kCatalogUrl[] = KOVRA_CATALOG_URL "\n";
constexpr char kDataBaseUrl[] = KOVRA_DATA_BASE_URL "\n";
constexpr char kSiteUrl[] = KOVRA_SITE_URL "\n";
constexpr char kUpdateManifestUrl[] = KOVRA_UPDATE_MANIFEST_URL "\n";
constexpr char kUpdatePublicKey[] = KOVRA_UPDATE_PUBLIC_KEY "\n";

}  // namespace

const CompiledValues& compiled_values() {
  static const CompiledValues values{
      .version = kBuildVersion,
      .builtin_servers = kBuiltinServers,
      // The key table holds the deployment's key only when the build was given one.
      .document_keys = std::string_view(KOVRA_DOCUMENT_KEY).empty()
                           ? std::vector<std::string_view>{}
                           : std::vector<std::string_view>{std::string_view(KOVRA_DOCUMENT_KEY)},
      .catalog_url = kCatalogUrl,
      .data_base_url = kDataBaseUrl,
      .site_url = kSiteUrl,
      // The same relay that the hosts-file change writes, so the two can never disagree.
      .relay_address = platform::kBattleyeRelayAddress,
      .update_manifest_url = kUpdateManifestUrl,
      .update_public_key = kUpdatePublicKey,
  };
  return values;
}

CoordinatorConfig compiled_coordinator_config(const UpdaterFactory& make_updater) {
  return build_coordinator_config(compiled_values(), make_updater);
}

}  // namespace kovra::runtime
