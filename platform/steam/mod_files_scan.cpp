#include "platform/steam/mod_files_scan.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "core/crypto/sha1.h"
#include "core/encoding/decimal.h"
#include "core/records/text_ops.h"
#include "core/steam/helper_protocol.h"
#include "platform/steam/workshop_items.h"
#include "platform/storage/files.h"

namespace kovra::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kTrailer = 21;
constexpr std::size_t kPiece = 1048576;

bool passed(const std::optional<SteadyDeadline>& deadline) {
  return deadline && std::chrono::steady_clock::now() >= *deadline;
}

// One ".pbo" file read in order and then at its trailer.
class File {
 public:
  explicit File(const fs::path& path) {
    // Only a regular file is opened: opening a named pipe or a device could wait forever.
    const auto info = target_info(path);
    if (!info || !*info || (*info)->kind != EntryKind::File)
      return;
    auto opened = HeldFile::open(path);
    if (!opened || !*opened)
      return;
    file_.emplace(std::move(**opened));
    size_ = (*info)->size;
  }
  [[nodiscard]] bool is_open() const { return file_.has_value(); }
  [[nodiscard]] std::optional<std::uint64_t> size() const { return size_; }
  // Exactly `count` bytes at the current position; false on an error or an early end.
  [[nodiscard]] bool read_exact(char* out, std::size_t count) {
    const auto got = file_->read_at(position_, std::span<char>(out, count));
    if (!got || *got != count)
      return false;
    position_ += count;
    return true;
  }
  [[nodiscard]] bool seek(std::uint64_t offset) {
    position_ = offset;
    return true;
  }

 private:
  std::optional<HeldFile> file_;
  std::optional<std::uint64_t> size_;
  std::uint64_t position_ = 0;
};

struct AddonsEntry {
  std::string name;  // lower-cased
  fs::path path;
};

// The entries of "addons" that are neither folders nor links, in listing order; none when the
// folder cannot be listed.
std::optional<std::vector<AddonsEntry>> addons_files(const fs::path& addons) {
  auto entries = list_folder(addons);
  if (!entries)
    return std::nullopt;
  std::vector<AddonsEntry> files;
  for (const FolderEntry& entry : *entries) {
    if (entry.info.kind == EntryKind::Link || entry.info.kind == EntryKind::Folder)
      continue;
    files.push_back({core::unicode_lower(entry.name), entry.path});
  }
  return files;
}

bool is_pbo(std::string_view lowered) {
  return lowered.ends_with(".pbo");
}

std::optional<std::uint64_t> manifest_size(const fs::path& steam_dir, std::string_view id) {
  auto document = read_vdf_file(workshop_manifest_path(steam_dir));
  if (!document)
    return std::nullopt;
  auto text = workshop_entry_text(workshop_manifest_blocks(*document).installed, id, "size");
  if (!text)
    return std::nullopt;
  return core::parse_plus_decimal(*text, UINT64_MAX);
}

// Adds up the sizes of the regular files below the folder within the limits; anything cut short or
// unreadable marks the scan.
void walk_sizes(const fs::path& root, const ModWalkLimits& limits, core::ModFilesScan& scan) {
  std::vector<std::pair<fs::path, std::size_t>> stack = {{root, 0}};
  std::size_t seen = 0;
  while (!stack.empty()) {
    auto [folder, depth] = std::move(stack.back());
    stack.pop_back();
    bool cut = false;
    auto listed = visit_folder(folder, [&](const FolderEntry& entry) {
      if (++seen > limits.entries) {
        cut = true;
        return false;
      }
      switch (entry.info.kind) {
        case EntryKind::Link:
          break;
        case EntryKind::Folder:
          if (depth < limits.depth) {
            stack.emplace_back(entry.path, depth + 1);
          } else {
            scan.unreadable = true;
          }
          break;
        case EntryKind::File:
          scan.total_size += entry.info.size;
          break;
        case EntryKind::Other:
          // A device or a pipe has no size of its own to count.
          scan.unreadable = true;
          break;
      }
      return true;
    });
    if (!listed || cut)
      scan.unreadable = true;
    if (cut)
      return;
  }
}

}  // namespace

PboHashResult hash_mod_file(const fs::path& path, std::optional<SteadyDeadline> deadline) {
  File file(path);
  if (!file.is_open())
    return PboHashResult::Unreadable;
  const auto size = file.size();
  if (!size)
    return PboHashResult::Unreadable;
  if (*size < kTrailer)
    return PboHashResult::NoHash;
  core::Sha1 sha;
  auto buffer = std::make_unique<char[]>(kPiece);
  std::uint64_t remaining = *size - kTrailer;
  while (remaining > 0) {
    if (passed(deadline))
      return PboHashResult::TimedOut;
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, remaining));
    if (!file.read_exact(buffer.get(), piece))
      return PboHashResult::Unreadable;
    sha1_update(sha, std::string_view(buffer.get(), piece));
    remaining -= piece;
  }
  char trailer[kTrailer];
  if (!file.seek(*size - kTrailer) || !file.read_exact(trailer, kTrailer))
    return PboHashResult::Unreadable;
  if (passed(deadline))
    return PboHashResult::TimedOut;
  const core::Sha1Digest digest = core::sha1_finish(sha);
  if (trailer[0] != 0)
    return PboHashResult::NoHash;
  return std::equal(digest.begin(), digest.end(), trailer + 1,
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); })
             ? PboHashResult::Intact
             : PboHashResult::Mismatch;
}

std::optional<std::vector<std::string>> probe_mod_files(const fs::path& steam_dir,
                                                        std::string_view id,
                                                        SteadyDeadline deadline) {
  if (!core::parse_workshop_id(id))
    return std::nullopt;
  auto addons = find_addons_dir(workshop_content_dir(steam_dir, id));
  if (!addons)
    return std::nullopt;
  auto files = addons_files(*addons);
  if (!files)
    return std::nullopt;
  std::vector<std::string> damaged;
  for (const auto& file : *files) {
    if (!is_pbo(file.name))
      continue;
    switch (hash_mod_file(file.path, deadline)) {
      case PboHashResult::Intact:
        break;
      case PboHashResult::Mismatch:
        damaged.push_back(file.name);
        break;
      case PboHashResult::NoHash:
      case PboHashResult::Unreadable:
      case PboHashResult::TimedOut:
        if (passed(deadline))
          return std::nullopt;
        break;
    }
  }
  std::sort(damaged.begin(), damaged.end());
  return damaged;
}

core::ModFilesScan scan_mod_files(const fs::path& steam_dir, std::string_view id,
                                  ModWalkLimits limits) {
  core::ModFilesScan scan;
  if (!core::parse_workshop_id(id))
    return scan;
  scan.manifest_size = manifest_size(steam_dir, id);
  const fs::path content = workshop_content_dir(steam_dir, id);
  if (!is_folder_at(content))
    return scan;
  scan.present = true;
  if (auto addons = find_addons_dir(content)) {
    if (auto files = addons_files(*addons)) {
      std::vector<std::string> names;
      for (const auto& file : *files) {
        names.push_back(file.name);
        if (!is_pbo(file.name))
          continue;
        const PboHashResult verdict = hash_mod_file(file.path, std::nullopt);
        if (verdict == PboHashResult::Mismatch)
          scan.damaged.push_back(file.name);
        if (verdict == PboHashResult::Unreadable)
          scan.unreadable = true;
      }
      scan.files = std::move(names);
    }
  }
  std::sort(scan.damaged.begin(), scan.damaged.end());
  walk_sizes(content, limits, scan);
  return scan;
}

}  // namespace kovra::platform
