#include "platform/os/windows_calls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

namespace kovra::platform {

// Failed comparisons show the fields.
void PrintTo(const ElevatedStart& start, std::ostream* out) {
  *out << "{verb " << start.verb << ", mask " << start.mask << ", parameters "
       << start.parameters.value_or("(none)") << ", directory "
       << (start.directory ? start.directory->string() : "(none)") << ", show " << start.show
       << "}";
}

void PrintTo(const EventQuery& query, std::ostream* out) {
  *out << "{path " << query.path << ", query " << query.query << ", flags " << query.flags << "}";
}

void PrintTo(const EchoRequest& request, std::ostream* out) {
  *out << "{ttl " << int{request.ttl} << ", tos " << int{request.tos} << ", flags "
       << int{request.flags} << ", reply bytes " << request.reply_bytes << "}";
}

namespace {

namespace fs = std::filesystem;

// The elevation prompt comes from the "runas" verb alone, and Wine never shows one: what the
// shell is asked is checked here.
TEST(WindowsCalls, AnElevatedStartAsksForThePromptWithoutAWindowOrAnErrorBox) {
  struct Case {
    std::string arguments;
    fs::path folder;
    std::optional<std::string> parameters;
    std::optional<fs::path> directory;
  };
  const Case cases[] = {
      {"config BEService start= demand", "C:\\Windows\\System32", "config BEService start= demand",
       fs::path("C:\\Windows\\System32")},
      {"", "C:\\Windows\\System32", std::nullopt, fs::path("C:\\Windows\\System32")},
      {"/flushdns", "", "/flushdns", std::nullopt},
      {"", "", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(elevated_start(c.arguments, c.folder), (ElevatedStart{.verb = "runas",
                                                                    .mask = 0x40 | 0x100 | 0x400,
                                                                    .parameters = c.parameters,
                                                                    .directory = c.directory,
                                                                    .show = 0}))
        << c.arguments;
  }
}

// An address handed to its handler through the shell: the "open" verb, the call waiting until the
// shell has handed it on, and no error box of the shell's own. Wine would hand the address to this
// machine's browser, so the call's fields and its answers are checked here, on the answers
// ShellExecuteExW documents.
TEST(WindowsCalls, AnAddressOpenWaitsForTheShellsAnswerWithoutAnErrorBox) {
  const AddressOpen open = address_open();
  EXPECT_EQ(open.verb, "open");
  EXPECT_EQ(open.mask, 0x100U | 0x400U);
  EXPECT_EQ(open.show, 1);

  EXPECT_TRUE(address_open_outcome(true, 0));
  const struct {
    std::uint32_t error;
    ErrorKind kind;
    std::string text;
  } answers[] = {
      {1155, ErrorKind::NotFound, "no program is set to open the address"},
      {2, ErrorKind::NotFound, "the program set to open the address was not found"},
      {3, ErrorKind::NotFound, "the program set to open the address was not found"},
      {5, ErrorKind::PermissionDenied, "the system refused to open the address"},
      {1223, ErrorKind::Other, "the opening of the address was cancelled"},
      {1156, ErrorKind::Other, "the address was not opened (system error 1156)"},
  };
  for (const auto& a : answers) {
    const auto outcome = address_open_outcome(false, a.error);
    ASSERT_FALSE(outcome) << a.error;
    EXPECT_EQ(outcome.error().kind, a.kind) << a.error;
    EXPECT_EQ(outcome.error().text, a.text);
  }
}

// A console tool started by the launcher, which has no console of its own, would open a console
// window: hidden and piped starts get a console without one; a detached start gets none at all
// and a process group of its own.
TEST(WindowsCalls, CreationFlagsOfEachKindOfStart) {
  struct Case {
    StartKind kind;
    std::uint32_t flags;
  };
  const Case cases[] = {
      {StartKind::Detached, 0x00080000 | 0x00000400 | 0x00000008 | 0x00000200},
      {StartKind::Hidden, 0x00080000 | 0x00000400 | 0x08000000},
      {StartKind::Piped, 0x00080000 | 0x00000400 | 0x08000000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(creation_flags(c.kind), c.flags) << static_cast<int>(c.kind);
}

// Wine has no event-log queries; the readers stop after a count and must keep the newest records.
TEST(WindowsCalls, EventQueriesReadAChannelNewestFirst) {
  const std::string query = "*[System[(EventID=1000)]]";
  for (const std::string_view channel :
       {"Application", "Microsoft-Windows-Windows Defender/Operational"}) {
    EXPECT_EQ(newest_first_query(channel, query),
              (EventQuery{std::string(channel), query, 0x1 | 0x200}))
        << channel;
  }
}

struct RenameInfoRead {
  std::uint32_t flags = 0;
  std::uint64_t root = 0;
  std::uint32_t name_bytes = 0;
  std::u16string name;
  char16_t after_name = u'?';
};

RenameInfoRead read_rename_info(const ReplacingRename& rename) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(rename.info.data());
  RenameInfoRead read;
  std::memcpy(&read.flags, bytes + RenameInfoLayout::kFlags, sizeof read.flags);
  std::memcpy(&read.root, bytes + RenameInfoLayout::kRootDirectory, sizeof read.root);
  std::memcpy(&read.name_bytes, bytes + RenameInfoLayout::kFileNameLength, sizeof read.name_bytes);
  read.name.resize(read.name_bytes / 2);
  std::memcpy(read.name.data(), bytes + RenameInfoLayout::kFileName, read.name_bytes);
  std::memcpy(&read.after_name, bytes + RenameInfoLayout::kFileName + read.name_bytes,
              sizeof read.after_name);
  return read;
}

// Wine refuses FileRenameInfoEx (error 87) and renames by the classic call: the structure the
// system is handed is checked here. The replace flag is what lets a save take the place of the
// old file; the POSIX form lets it do so while a reader holds the old one open.
TEST(WindowsCalls, TheReplacingRenameReplacesInEitherForm) {
  for (const std::u16string& target :
       {std::u16string(u"\\\\?\\C:\\Users\\A\\AppData\\Roaming\\kovra\\settings.json"),
        std::u16string(u"\\\\?\\D:\\\u0418\u0433\u0440\u044b\\x"), std::u16string(u"C:\\a"),
        std::u16string(300, u'n')}) {
    const ReplacingRename rename = replacing_rename(target);
    EXPECT_EQ(rename.info_bytes, 20 + 2 * target.size() + 2);
    EXPECT_GE(rename.info.size() * 8, rename.info_bytes);
    const RenameInfoRead read = read_rename_info(rename);
    EXPECT_EQ(read.flags, 0x1U | 0x2U);
    EXPECT_EQ(read.root, 0U);
    EXPECT_EQ(read.name_bytes, 2 * target.size());
    EXPECT_EQ(read.name, target);
    EXPECT_EQ(read.after_name, u'\0');
    EXPECT_EQ(rename.fallback_flags, 0x1U | 0x8U);
  }
  // A rename to a free name must never replace.
  EXPECT_EQ(free_name_move_flags(), 0x8U);
}

// Echo requests need raw sockets that Wine's user may not open: the request's options and reply
// room are checked here. The route tracing depends on each request leaving with the TTL asked.
TEST(WindowsCalls, AnEchoRequestLeavesWithTheTtlAskedAndRoomForItsReply) {
  struct Case {
    std::uint8_t ttl;
    std::size_t payload;
    std::size_t reply_bytes;
  };
  const Case cases[] = {{1, 32, 40 + 32 + 8 + 16},
                        {2, 0, 40 + 8 + 16},
                        {64, 32, 40 + 32 + 8 + 16},
                        {255, 65535, 40 + 65535 + 8 + 16}};
  for (const Case& c : cases) {
    EXPECT_EQ(echo_request(c.ttl, c.payload),
              (EchoRequest{.ttl = c.ttl, .tos = 0, .flags = 0, .reply_bytes = c.reply_bytes}))
        << int{c.ttl};
  }
}

}  // namespace
}  // namespace kovra::platform
