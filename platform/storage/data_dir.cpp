#include "platform/storage/data_dir.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/encoding/utf8.h"
#include "core/records/text_ops.h"
#include "platform/storage/files.h"

namespace kovra::platform {

namespace fs = std::filesystem;

namespace {

// A signed pair replaced under a reader is read again, a few times at most.
constexpr int kSignedReadAttempts = 3;

bool is_id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// Windows opens a device, not a file, for these names whatever follows the dot.
bool is_reserved_device_name(std::string_view name) {
  for (const std::string_view device : {"con", "prn", "aux", "nul"}) {
    if (core::ascii_iequals(name, device))
      return true;
  }
  if (name.size() == 4 && name[3] >= '0' && name[3] <= '9') {
    const std::string_view stem = name.substr(0, 3);
    return core::ascii_iequals(stem, "com") || core::ascii_iequals(stem, "lpt");
  }
  return false;
}

std::expected<std::optional<SignedFile>, PlatformError> read_passport_in(
    const fs::path& data_dir, std::string_view folder, std::string_view server_id) {
  const auto name = passport_file_name(server_id);
  if (!name)
    return std::optional<SignedFile>{};
  return read_signed_file(data_file(data_dir, folder) / text_path(*name));
}

}  // namespace

fs::path data_file(const fs::path& data_dir, std::string_view relative) {
  return data_dir / text_path(relative);
}

std::optional<DataFileObstacle> data_file_obstacle(const fs::path& data_dir,
                                                   std::string_view relative) {
  const fs::path file = data_file(data_dir, relative);
  fs::path at = data_dir;
  for (const fs::path& name : text_path(relative)) {
    at /= name;
    if (at == file) {
      // The file's own name is read as it stands.
      const auto named = entry_info(at);
      if (!named || !*named || (*named)->kind == EntryKind::File)
        return std::nullopt;
      return DataFileObstacle{.path = at, .kind = (*named)->kind, .on_the_way = false};
    }
    const auto info = target_info(at);
    if (!info || !*info)
      return std::nullopt;
    if ((*info)->kind != EntryKind::Folder) {
      const auto named = entry_info(at);
      const EntryKind shown = named && *named ? (*named)->kind : (*info)->kind;
      return DataFileObstacle{.path = at, .kind = shown, .on_the_way = true};
    }
  }
  return std::nullopt;
}

fs::path signature_file_path(const fs::path& path) {
  fs::path out = path;
  out += ".sig";
  return out;
}

std::optional<std::string> passport_file_name(std::string_view server_id) {
  if (server_id.empty() || server_id.size() > 64)
    return std::nullopt;
  for (const char c : server_id) {
    if (!is_id_char(c))
      return std::nullopt;
  }
  if (is_reserved_device_name(server_id))
    return std::nullopt;
  return std::string(server_id) + ".json";
}

fs::path saving_marker_path(const fs::path& path) {
  fs::path out = path;
  out += ".saving";
  return out;
}

std::expected<std::optional<SignedFile>, PlatformError> read_signed_file(const fs::path& path) {
  // A save replaces the signature before the body, so reading the body first and the signature
  // second can only mix pairs while a save runs; that shows as its marker or as a body file
  // replaced under the reader, and the read is then made again.
  for (int attempt = 0; attempt < kSignedReadAttempts; ++attempt) {
    auto held = HeldFile::open(path);
    if (!held)
      return std::unexpected(held.error());
    if (!*held)
      return std::optional<SignedFile>{};
    auto body = (*held)->read_limited(kSignedFileLimit);
    if (!body)
      return std::unexpected(body.error());
    auto sig = read_file_limited(signature_file_path(path), kSignedFileLimit);
    if (!sig)
      return std::unexpected(sig.error());
    auto marker = read_file_limited(saving_marker_path(path), 0);
    if (!marker)
      return std::unexpected(marker.error());
    if (*marker) {
      // A save that never finished: the two files may not belong together. No stored copy.
      return std::optional<SignedFile>{};
    }
    if ((*held)->still_named_by(path))
      return std::optional<SignedFile>{SignedFile{std::move(*body), std::move(*sig)}};
  }
  return std::optional<SignedFile>{};
}

std::expected<void, PlatformError> write_signed_file(const fs::path& path, const SignedFile& file) {
  if (!file.sig)
    return std::unexpected(PlatformError::other("unsigned"));
  const fs::path sig_path = signature_file_path(path);
  const fs::path marker = saving_marker_path(path);

  auto sig_temp = write_temp_file(sig_path, *file.sig);
  if (!sig_temp)
    return std::unexpected(sig_temp.error());
  auto body_temp = write_temp_file(path, file.body);
  if (!body_temp) {
    (void)remove_file_if_exists(*sig_temp);
    return std::unexpected(body_temp.error());
  }
  auto drop_temps = [&] {
    (void)remove_file_if_exists(*sig_temp);
    (void)remove_file_if_exists(*body_temp);
  };

  auto previous_sig = read_file_whole(sig_path);
  if (!previous_sig) {
    drop_temps();
    return std::unexpected(previous_sig.error());
  }
  // From here until the marker is removed, the pair on disk may be half replaced; readers that see
  // the marker take it as no stored copy. It must be on the disk before either file changes.
  auto marked = write_file_atomic(marker, "");
  if (marked)
    marked = sync_folder(path.parent_path());
  if (!marked) {
    drop_temps();
    (void)remove_file_if_exists(marker);
    return marked;
  }
  if (auto renamed = rename_file(*sig_temp, sig_path); !renamed) {
    drop_temps();
    (void)remove_file_if_exists(marker);
    return renamed;
  }
  if (auto renamed = rename_file(*body_temp, path); !renamed) {
    (void)remove_file_if_exists(*body_temp);
    // The new signature must not stay beside the old body; the marker stays unless the previous
    // signature is back.
    auto restored = *previous_sig ? write_file_atomic(sig_path, **previous_sig)
                                  : remove_file_if_exists(sig_path);
    if (restored && sync_folder(path.parent_path()))
      (void)remove_file_if_exists(marker);
    return renamed;
  }
  if (auto synced = sync_folder(path.parent_path()); !synced)
    return synced;
  return remove_file_if_exists(marker);
}

std::expected<std::optional<SignedFile>, PlatformError> read_passport_file(
    const fs::path& data_dir, std::string_view server_id) {
  return read_passport_in(data_dir, kPassportsFolder, server_id);
}

std::expected<std::optional<SignedFile>, PlatformError> read_stored_passport(
    const fs::path& data_dir, std::string_view server_id) {
  return read_passport_in(data_dir, kStoredPassportsFolder, server_id);
}

std::expected<void, PlatformError> save_passport(const fs::path& data_dir,
                                                 std::string_view server_id,
                                                 const SignedFile& file) {
  const auto name = passport_file_name(server_id);
  if (!name)
    return std::unexpected(PlatformError::other("bad server id"));
  return write_signed_file(data_file(data_dir, kStoredPassportsFolder) / text_path(*name), file);
}

std::expected<void, PlatformError> write_record_file(const fs::path& path,
                                                     std::string_view json_text) {
  std::string bytes;
  bytes.reserve(json_text.size() + 1);
  bytes.append(json_text);
  bytes.push_back('\n');
  return write_file_atomic(path, bytes);
}

std::expected<fs::path, PlatformError> ensure_user_servers_file(const fs::path& data_dir) {
  if (auto made = create_folders(data_dir); !made)
    return std::unexpected(made.error());
  fs::path path = data_file(data_dir, kServersFile);
  // Never replaced, only created whole: the file is the user's to edit, and a cut starter file
  // would read as a broken list.
  if (auto created = create_new_file(path, kDefaultServersText); !created)
    return std::unexpected(created.error());
  return path;
}

DataDirCleanUp remove_stale_temp_files_in(const fs::path& data_dir) {
  DataDirCleanUp done;
  for (const std::string_view folder : kWrittenFolders) {
    const auto cleaned = remove_stale_temp_files_below(data_dir, text_path(folder));
    done.removed += cleaned.removed;
    // A link at "state" stands on the way of every folder below it too.
    if (cleaned.link && std::ranges::find(done.links, *cleaned.link) == done.links.end())
      done.links.push_back(*cleaned.link);
  }
  return done;
}

std::expected<std::optional<std::string>, PlatformError> read_servers_text(
    const fs::path& data_dir) {
  auto bytes = read_regular_file_limited(data_file(data_dir, kServersFile), kServersReadLimit);
  if (!bytes)
    return std::unexpected(std::move(bytes.error()));
  if (*bytes && !core::utf8_valid(**bytes))
    return std::unexpected(PlatformError::other("stream did not contain valid UTF-8"));
  return std::move(*bytes);
}

std::string_view json_fault_word(JsonFaultCategory category) {
  switch (category) {
    case JsonFaultCategory::Data:
      return "wrong field or value";
    case JsonFaultCategory::Io:
      return "read error";
    case JsonFaultCategory::Eof:
      return "unexpected end";
    case JsonFaultCategory::Syntax:
      return "syntax error";
  }
  return "syntax error";
}

std::string servers_invalid_detail(JsonFaultCategory category, std::uint64_t line,
                                   std::uint64_t column) {
  return fmt::format("{} at line {} column {}", json_fault_word(category), line, column);
}

}  // namespace kovra::platform
