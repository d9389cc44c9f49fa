#pragma once

// The parameters of the Win32 calls whose effect no test machine shows: Wine answers them
// otherwise ("runas" never prompts, FileRenameInfoEx is refused) or not at all (event-log
// queries, echo requests without raw sockets). They are built here, apart from the calls, so that
// they are checked on every system, and the Win32 forms only pass them on. The numbers are the
// SDK's; those forms check them against its headers.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.h"

namespace kovra::platform {

// ---- ShellExecuteExW, elevated ------------------------------------------------------------------

inline constexpr std::uint32_t kSeeMaskNoCloseProcess = 0x00000040;
inline constexpr std::uint32_t kSeeMaskNoAsync = 0x00000100;
inline constexpr std::uint32_t kSeeMaskFlagNoUi = 0x00000400;
inline constexpr int kSwHide = 0;

// SHELLEXECUTEINFOW's fields of an elevated start: the verb that shows the elevation prompt, the
// process handle handed back, no error box of the shell's own (the caller reports the failure), no
// window; an empty argument line or folder is passed as none.
struct ElevatedStart {
  std::string verb;
  std::uint32_t mask = 0;
  std::optional<std::string> parameters;
  std::optional<std::filesystem::path> directory;
  int show = 0;

  friend bool operator==(const ElevatedStart&, const ElevatedStart&) = default;
};

[[nodiscard]] ElevatedStart elevated_start(std::string_view arguments,
                                           const std::filesystem::path& working_dir);

// ---- ShellExecuteExW, an address to its handler ------------------------------------------------

inline constexpr int kSwShowNormal = 1;
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorNoAssociation = 1155;

// Windows' handler of addresses started as a program: rundll32 with this entry and the address.
// It ends with 0 whatever became of the address, so an open that must know asks the shell itself.
inline constexpr std::string_view kFileProtocolHandler = "url.dll,FileProtocolHandler";

// SHELLEXECUTEINFOW's fields of an address handed to its handler: the "open" verb, the call
// returning only once the shell has handed the address on (so that its answer is the outcome), no
// error box of the shell's own (the launcher says what failed), shown as the handler chooses.
struct AddressOpen {
  std::string verb;
  std::uint32_t mask = 0;
  int show = 0;

  friend bool operator==(const AddressOpen&, const AddressOpen&) = default;
};

[[nodiscard]] AddressOpen address_open();

// ShellExecuteExW's answer for an address: nothing when a handler took it, else what stopped it.
[[nodiscard]] std::expected<void, PlatformError> address_open_outcome(bool started,
                                                                      std::uint32_t last_error);

// ---- CreateProcessW -----------------------------------------------------------------------------

inline constexpr std::uint32_t kDetachedProcess = 0x00000008;
inline constexpr std::uint32_t kCreateNewProcessGroup = 0x00000200;
inline constexpr std::uint32_t kCreateUnicodeEnvironment = 0x00000400;
inline constexpr std::uint32_t kExtendedStartupInfoPresent = 0x00080000;
inline constexpr std::uint32_t kCreateNoWindow = 0x08000000;

enum class StartKind : std::uint8_t {
  Detached,  // outlives the launcher: no console at all, a process group of its own
  Hidden,    // a tool run and waited for
  Piped,     // a child on pipes
};

// The creation flags of a start. A console program started by the windowless launcher would get a
// console window of its own: the hidden and piped ones get a console without a window.
[[nodiscard]] std::uint32_t creation_flags(StartKind kind);

// ---- EvtQuery -----------------------------------------------------------------------------------

inline constexpr std::uint32_t kEvtQueryChannelPath = 0x1;
inline constexpr std::uint32_t kEvtQueryReverseDirection = 0x200;

// A query of a channel's records, newest first, so that a reader that stops after a count keeps
// the most recent ones.
struct EventQuery {
  std::string path;
  std::string query;
  std::uint32_t flags = 0;

  friend bool operator==(const EventQuery&, const EventQuery&) = default;
};

[[nodiscard]] EventQuery newest_first_query(std::string_view channel, std::string_view query);

// ---- renames ------------------------------------------------------------------------------------

inline constexpr std::uint32_t kFileRenameFlagReplaceIfExists = 0x1;
inline constexpr std::uint32_t kFileRenameFlagPosixSemantics = 0x2;
inline constexpr std::uint32_t kMoveFileReplaceExisting = 0x1;
inline constexpr std::uint32_t kMoveFileWriteThrough = 0x8;

// FILE_RENAME_INFO on 64-bit Windows.
struct RenameInfoLayout {
  static constexpr std::size_t kFlags = 0;
  static constexpr std::size_t kRootDirectory = 8;
  static constexpr std::size_t kFileNameLength = 16;
  static constexpr std::size_t kFileName = 20;
};

// The rename that replaces its target: FILE_RENAME_INFO for FileRenameInfoEx (replacing, with the
// POSIX form that also replaces a target readers hold open; no root folder; the full target name
// and its terminating NUL) in 8-byte words so that its alignment holds, its size in bytes, and
// MoveFileExW's flags where the system lacks that form.
struct ReplacingRename {
  std::vector<std::uint64_t> info;
  std::size_t info_bytes = 0;
  std::uint32_t fallback_flags = 0;

  friend bool operator==(const ReplacingRename&, const ReplacingRename&) = default;
};

[[nodiscard]] ReplacingRename replacing_rename(std::u16string_view target);

// MoveFileExW's flags for a rename to a free name only.
[[nodiscard]] std::uint32_t free_name_move_flags();

// ---- IcmpSendEcho2 ------------------------------------------------------------------------------

// IP_OPTION_INFORMATION's fields of an echo request (the TTL as asked, no type of service, no flags
// and no options) and the reply buffer's size: one reply with its data, the 8 bytes of an ICMP
// error message and the driver's status block, as a synchronous caller must give.
struct EchoRequest {
  std::uint8_t ttl = 0;
  std::uint8_t tos = 0;
  std::uint8_t flags = 0;
  std::size_t reply_bytes = 0;

  friend bool operator==(const EchoRequest&, const EchoRequest&) = default;
};

[[nodiscard]] EchoRequest echo_request(std::uint8_t ttl, std::size_t payload_bytes);

}  // namespace kovra::platform
