/*
 * Tells which Workshop items are installed, downloading or outdated by joining Steam's manifest
 * with the folders on disk, and removes single items from both. scan_workshop_items takes the
 * manifest from ManifestReads and the folder facts from ContentScans; both keep earlier answers
 * and check them by file stamps, so a repeated scan reads little. WorkshopManifestIndex points
 * into the parsed document and is valid just as long as that document. forget_workshop_item does
 * not use the kept answers: it reads the manifest itself, rewrites it and then deletes the
 * folders.
 */
#include "platform/steam/workshop_items.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_set>

#include "core/encoding/utf8.h"
#include "core/records/text_ops.h"
#include "core/steam/helper_protocol.h"
#include "platform/storage/files.h"

namespace kovra::platform {

namespace fs = std::filesystem;

namespace {

// Serves both as the folder name below "content" and "downloads" and as part of the manifest's
// file name.
constexpr std::string_view kApp = "221100";
// "meta.cpp" is a few lines; anything far larger is not one.
constexpr std::uint64_t kMaxMetaBytes = 1048576;

PlatformError with_path(const fs::path& path, std::string_view text) {
  return PlatformError::other(path_text(path) + ": " + std::string(text));
}

// The folder's first entry named `name` (ASCII case ignored) that is a folder, or a file, and never
// a link; none as well when the folder cannot be listed.
std::optional<fs::path> find_entry(const fs::path& folder, std::string_view name,
                                   bool folder_wanted) {
  const EntryKind wanted = folder_wanted ? EntryKind::Folder : EntryKind::File;
  std::optional<fs::path> found;
  (void)visit_folder(folder, [&](const FolderEntry& entry) {
    // The kind is part of the match, so a file named "addons" does not hide a folder "Addons"
    // listed after it.
    if (core::ascii_iequals(entry.name, name) && entry.info.kind == wanted)
      found = entry.path;
    return !found;
  });
  return found;
}

std::optional<std::string> read_utf8_file(const fs::path& path) {
  // Opening a named pipe or a device could wait for ever.
  if (!is_regular_file_at(path))
    return std::nullopt;
  auto bytes = read_file_limited(path, kMaxMetaBytes);
  if (!bytes || !*bytes || (*bytes)->size() > kMaxMetaBytes || !core::utf8_valid(**bytes))
    return std::nullopt;
  return std::move(**bytes);
}

// Works on the first block with the key, the one vdf_child would find, and erases every entry of
// the id in it, duplicates included. The result tells whether the manifest has to be written
// again.
bool remove_id_entries(VdfObject& parent, std::string_view block_key, std::string_view id) {
  for (auto& node : parent) {
    if (!core::ascii_iequals(node.key, block_key))
      continue;
    auto* block = std::get_if<VdfObject>(&node.value.data);
    if (block == nullptr)
      return false;
    const auto before = block->size();
    std::erase_if(*block, [&](const VdfNode& entry) { return core::ascii_iequals(entry.key, id); });
    return block->size() != before;
  }
  return false;
}

// The item folder below the Workshop folder, provided no folder on the way is a link that could
// lead elsewhere.
std::expected<fs::path, PlatformError> item_folder(const fs::path& steam_dir, std::string_view kind,
                                                   std::string_view id) {
  fs::path path = workshop_dir(steam_dir);
  // For "content" this looks at the folder "content" and then at the app's folder in it, before
  // the id is appended. Checking the full path alone would not show a link higher up.
  for (const std::string_view part : {kind, kApp}) {
    path /= part;
    const auto info = entry_info(path);
    if (info && *info && (*info)->kind == EntryKind::Link)
      return std::unexpected(with_path(path, "a link, not a folder of the Workshop"));
  }
  return path / text_path(id);
}

// The names of the folders that Steam keeps for the items it is downloading: one listing answers
// for every item of a scan.
std::unordered_set<std::string> downloading_items(const fs::path& steam_dir) {
  std::unordered_set<std::string> names;
  (void)visit_folder(workshop_dir(steam_dir) / "downloads" / kApp, [&](const FolderEntry& entry) {
    // A link to a folder counts, as it leads to one.
    if (entry.info.kind == EntryKind::Folder ||
        (entry.info.kind == EntryKind::Link && is_folder_at(entry.path)))
      names.insert(entry.name);
    return true;
  });
  return names;
}

}  // namespace

fs::path workshop_dir(const fs::path& steam_dir) {
  return steam_dir / "steamapps" / "workshop";
}

fs::path workshop_manifest_path(const fs::path& steam_dir) {
  return workshop_dir(steam_dir) / ("appworkshop_" + std::string(kApp) + ".acf");
}

fs::path workshop_content_dir(const fs::path& steam_dir, std::string_view id) {
  return workshop_dir(steam_dir) / "content" / kApp / text_path(id);
}

// The pointers lead into the document, which must outlive the result. has_installed is kept apart
// from the pointer because a block that exists but is not an object also leaves installed null.
WorkshopManifestBlocks workshop_manifest_blocks(const VdfValue& document) {
  WorkshopManifestBlocks blocks;
  const VdfObject* top = document.object();
  const VdfNode* app = top == nullptr ? nullptr : vdf_child(*top, "appworkshop");
  const VdfObject* inner = app == nullptr ? nullptr : app->value.object();
  if (inner == nullptr)
    return blocks;
  if (const VdfNode* node = vdf_child(*inner, "WorkshopItemsInstalled")) {
    blocks.has_installed = true;
    blocks.installed = node->value.object();
  }
  if (const VdfNode* node = vdf_child(*inner, "WorkshopItemDetails"))
    blocks.details = node->value.object();
  return blocks;
}

// Walks block, entry and field; a step that is missing or of the wrong kind gives none. Each call
// searches the block from its start, while WorkshopManifestIndex answers from a table.
std::optional<std::string> workshop_entry_text(const VdfObject* block, std::string_view id,
                                               std::string_view key) {
  if (block == nullptr)
    return std::nullopt;
  const VdfNode* entry = vdf_child(*block, id);
  const VdfObject* fields = entry == nullptr ? nullptr : entry->value.object();
  const VdfNode* value = fields == nullptr ? nullptr : vdf_child(*fields, key);
  if (value == nullptr || value->value.text() == nullptr)
    return std::nullopt;
  return *value->value.text();
}

// Stores addresses of nodes, so the document must be neither moved nor changed while the index is
// in use.
WorkshopManifestIndex::WorkshopManifestIndex(const VdfValue& document) {
  const WorkshopManifestBlocks blocks = workshop_manifest_blocks(document);
  has_installed_ = blocks.has_installed;
  installed_ = entries_of(blocks.installed);
  details_ = entries_of(blocks.details);
}

WorkshopManifestIndex::Entries WorkshopManifestIndex::entries_of(const VdfObject* block) {
  Entries entries;
  if (block == nullptr)
    return entries;
  entries.reserve(block->size());
  // The first of equal keys stays, as vdf_child's search finds it first.
  for (const VdfNode& node : *block)
    entries.try_emplace(core::ascii_lower(node.key), &node);
  return entries;
}

// The id is lowered just as entries_of lowers the keys; both sides must keep the same form or
// lookups fail.
const VdfNode* WorkshopManifestIndex::find(const Entries& entries, std::string_view id) {
  const auto found = entries.find(core::ascii_lower(id));
  return found == entries.end() ? nullptr : found->second;
}

// Accepts a null entry, so the result of find can be passed on unchecked.
std::optional<std::string> WorkshopManifestIndex::text_of(const VdfNode* entry,
                                                          std::string_view key) {
  const VdfObject* fields = entry == nullptr ? nullptr : entry->value.object();
  const VdfNode* value = fields == nullptr ? nullptr : vdf_child(*fields, key);
  if (value == nullptr || value->value.text() == nullptr)
    return std::nullopt;
  return *value->value.text();
}

const VdfNode* WorkshopManifestIndex::installed(std::string_view id) const {
  return find(installed_, id);
}

std::optional<std::string> WorkshopManifestIndex::installed_text(std::string_view id,
                                                                 std::string_view key) const {
  return text_of(find(installed_, id), key);
}

std::optional<std::string> WorkshopManifestIndex::details_text(std::string_view id,
                                                               std::string_view key) const {
  return text_of(find(details_, id), key);
}

// Answers from the kept facts when their stamps still hold, otherwise reads the folder. The mutex
// is not held during the reads, so two threads may read the same folder at once; the later one to
// finish replaces the entry.
ContentScans::Content ContentScans::scan(const fs::path& content, std::int64_t now_ns) {
  {
    std::lock_guard lock(mutex_);
    const auto found = kept_.find(content.native());
    if (found != kept_.end() && still_valid(found->second)) {
      Content answer = found->second.answer;
      // Tells the caller that this answer cost no read of the folder's contents.
      answer.read = false;
      return answer;
    }
  }
  // The stamps are taken before the reads: a change meanwhile leaves a stamp that differs.
  Kept fresh;
  const fs::path meta = content / "meta.cpp";
  // The content folder must come first, as still_valid looks at the front stamp to learn whether
  // the folder exists. A missing "meta.cpp" is entered with an empty stamp, so its later
  // appearance is noticed.
  fresh.stamps = {{content, file_stamp(content)}, {meta, file_stamp(meta)}};
  // Where file names are case-sensitive, read_meta_name may fall back to a "Meta.cpp"; that file
  // needs its own stamp, or a change of its text would go unseen.
  if (auto other = find_entry(content, "meta.cpp", false); other && *other != meta)
    fresh.stamps.emplace_back(*other, file_stamp(*other));
  // A stamp not yet settled at now_ns makes still_valid refuse the entry, so the next scan reads
  // again. An absent file has no stamp to wait for.
  fresh.settled = std::ranges::all_of(fresh.stamps, [&](const auto& entry) {
    return !entry.second || stamp_settled(*entry.second, now_ns);
  });
  fresh.answer.has_addons = find_addons_dir(content).has_value();
  fresh.answer.name = read_meta_name(content);
  fresh.answer.read = true;
  std::lock_guard lock(mutex_);
  // A full store is emptied as a whole; the price is one new read for each folder asked for again.
  if (kept_.size() >= kMaxKept)
    kept_.clear();
  kept_.insert_or_assign(content.native(), fresh);
  return fresh.answer;
}

bool ContentScans::still_valid(const Kept& kept) {
  // Without a folder there is nothing to keep: it is looked at anew every time.
  return kept.settled && kept.stamps.front().second &&
         std::ranges::all_of(kept.stamps, [](const auto& entry) {
           // Two empty stamps are equal, so a file that was absent and still is keeps the answer
           // valid.
           return file_stamp(entry.first) == entry.second;
         });
}

// Keeps one manifest, recognised by its stamp. The returned pointers share ownership, so a caller
// can go on using its manifest after another has replaced the kept one.
ManifestReads::Manifest ManifestReads::read(const fs::path& path, std::int64_t now_ns) {
  // The stamp is taken before the read: a change meanwhile leaves a stamp that differs.
  const std::optional<FileStamp> stamp = file_stamp(path);
  if (stamp) {
    const std::lock_guard lock(mutex_);
    if (kept_ && kept_->stamp == *stamp) {
      Manifest kept = kept_->manifest;
      kept.read = false;
      return kept;
    }
  }
  auto parsed = read_vdf_file(path);
  // A failed read, which includes a missing file, is not kept, so the next call tries again.
  if (!parsed)
    return Manifest{.document = nullptr, .index = nullptr, .read = true};
  // One allocation holds the document and its index, which points into it.
  struct Indexed {
    // The index is built from the member, not from the parameter, whose contents have been moved
    // away. This relies on document being declared before index, since members are initialised in
    // that order.
    explicit Indexed(VdfValue parsed_document)
        : document(std::move(parsed_document)), index(document) {}
    VdfValue document;
    WorkshopManifestIndex index;
  };
  // The object is built in its final place and never moved, so the node addresses in the index
  // stay right.
  const auto indexed = std::make_shared<const Indexed>(std::move(*parsed));
  // Both pointers use the aliasing constructor: each one points at a member but owns the whole
  // Indexed, so holding just the index keeps the document alive too.
  Manifest manifest{.document = std::shared_ptr<const VdfValue>(indexed, &indexed->document),
                    .index = std::shared_ptr<const WorkshopManifestIndex>(indexed, &indexed->index),
                    .read = true};
  // With an unsettled stamp the manifest is returned but not kept, and the next call parses the
  // file again.
  if (stamp && stamp_settled(*stamp, now_ns)) {
    const std::lock_guard lock(mutex_);
    kept_ = Kept{.stamp = *stamp, .manifest = manifest};
  }
  return manifest;
}

// Gives one item per given id, in the given order. The time, the manifest and the list of
// downloads are taken once for the whole scan; the content folder is looked at for each id.
std::vector<InstalledItem> scan_workshop_items(WorkshopScans& kept, const fs::path& steam_dir,
                                               std::span<const std::string> ids) {
  const std::int64_t now_ns = wall_clock_ns();
  const ManifestReads::Manifest manifest =
      kept.manifests.read(workshop_manifest_path(steam_dir), now_ns);
  // Takes the place of a manifest that could not be read, so the lookups below need no null check.
  static const WorkshopManifestIndex kNoManifest;
  const WorkshopManifestIndex& index = manifest.index ? *manifest.index : kNoManifest;
  const auto downloading = downloading_items(steam_dir);
  const fs::path content_root = workshop_dir(steam_dir) / "content" / kApp;
  std::vector<InstalledItem> items;
  items.reserve(ids.size());
  for (const auto& id : ids) {
    InstalledItem item;
    item.id = id;
    item.content = content_root / text_path(id);
    // Without a "WorkshopItemsInstalled" block the manifest cannot speak against an item, and the
    // addons folder alone decides. With the block, an item needs both its entry and that folder.
    const bool listed = !index.has_installed() || index.installed(id) != nullptr;
    ContentScans::Content content = kept.contents.scan(item.content, now_ns);
    item.installed = listed && content.has_addons;
    // Folder names are compared exactly here, while the manifest lookups ignore ASCII case.
    item.downloading = downloading.contains(id);
    item.manifest = index.installed_text(id, "manifest");
    item.latest_manifest = index.details_text(id, "latest_manifest");
    item.name = std::move(content.name);
    items.push_back(std::move(item));
  }
  return items;
}

// Changes the manifest first and deletes folders afterwards, so a manifest that cannot be read or
// written leaves the item's files in place. A missing manifest is no error, and the folders are
// still removed.
std::expected<void, PlatformError> forget_workshop_item(const fs::path& steam_dir,
                                                        std::string_view id) {
  // This must come before all else, because the id becomes the last part of paths that are deleted
  // as whole trees.
  if (!core::parse_workshop_id(id))
    return std::unexpected(PlatformError::of(ErrorKind::InvalidInput, "not a Workshop id"));

  const fs::path manifest = workshop_manifest_path(steam_dir);
  auto document = read_vdf_file(manifest);
  const auto* io = document ? nullptr : std::get_if<VdfIoError>(&document.error());
  if (!document && !(io != nullptr && io->error.is_not_found()))
    return std::unexpected(with_path(manifest, vdf_error_text(document.error())));
  if (document) {
    bool removed = false;
    if (auto* top = std::get_if<VdfObject>(&document->data)) {
      for (auto& node : *top) {
        if (!core::ascii_iequals(node.key, "appworkshop"))
          continue;
        if (auto* app = std::get_if<VdfObject>(&node.value.data); app != nullptr && !app->empty()) {
          // Two separate statements, since joining the calls with || would skip the second block
          // whenever the first held the id.
          const bool from_installed = remove_id_entries(*app, "WorkshopItemsInstalled", id);
          const bool from_details = remove_id_entries(*app, "WorkshopItemDetails", id);
          removed = from_installed || from_details;
        }
        // Just the first "appworkshop" node counts, as in workshop_manifest_blocks.
        break;
      }
      // When no entry was removed the file is not touched, which is also the case when the call is
      // repeated after a failed deletion.
      if (removed) {
        std::string text;
        // The document itself has no key, so its top-level nodes are written one after the other
        // at depth 0.
        for (const auto& node : *top)
          write_vdf(text, node.key, node.value, 0);
        if (auto written = write_file_atomic(manifest, text); !written)
          return std::unexpected(with_path(manifest, written.error().text));
      }
    }
  }

  for (const std::string_view kind : {"content", "downloads"}) {
    auto folder = item_folder(steam_dir, kind, id);
    if (!folder)
      return std::unexpected(folder.error());
    if (auto removed = remove_tree(*folder); !removed)
      return std::unexpected(with_path(*folder, removed.error().text));
  }
  return {};
}

std::optional<fs::path> find_addons_dir(const fs::path& folder) {
  return find_entry(folder, "addons", true);
}

// The first line that begins with "name" after blanks decides, and later ones are not looked at:
// name = "My Mod"; gives My Mod.
std::optional<std::string> meta_name_from_text(std::string_view text) {
  std::size_t start = 0;
  // A start equal to the size is the empty line after a final line feed; the step to end + 1 then
  // passes the size and ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    const std::size_t first = line.find_first_not_of(" \t\v\f");
    if (first != std::string_view::npos && line.substr(first).starts_with("name")) {
      const std::size_t open = line.find('"');
      if (open == std::string_view::npos)
        return std::nullopt;
      const std::size_t close = line.find('"', open + 1);
      // Without a closing quote the rest of the line is the name, so name = "Map gives Map.
      return std::string(close == std::string_view::npos ? line.substr(open + 1)
                                                         : line.substr(open + 1, close - open - 1));
    }
    start = end + 1;
  }
  return std::nullopt;
}

// Tries the usual spelling first, which spares listing the folder, and falls back to another
// spelling when that file is missing or unusable.
std::optional<std::string> read_meta_name(const fs::path& folder) {
  auto text = read_utf8_file(folder / "meta.cpp");
  if (!text) {
    auto other = find_entry(folder, "meta.cpp", false);
    if (other)
      text = read_utf8_file(*other);
  }
  if (!text)
    return std::nullopt;
  return meta_name_from_text(*text);
}

}  // namespace kovra::platform
