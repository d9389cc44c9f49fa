#include "platform/steam/game_install.h"

#include <atomic>
#include <mutex>
#include <system_error>

#include "core/encoding/decimal.h"
#include "core/records/text_ops.h"
#include "core/steam/steam_logs.h"
#include "platform/storage/files.h"
#include "platform/storage/log.h"

namespace kovra::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxLibraries = 64;
constexpr std::uint64_t kContentLogTail = 65536;
constexpr std::size_t kVersionUnits = 64;

bool is_file(const fs::path& path) {
  return is_regular_file_at(path);
}

bool same_folder(const fs::path& a, const fs::path& b) {
  if (a.lexically_normal() == b.lexically_normal())
    return true;
  std::error_code ea;
  std::error_code eb;
  const fs::path ca = fs::canonical(a, ea);
  const fs::path cb = fs::canonical(b, eb);
  return !ea && !eb && ca == cb;
}

std::optional<std::uint64_t> child_number(const VdfObject& nodes, std::string_view key) {
  const std::string* text = vdf_child_text(nodes, key);
  if (text == nullptr)
    return std::nullopt;
  return core::parse_plus_decimal(*text, UINT64_MAX);
}

const VdfObject* top_level_block(const VdfValue& document, std::string_view key) {
  const VdfObject* top = document.object();
  if (top == nullptr)
    return nullptr;
  const VdfNode* node = vdf_child(*top, key);
  return node == nullptr ? nullptr : node->value.object();
}

struct VersionCache {
  std::mutex mutex;
  std::optional<fs::path> path;
  std::int64_t written = 0;  // nanoseconds, as in FileStamp
  std::string version;
};

VersionCache& version_cache() {
  static VersionCache cache;
  return cache;
}

std::atomic<std::uint64_t> g_version_reads{0};

}  // namespace

core::GameUpdateState manifest_update_state(std::optional<std::uint64_t> flags) {
  using S = core::GameUpdateState;
  if (!flags)
    return S::Unknown{};
  const std::uint64_t f = *flags;
  if (f & 0x20000)
    return S::Validating{};
  if (f & 0x200)
    return S::UpdatePaused{};
  if ((f & 0x400000) || ((f & 0x200000) && !(f & 0x100000)))
    return S::Applying{};
  if (f & 0x3C0500)
    return S::Downloading{};
  if (f & 0xA0)
    return S::FilesBroken{};
  if (f & 0x2)
    return S::UpdateQueued{};
  if (f & 0x4)
    return S::UpToDate{};
  return S::Unknown{};
}

std::vector<std::string> library_folder_paths(const VdfValue& document) {
  std::vector<std::string> paths;
  const VdfObject* folders = top_level_block(document, "libraryfolders");
  if (folders == nullptr)
    return paths;
  const std::size_t count = std::min(folders->size(), kMaxLibraries);
  for (std::size_t i = 0; i < count; ++i) {
    const VdfObject* entry = (*folders)[i].value.object();
    const std::string* path = entry == nullptr ? nullptr : vdf_child_text(*entry, "path");
    if (path != nullptr)
      paths.push_back(*path);
  }
  return paths;
}

std::optional<AppManifest> read_app_manifest(const VdfValue& document) {
  const VdfObject* app = top_level_block(document, "appstate");
  const std::string* installdir = app == nullptr ? nullptr : vdf_child_text(*app, "installdir");
  if (installdir == nullptr)
    return std::nullopt;
  return AppManifest{*installdir, child_number(*app, "stateflags"),
                     child_number(*app, "bytestodownload").value_or(0)};
}

std::optional<core::GameInstall> find_game_install(const fs::path& steam_dir) {
  std::vector<fs::path> libraries = {steam_dir};
  if (auto document = read_vdf_file(steam_dir / "steamapps" / "libraryfolders.vdf")) {
    for (const auto& path : library_folder_paths(*document)) {
      fs::path candidate = text_path(path);
      bool known = false;
      for (const auto& library : libraries)
        known = known || same_folder(library, candidate);
      if (!known)
        libraries.push_back(std::move(candidate));
    }
  }
  return locate_game_in_libraries(libraries, steam_dir);
}

