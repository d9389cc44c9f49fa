// Feeds arbitrary bytes to the readers of Steam's manifests: the library list, the game's app
// manifest and the Workshop manifest. Whatever the tree, they answer without fault, the library
// list stays within its 64 entries, a found item entry is one the Workshop lists, and the index of
// the Workshop lists finds what a search of the lists finds.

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
  // The index finds every entry that the lists' own search finds, and the same one.
  const platform::WorkshopManifestIndex index(*tree);
  check(index.has_installed() == blocks.has_installed);
  for (const auto* block : {blocks.installed, blocks.details}) {
    if (block == nullptr)
      continue;
    for (const auto& node : *block) {
      const bool installed = block == blocks.installed;
      if (installed)
        check(index.installed(node.key) == platform::vdf_child(*block, node.key));
      for (const std::string_view key : {"manifest", "latest_manifest", "size"})
        check(
            (installed ? index.installed_text(node.key, key) : index.details_text(node.key, key)) ==
            platform::workshop_entry_text(block, node.key, key));
    }
  }
  return 0;
}
