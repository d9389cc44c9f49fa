/*
 * Builds small Defender event records as XML and pins what is read from them. event_id_of is
 * tested alone on bare EventID elements; read_defender_events then depends on that id to choose
 * between a threat with its file paths, a blocked program, or nothing. Both event helpers give the
 * same envelope, one from a plain number and one from a ready-made id element for unusual
 * spellings.
 */
#include "core/diagnostics/defender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::core {
namespace {

std::string event(std::string_view id_element, std::string_view data) {
  return "<Event><System><Provider Name='Microsoft-Windows-Windows Defender'/>" +
         std::string(id_element) + "</System><EventData>" + std::string(data) +
         "</EventData></Event>";
}

std::string event(std::uint32_t id, std::string_view data) {
  return event("<EventID>" + std::to_string(id) + "</EventID>", data);
}

TEST(EventIdOf, Table) {
  struct Row {
    std::string xml;
    std::optional<std::uint32_t> expected;
  };
  // Attributes, blanks around the number and one plus sign are allowed, but the rest must be
  // digits up to the closing tag. 4294967296 is 2^32, one more than 32 bits hold.
  const std::vector<Row> rows = {
      {"<EventID>1116</EventID>", 1116},
      {"<EventID Qualifiers='0'> 1123 </EventID>", 1123},
      {"<EventID>+1117</EventID>", 1117},
      {"<EventID>1116a</EventID>", std::nullopt},
      {"<EventID>+</EventID>", std::nullopt},
      {"<EventID>-1</EventID>", std::nullopt},
      {"<EventID>4294967296</EventID>", std::nullopt},
      {"<EventID>1116", std::nullopt},
      {"</EventID><EventID>", std::nullopt},
      {"<EventID", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : rows)
    EXPECT_EQ(event_id_of(row.xml), row.expected) << row.xml;
}

TEST(ReadDefenderEvents, Threats) {
  using T = DefenderEvent::Threat;
  // Path is a list split at semicolons. Each entry is trimmed, those starting with "file:_" are
  // kept without that prefix, and the process entry is dropped.
  EXPECT_EQ(read_defender_events(
                event(1116,
                      "<Data Name='Threat Name'>Trojan</Data><Data Name='Path'>"
                      "file:_C:\\Games\\DayZ\\a.dll; process:_pid:12 ;  file:_D:\\b.pbo </Data>")),
            DefenderEvent(T{{"C:\\Games\\DayZ\\a.dll", "D:\\b.pbo"}}));
  // Id 1117 is read like 1116, and the field name matches in any case.
  EXPECT_EQ(read_defender_events(event(1117, "<Data Name='PATH'>file:_C:\\x.dll</Data>")),
            DefenderEvent(T{{"C:\\x.dll"}}));
  // No file entry: nothing, and a second Path is not looked at.
  EXPECT_EQ(read_defender_events(event(1116,
                                       "<Data Name='Path'>regkey:_HKLM\\x</Data>"
                                       "<Data Name='Path'>file:_C:\\x.dll</Data>")),
            std::nullopt);
  // The "file:_" prefix, unlike the field name, must match in case.
  EXPECT_EQ(read_defender_events(event(1116, "<Data Name='Path'>File:_C:\\x.dll</Data>")),
            std::nullopt);
  EXPECT_EQ(read_defender_events(event(1116, "<Data Name='Other'>file:_C:\\x.dll</Data>")),
            std::nullopt);
}

TEST(ReadDefenderEvents, BlockedPrograms) {
  // For 1123 the program comes from Process Name as it stands, with no prefix to strip; a Path
  // field, as in the next case, does not replace it.
  EXPECT_EQ(read_defender_events(
                event(1123, "<Data Name='process name'>C:\\Games\\DayZ\\DayZ_x64.exe</Data>")),
            DefenderEvent(DefenderEvent::Blocked{"C:\\Games\\DayZ\\DayZ_x64.exe"}));
  EXPECT_EQ(read_defender_events(event(1123, "<Data Name='Path'>C:\\x.exe</Data>")), std::nullopt);
  EXPECT_EQ(read_defender_events(event("<EventID Qualifiers='0'>1123</EventID>",
                                       "<Data Name='Process Name'>C:\\x.exe</Data>")),
            DefenderEvent(DefenderEvent::Blocked{"C:\\x.exe"}));
}

TEST(ReadDefenderEvents, OtherEventsAndBrokenRecords) {
  // The id decides first: this Path would be a threat under 1116, but 5007 is neither kind. The
  // record below has no id at all and ends the same way.
  EXPECT_EQ(read_defender_events(event(5007, "<Data Name='Path'>file:_C:\\x.dll</Data>")),
            std::nullopt);
  EXPECT_EQ(read_defender_events("<EventData><Data Name='Path'>file:_C:\\x.dll</Data>"),
            std::nullopt);
  EXPECT_EQ(read_defender_events(""), std::nullopt);
}

}  // namespace
}  // namespace kovra::core