std::optional<core::GameInstall> locate_game_in_libraries(const std::vector<fs::path>& libraries,
                                                          const fs::path& steam_dir) {
  const std::string manifest_name = "appmanifest_" + std::string(kGameAppId) + ".acf";
  for (const auto& library : libraries) {
    auto document = read_vdf_file(library / "steamapps" / manifest_name);
    if (!document)
      continue;
    const std::optional<AppManifest> app = read_app_manifest(*document);
    if (!app)
      continue;
    const fs::path game_dir = library / "steamapps" / "common" / text_path(app->installdir);
    if (!is_file(game_dir / "DayZ_BE.exe"))
      continue;

    const std::optional<std::uint64_t> flags = app->state_flags;
    const std::uint64_t to_download = app->bytes_to_download;
    const core::GameUpdateState from_manifest = manifest_update_state(flags);
    const std::string tail =
        read_text_tail(steam_dir / "logs" / "content_log.txt", kContentLogTail);
    const std::optional<core::GameUpdateState> from_log = core::read_content_log(tail, kGameAppId);

    const bool manifest_downloading =
        std::holds_alternative<core::GameUpdateState::Downloading>(from_manifest.value);
    core::GameUpdateState update = from_log.value_or(from_manifest);
    if (auto* downloading = std::get_if<core::GameUpdateState::Downloading>(&update.value)) {
      downloading->size = (!from_log || manifest_downloading) ? to_download : 0;
    }
    core::GameInstall install;
    install.library_dir = path_text(library);
    install.game_dir = path_text(game_dir);
    install.state_flags = flags;
    install.bytes_to_download = to_download;
    install.update_state = std::move(update);
    return install;
  }
  return std::nullopt;
}

std::optional<std::string> find_product_version(std::string_view bytes) {
  static const std::string needle = [] {
    std::string out;
    for (const char c : std::string_view("ProductVersion")) {
      out.push_back(c);
      out.push_back('\0');
    }
    out.append(2, '\0');
    return out;
  }();
  for (std::size_t at = bytes.find(needle); at != std::string_view::npos;
       at = bytes.find(needle, at + 1)) {
    std::string_view after = bytes.substr(at + needle.size());
    after = after.substr(0, std::min(after.size() / 2, kVersionUnits) * 2);
    std::size_t unit = 0;
    const std::size_t units = after.size() / 2;
    const auto unit_at = [&](std::size_t i) {
      return static_cast<char16_t>(static_cast<unsigned char>(after[2 * i]) |
                                   (static_cast<unsigned char>(after[2 * i + 1]) << 8));
    };
    while (unit < units && unit_at(unit) == 0)
      ++unit;
    std::string version;
    bool valid = true;
    for (; unit < units && unit_at(unit) != 0; ++unit) {
      const char16_t c = unit_at(unit);
      // Only digits and dots may form the version, so any other unit (a surrogate included)
      // rejects this occurrence.
      if (!((c >= u'0' && c <= u'9') || c == u'.')) {
        valid = false;
        break;
      }
      version.push_back(static_cast<char>(c));
    }
    if (valid && !version.empty())
      return version;
  }
  return std::nullopt;
}

std::optional<std::string> read_game_version(const core::GameInstall& install) {
  const fs::path exe = text_path(install.game_dir) / "DayZ_x64.exe";
  // The write time at the file system's own step: mingw-w64's standard library gives whole seconds
  // only, so a program rewritten within the second of a read would keep its old version.
  const std::optional<FileStamp> stamp = file_stamp(exe);
  if (!stamp)
    return std::nullopt;
  const std::int64_t written = stamp->modified_ns;
  VersionCache& cache = version_cache();
  std::lock_guard lock(cache.mutex);
  if (cache.path && *cache.path == exe && cache.written == written)
    return cache.version;
  g_version_reads.fetch_add(1);
  auto bytes = read_file_whole(exe);
  if (!bytes || !*bytes)
    return std::nullopt;
  auto version = find_product_version(**bytes);
  if (!version)
    return std::nullopt;
  cache.path = exe;
  cache.written = written;
  cache.version = *version;
  return version;
}

std::expected<bool, PlatformError> check_battleye_files(const core::GameInstall& install) {
  const fs::path folder = text_path(install.game_dir) / "BattlEye";
  bool found = false;
  auto listed = visit_folder(folder, [&](const FolderEntry& entry) {
    found = core::ascii_iequals(entry.name, "beclient_x64.dll") && is_regular_file_at(entry.path);
    return !found;
  });
  if (!listed) {
    // A game without the folder has no files; one that cannot be read is no answer.
    if (listed.error().is_not_found())
      return false;
    return std::unexpected(std::move(listed.error()));
  }
  return found;
}

std::uint64_t game_version_file_reads() {
  return g_version_reads.load();
}

}  // namespace kovra::platform
