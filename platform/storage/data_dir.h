#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.h"
#include "platform/storage/files.h"

namespace kovra::platform {

// Files of the data directory, relative to it.
inline constexpr std::string_view kServersFile = "servers.json";
inline constexpr std::string_view kSettingsFile = "settings.json";
inline constexpr std::string_view kLaunchIntentFile = "state/launch.json";
inline constexpr std::string_view kRevisionsFile = "state/revisions.json";
inline constexpr std::string_view kCatalogFile = "catalog.json";
inline constexpr std::string_view kStoredPassportsFolder = "state/passports";
inline constexpr std::string_view kPassportsFolder = "passports";
// Where a launcher update is downloaded to before it is installed.
inline constexpr std::string_view kUpdateFolder = "update";

// The folders of the data directory that the launcher writes files into ("" is the directory
// itself); left-over temporary files are looked for there.
inline constexpr std::string_view kWrittenFolders[] = {
    "", "state", "state/passports", "state/news", "state/news/covers", kUpdateFolder,
};

// Largest signed document (and signature) that is read; one more byte is read so the verifier can
// refuse it.
inline constexpr std::uint64_t kSignedFileLimit = 65536;

// The most of "servers.json" that is read: the player's own list, of which no count or size is
// set, so far above any list typed by hand (thousands of servers). A longer file is not read.
inline constexpr std::uint64_t kServersReadLimit = 1048576;

// What a missing "servers.json" is created with, for the user to edit.
inline constexpr std::string_view kDefaultServersText = "{\n  \"servers\": []\n}\n";

// A stored document with its optional detached signature (the same name with ".sig" appended).
struct SignedFile {
  std::string body;
  std::optional<std::string> sig;

  friend bool operator==(const SignedFile&, const SignedFile&) = default;
};

// `relative` may hold "/" between folders.
[[nodiscard]] std::filesystem::path data_file(const std::filesystem::path& data_dir,
                                              std::string_view relative);

// What keeps a file of the data directory from being read where the file itself may not be to
// blame: the first name on its way from the data directory that is there but is no folder (a file
// where a folder belongs; links on the way are followed, as the read follows them), or else the
// file's own name when anything but a regular file stands there (a folder, a link, which the read
// does not follow, a FIFO). None when neither is so.
struct DataFileObstacle {
  std::filesystem::path path;
  EntryKind kind = EntryKind::Other;
  bool on_the_way = false;  // a name before the file's own
  friend bool operator==(const DataFileObstacle&, const DataFileObstacle&) = default;
};
[[nodiscard]] std::optional<DataFileObstacle> data_file_obstacle(
    const std::filesystem::path& data_dir, std::string_view relative);

[[nodiscard]] std::filesystem::path signature_file_path(const std::filesystem::path& path);

// "<id>.json" for a well-formed server id (1 to 64 ASCII letters, digits, "_" or "-") that is not a
// reserved device name of Windows (con, nul, com1 ...); none for any other id, which has no
// passport file.
[[nodiscard]] std::optional<std::string> passport_file_name(std::string_view server_id);

// Stands beside a signed pair while a save replaces it ("catalog.json.saving").
[[nodiscard]] std::filesystem::path saving_marker_path(const std::filesystem::path& path);

// The pair, none when the body is missing. A pair whose save never finished (its marker is there)
// reads as none, so a crash in the middle of a save costs a fetch and never shows as tampering.
[[nodiscard]] std::expected<std::optional<SignedFile>, PlatformError> read_signed_file(
    const std::filesystem::path& path);

// Writes both files beside the targets, sets the marker, publishes the signature and then the
// body, and removes the marker. If the body cannot be published, the previous signature is put
// back (the marker stays when that fails too).
[[nodiscard]] std::expected<void, PlatformError> write_signed_file(
    const std::filesystem::path& path, const SignedFile& file);

// From "passports" (read only); an id without a file name reads as no file.
[[nodiscard]] std::expected<std::optional<SignedFile>, PlatformError> read_passport_file(
    const std::filesystem::path& data_dir, std::string_view server_id);

// From "state/passports", where accepted passports are kept.
[[nodiscard]] std::expected<std::optional<SignedFile>, PlatformError> read_stored_passport(
    const std::filesystem::path& data_dir, std::string_view server_id);

[[nodiscard]] std::expected<void, PlatformError> save_passport(
    const std::filesystem::path& data_dir, std::string_view server_id, const SignedFile& file);

// A stored record: its pretty JSON text and one line feed, written atomically.
[[nodiscard]] std::expected<void, PlatformError> write_record_file(
    const std::filesystem::path& path, std::string_view json_text);

// Creates "servers.json" with the default text when it does not exist (an existing file is left
// alone) and returns its path.
[[nodiscard]] std::expected<std::filesystem::path, PlatformError> ensure_user_servers_file(
    const std::filesystem::path& data_dir);

// What the start's clean-up of the data directory did: how many temporary files it removed, and the
// links it found on the way to a folder it cleans, each once, which it did not follow.
struct DataDirCleanUp {
  std::size_t removed = 0;
  std::vector<std::filesystem::path> links;
  friend bool operator==(const DataDirCleanUp&, const DataDirCleanUp&) = default;
};

// Removes the temporary files of writes that were killed midway (their process is gone) from the
// folders the launcher writes, the data directory's own only: never through a link in it.
DataDirCleanUp remove_stale_temp_files_in(const std::filesystem::path& data_dir);

// The text of "servers.json", the regular file itself and at most kServersReadLimit bytes: none
// when the file is missing; the error's text is the `detail` of an UNREADABLE server list (the
// read error's, the refusal's, or "stream did not contain valid UTF-8").
[[nodiscard]] std::expected<std::optional<std::string>, PlatformError> read_servers_text(
    const std::filesystem::path& data_dir);

// Category of a JSON read fault, as an INVALID server list names it.
enum class JsonFaultCategory : std::uint8_t {
  Data,    // raised by the record's own reading: wrong type, missing field, bad enum value
  Io,      // the underlying read failed
  Eof,     // the text ended inside a value, list, object or string
  Syntax,  // any other fault of the syntax, characters after the value included
};

[[nodiscard]] std::string_view json_fault_word(JsonFaultCategory category);

// "<word> at line <line> column <column>", the `detail` of an INVALID server list.
[[nodiscard]] std::string servers_invalid_detail(JsonFaultCategory category, std::uint64_t line,
                                                 std::uint64_t column);

}  // namespace kovra::platform
