#include "platform/os/windows_calls.h"

#include <cstring>

#include <fmt/format.h>

#include "platform/os/machine_services.h"
#include "platform/os/network_answers.h"

namespace kovra::platform {

ElevatedStart elevated_start(std::string_view arguments, const std::filesystem::path& working_dir) {
  ElevatedStart start;
  start.verb = "runas";
  start.mask = kSeeMaskNoCloseProcess | kSeeMaskNoAsync | kSeeMaskFlagNoUi;
  if (!arguments.empty())
    start.parameters = std::string(arguments);
  if (!working_dir.empty())
    start.directory = working_dir;
  start.show = kSwHide;
  return start;
}

AddressOpen address_open() {
  return AddressOpen{"open", kSeeMaskNoAsync | kSeeMaskFlagNoUi, kSwShowNormal};
}

std::expected<void, PlatformError> address_open_outcome(bool started, std::uint32_t last_error) {
  if (started)
    return {};
  switch (last_error) {
    case kErrorNoAssociation:
      return std::unexpected(
          PlatformError::of(ErrorKind::NotFound, "no program is set to open the address"));
    case kErrorFileNotFound:
    case kErrorPathNotFound:
      return std::unexpected(PlatformError::of(
          ErrorKind::NotFound, "the program set to open the address was not found"));
    case kErrorAccessDenied:
      return std::unexpected(
          PlatformError::of(ErrorKind::PermissionDenied, "the system refused to open the address"));
    case kErrorCancelled:
      return std::unexpected(PlatformError::other("the opening of the address was cancelled"));
    default:
      return std::unexpected(PlatformError::other(
          fmt::format("the address was not opened (system error {})", last_error)));
  }
}

std::uint32_t creation_flags(StartKind kind) {
  constexpr std::uint32_t kAlways = kExtendedStartupInfoPresent | kCreateUnicodeEnvironment;
  switch (kind) {
    case StartKind::Detached:
      return kAlways | kDetachedProcess | kCreateNewProcessGroup;
    case StartKind::Hidden:
    case StartKind::Piped:
      return kAlways | kCreateNoWindow;
  }
  return kAlways;
}

EventQuery newest_first_query(std::string_view channel, std::string_view query) {
  return EventQuery{std::string(channel), std::string(query),
                    kEvtQueryChannelPath | kEvtQueryReverseDirection};
}

ReplacingRename replacing_rename(std::u16string_view target) {
  const std::size_t name_bytes = target.size() * sizeof(char16_t);
  ReplacingRename rename;
  rename.info_bytes = RenameInfoLayout::kFileName + name_bytes + sizeof(char16_t);
  rename.info.assign((rename.info_bytes + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t), 0);
  auto* bytes = reinterpret_cast<unsigned char*>(rename.info.data());
  const std::uint32_t flags = kFileRenameFlagReplaceIfExists | kFileRenameFlagPosixSemantics;
  std::memcpy(bytes + RenameInfoLayout::kFlags, &flags, sizeof flags);
  const auto length = static_cast<std::uint32_t>(name_bytes);
  std::memcpy(bytes + RenameInfoLayout::kFileNameLength, &length, sizeof length);
  // The root folder stays null and the terminating NUL zero, as the words were cleared.
  if (name_bytes > 0)
    std::memcpy(bytes + RenameInfoLayout::kFileName, target.data(), name_bytes);
  rename.fallback_flags = kMoveFileReplaceExisting | kMoveFileWriteThrough;
  return rename;
}

std::uint32_t free_name_move_flags() {
  return kMoveFileWriteThrough;
}

EchoRequest echo_request(std::uint8_t ttl, std::size_t payload_bytes) {
  constexpr std::size_t kIcmpErrorBytes = 8;
  constexpr std::size_t kIoStatusBlockBytes = 16;
  return EchoRequest{.ttl = ttl,
                     .tos = 0,
                     .flags = 0,
                     .reply_bytes = EchoReplyLayout::kSize + payload_bytes + kIcmpErrorBytes +
                                    kIoStatusBlockBytes};
}

}  // namespace kovra::platform
