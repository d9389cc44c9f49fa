// Feeds arbitrary bytes to the readers of Steam's manifests: the library list, the game's app
// manifest and the Workshop manifest. Whatever the tree, they answer without fault, the library
// list stays within its 64 entries, and a found item entry is one the Workshop lists.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/steam/game_install.h"
#include "platform/steam/workshop_items.h"

namespace platform = kovra::platform;
using kovra::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto tree = platform::parse_vdf(text);
  if (!tree)
    return 0;
  check(platform::library_folder_paths(*tree).size() <= 64);
  if (const auto app = platform::read_app_manifest(*tree))
    (void)platform::manifest_update_state(app->state_flags);

  const platform::WorkshopManifestBlocks blocks = platform::workshop_manifest_blocks(*tree);
  if (blocks.installed != nullptr) {
    for (const auto& node : *blocks.installed) {
      if (platform::workshop_entry_text(blocks.installed, node.key, "manifest"))
        check(platform::vdf_child(*blocks.installed, node.key) != nullptr);
    }
  }
  return 0;
}
