/*
 * Checks the reading and cleaning of hosts file text, from splitting it into lines up to
 * recognizing the lines the launcher added. A launcher line is known by its tag together with its
 * names, and stripping removes such lines while the rest keeps its order. The relay check goes
 * further and asks whether the text really sends the BattlEye download name to a given address.
 * Everything works on strings, so no test touches the system's hosts file.
 */
#include "core/network/hosts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::core {
namespace {

using namespace std::string_literals;

const std::string kRelayLine =
    "203.0.113.7 cdn.battleye.com www.battleye.com battleye.com # KOVRA-Launcher";

TEST(HostsLines, LineEnds) {
  using V = std::vector<std::string_view>;
  // A carriage return followed by a line feed counts as one end, and an end at the very end of the
  // text opens no further empty line.
  EXPECT_EQ(hosts_lines("a\nb\r\nc"), (V{"a", "b", "c"}));
  EXPECT_EQ(hosts_lines("a\n\nb\n"), (V{"a", "", "b"}));
  EXPECT_EQ(hosts_lines(""), V{});
  EXPECT_EQ(hosts_lines("\n"), V{""});
  // Old line ends: a lone carriage return ends a line too.
  EXPECT_EQ(hosts_lines("a\rb\r\rc\r"), (V{"a", "b", "", "c"}));
}

TEST(HostsEntryNames, WatchedNamesAndSubdomains) {
  const std::vector<std::string> watched = {"Steampowered.com"};
  // Names are matched regardless of case and returned in lower case; the one behind "#" does not
  // count.
  EXPECT_EQ(hosts_entry_names("1.2.3.4 STEAMPOWERED.COM store.steampowered.com other.net # "
                              "steampowered.com\n",
                              watched),
            (std::vector<std::string>{"steampowered.com", "store.steampowered.com"}));
  // The first word of a line is the address, so a name standing there alone maps nothing.
  EXPECT_EQ(hosts_entry_names("steampowered.com\n", watched), std::vector<std::string>{});
  // A subdomain needs a dot before the watched name; a plain suffix comparison would accept this
  // one.
  EXPECT_EQ(hosts_entry_names("1.2.3.4 notsteampowered.com\n", watched),
            std::vector<std::string>{});
  EXPECT_EQ(hosts_entry_names("1.2.3.4 steampowered.com\n::1\tsteampowered.com\n", watched),
            std::vector<std::string>{"steampowered.com"});
  EXPECT_EQ(hosts_entry_names("# 1.2.3.4 steampowered.com\n", watched), std::vector<std::string>{});
}

TEST(LauncherLines, Table) {
  struct Row {
    std::string line;
    bool expected;
  };
  // The tag must match in exact case and at least one name must precede it. A single foreign name,
  // such as example.com, makes the line count as the user's, so stripping would not take that
  // mapping away.
  const std::vector<Row> rows = {
      {kRelayLine, true},
      {"1.2.3.4 CDN.BattlEye.com WWW.BATTLEYE.COM BattlEye.Com # KOVRA-Launcher", true},
      {"1.2.3.4 cdn.battleye.com # KOVRA-Launcher extra words", true},
      {"1.2.3.4 cdn.battleye.com example.com # KOVRA-Launcher", false},
      {"1.2.3.4 cdn.battleye.com # kovra-launcher", false},
      {"1.2.3.4 # KOVRA-Launcher", false},
      {"# KOVRA-Launcher", false},
      {"1.2.3.4 cdn.battleye.com", false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(is_launcher_line(row.line), row.expected) << row.line;
  EXPECT_TRUE(hosts_has_launcher_lines("127.0.0.1 localhost\n" + kRelayLine + "\n"));
  EXPECT_FALSE(hosts_has_launcher_lines("127.0.0.1 localhost\n"));
}

TEST(StripLauncherLines, KeepsTheUsersLines) {
  // The kept lines are joined with a bare line feed and the final line end is dropped, so the
  // result is not byte for byte the user's text even where no line was removed.
  EXPECT_EQ(strip_launcher_lines("127.0.0.1 localhost\r\n" + kRelayLine + "\r\n# mine\r\n"),
            "127.0.0.1 localhost\n# mine");
  EXPECT_EQ(strip_launcher_lines(""), "");
  EXPECT_EQ(strip_launcher_lines("a\n\n\nb"), "a\n\n\nb");
  // A file saved with carriage returns alone: the user's line after the relay line survives.
  EXPECT_EQ(strip_launcher_lines(kRelayLine + "\r10.0.0.2 nas.home\r"), "10.0.0.2 nas.home");
}

TEST(StripLauncherLines, OutsideTextOfAnyShape) {
  // NUL bytes and a line far longer than the 1 MiB the file is read to stay as they were.
  const std::string with_nul = "10.0.0.1 a\0b\n"s + kRelayLine + "\n\0\n"s;
  EXPECT_EQ(strip_launcher_lines(with_nul), "10.0.0.1 a\0b\n\0"s);
  // 2 << 20 is 2,097,152 characters, twice that 1 MiB.
  const std::string long_line = "10.0.0.1 " + std::string(2 << 20, 'x');
  EXPECT_EQ(strip_launcher_lines(long_line + "\n" + kRelayLine), long_line);
  EXPECT_EQ(hosts_entry_names(long_line + " steampowered.com",
                              std::vector<std::string>{"steampowered.com"}),
            std::vector<std::string>{"steampowered.com"});
}

TEST(HostsHasRelay, Table) {
  struct Row {
    std::string text;
    std::string relay;
    bool expected;
  };
  const std::vector<Row> rows = {
      {kRelayLine, "203.0.113.7", true},
      {kRelayLine, "  203.0.113.7\t", true},
      {"127.0.0.1 localhost\n" + kRelayLine, "203.0.113.7", true},
      {"1.1.1.1 cdn.battleye.com\n" + kRelayLine, "203.0.113.7", false},
      {kRelayLine, "203.0.113.8", false},
      {kRelayLine, "::ffff:203.0.113.7", false},
      {kRelayLine, "relay.example", false},
      {"# " + kRelayLine, "203.0.113.7", false},
      {"", "203.0.113.7", false},
      {"2001:db8::7 cdn.battleye.com # KOVRA-Launcher", "2001:0db8:0:0::0007", true},
      {"2001:db8::7 www.battleye.com # KOVRA-Launcher", "2001:db8::7", false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(hosts_has_relay(row.text, row.relay), row.expected) << row.text << " / " << row.relay;
}

}  // namespace
}  // namespace kovra::core
