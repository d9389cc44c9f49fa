#pragma once

// What Steam has installed of the server's Workshop mods, read from Steam's Workshop manifest for
// the game and the item folders beside it; and making Steam forget one item so that it downloads
// it again from scratch.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/error.h"
#include "platform/steam/vdf.h"
#include "platform/storage/files.h"

namespace kovra::platform {

struct InstalledItem {
  std::string id;  // as the caller gave it
  std::filesystem::path content;
  std::optional<std::string> manifest;         // "manifest" of its installed entry
  std::optional<std::string> latest_manifest;  // "latest_manifest" of its details entry
  std::optional<std::string> name;             // from "meta.cpp"
  bool installed = false;    // listed (or no installed list at all) and has an "addons" folder
  bool downloading = false;  // its download folder exists

  friend bool operator==(const InstalledItem&, const InstalledItem&) = default;
};

[[nodiscard]] std::filesystem::path workshop_dir(const std::filesystem::path& steam_dir);
[[nodiscard]] std::filesystem::path workshop_manifest_path(const std::filesystem::path& steam_dir);
[[nodiscard]] std::filesystem::path workshop_content_dir(const std::filesystem::path& steam_dir,
                                                         std::string_view id);

// The two lists of the manifest: "WorkshopItemsInstalled" and "WorkshopItemDetails" inside the
// outermost "appworkshop" (keys compared without ASCII case); each may be absent, and one given as
// a text lists nothing.
struct WorkshopManifestBlocks {
  bool has_installed = false;
  const VdfObject* installed = nullptr;  // none when absent or a text
  const VdfObject* details = nullptr;
};
[[nodiscard]] WorkshopManifestBlocks workshop_manifest_blocks(const VdfValue& document);

// The text of `key` in the item's entry of the block; none when missing or a block.
[[nodiscard]] std::optional<std::string> workshop_entry_text(const VdfObject* block,
                                                             std::string_view id,
                                                             std::string_view key);

// The two lists of the manifest by item id, for the many look-ups of a scan: each id's entry is the
// one that a search of its list with vdf_child finds (the first whose key equals the id ignoring
// ASCII case), found without going through the list. It points into the document, which must
// outlive it.
class WorkshopManifestIndex {
 public:
  WorkshopManifestIndex() = default;  // an empty manifest: no lists
  explicit WorkshopManifestIndex(const VdfValue& document);

  // Whether the manifest has a "WorkshopItemsInstalled" (a text counts, and lists nothing).
  [[nodiscard]] bool has_installed() const { return has_installed_; }
  // The item's entry in the installed list, or none.
  [[nodiscard]] const VdfNode* installed(std::string_view id) const;
  // The text of `key` in the item's entry of each list; none when missing or a block.
  [[nodiscard]] std::optional<std::string> installed_text(std::string_view id,
                                                          std::string_view key) const;
  [[nodiscard]] std::optional<std::string> details_text(std::string_view id,
                                                        std::string_view key) const;

 private:
  using Entries = std::unordered_map<std::string, const VdfNode*>;  // by the id in lower case
  static Entries entries_of(const VdfObject* block);
  static const VdfNode* find(const Entries& entries, std::string_view id);
  static std::optional<std::string> text_of(const VdfNode* entry, std::string_view key);

  bool has_installed_ = false;
  Entries installed_;
  Entries details_;
};

// The part of scan_workshop_items that an item's content folder decides: whether it holds an
// "addons" folder, and the name in its "meta.cpp". Reading that takes listings of the folder and a
// file, and the launcher asks every few seconds, so the answer is kept while the stamps of the
// folder and of the meta files looked at stay the same and were settled when taken. Any number of
// threads may use one.
class ContentScans {
 public:
  struct Content {
    bool has_addons = false;
    std::optional<std::string> name;
    bool read = false;  // looked at anew, not kept
  };
  // `now_ns`: the wall clock (wall_clock_ns) as the scan starts.
  [[nodiscard]] Content scan(const std::filesystem::path& content, std::int64_t now_ns);

 private:
  struct Kept {
    std::vector<std::pair<std::filesystem::path, std::optional<FileStamp>>> stamps;  // folder first
    bool settled = false;
    Content answer;
  };
  static bool still_valid(const Kept& kept);
  static constexpr std::size_t kMaxKept = 4096;

  std::mutex mutex_;
  std::unordered_map<std::filesystem::path::string_type, Kept> kept_;  // by the folder's path
};

// The parse of the Workshop manifest and its index. Steam rewrites the file only when an item
// changes and the launcher asks every few seconds, so the parse is kept while the file's stamp
// stays the same and was settled when taken. A manifest that cannot be read or parsed is read again
// every time. Any number of threads may use one.
class ManifestReads {
 public:
  struct Manifest {
    std::shared_ptr<const VdfValue> document;            // none when it cannot be read or parsed
    std::shared_ptr<const WorkshopManifestIndex> index;  // of the document, with it
    bool read = false;                                   // read anew, not kept
  };
  // `now_ns`: the wall clock (wall_clock_ns) as the read starts.
  [[nodiscard]] Manifest read(const std::filesystem::path& path, std::int64_t now_ns);

 private:
  struct Kept {
    FileStamp stamp;  // which file it is, too: another library's manifest has its own
    Manifest manifest;
  };
  std::mutex mutex_;
  std::optional<Kept> kept_;  // only a parse whose stamp was settled
};

// What the Workshop scans keep from one round to the next; the platform context holds one. Any
// number of threads may use one.
struct WorkshopScans {
  ContentScans contents;
  ManifestReads manifests;
};

// One entry per id, in order; never fails. What stayed as it was is taken from `kept`.
[[nodiscard]] std::vector<InstalledItem> scan_workshop_items(WorkshopScans& kept,
                                                             const std::filesystem::path& steam_dir,
                                                             std::span<const std::string> ids);

// Removes the item from the manifest (rewritten atomically, only when it listed the item) and
// removes its content and download folders. Links and junctions inside them are removed, never
// followed, and nothing outside the library's Workshop folder is touched.
[[nodiscard]] std::expected<void, PlatformError> forget_workshop_item(
    const std::filesystem::path& steam_dir, std::string_view id);

// The first entry named "addons" (any ASCII case) that is a folder and not a link.
[[nodiscard]] std::optional<std::filesystem::path> find_addons_dir(
    const std::filesystem::path& folder);

// The display name from the folder's "meta.cpp" (any ASCII case of the name).
[[nodiscard]] std::optional<std::string> read_meta_name(const std::filesystem::path& folder);

// The name of the first line that, after leading white space, begins with "name": the text between
// its first and second double quote (or to the line's end).
[[nodiscard]] std::optional<std::string> meta_name_from_text(std::string_view text);

}  // namespace kovra::platform
