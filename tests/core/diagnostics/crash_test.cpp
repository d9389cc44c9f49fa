/*
 * Feeds hand-written event log XML, record lists and dump lists to the crash diagnostics and pins
 * each result. The steps build on one another: read_event_data turns the EventData region into
 * name and value pairs, classify_crash_events makes a CrashRecord out of such a record,
 * find_game_crash_record picks the one that belongs to a launched process, and crash_cause names a
 * reason for it. The hexadecimal parser and the choice of a dump file are pinned on their own. The
 * tests share just constant input, so their order does not matter.
 */
#include "core/diagnostics/crash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::core {
namespace {

// An "Application Error" record as the event log renders it.
std::string record(std::string_view data) {
  return "<Event xmlns='http://schemas.microsoft.com/win/2004/08/events/event'><System>"
         "<Provider Name='Application Error'/><EventID Qualifiers='0'>1000</EventID></System>"
         "<EventData>" +
         std::string(data) + "</EventData></Event>";
}

// Holds both quote styles and upper-case letters in the file names, so the tests that use it also
// cover quote handling and lower-casing.
const std::string kNamedRecord = record(
    "<Data Name='AppName'>DayZ_x64.exe</Data><Data Name='AppVersion'>1.26.0.0</Data>"
    "<Data Name=\"ModuleName\">NVWGF2UMX.DLL</Data><Data Name='ExceptionCode'>c0000005</Data>"
    "<Data Name='ProcessId'>0x1a2c</Data>");

TEST(ReadEventData, NamesValuesAndEntities) {
  using P = EventDataPair;
  // Entities are decoded in one pass: the escaped ampersand before "lt;" yields plain text that is
  // not decoded again, and the numeric entity stays as written. An unquoted Name counts as no
  // name, a self-closed element has an empty value, and a name without its closing quote runs to
  // the end of the tag.
  EXPECT_EQ(read_event_data(record("<Data Name='A'>x &amp;lt; &lt;&gt;&quot;&apos; &#65;</Data>"
                                   "<Data>plain</Data><Data Name='ProcessId'/>"
                                   "<Data Name=B>unquoted</Data><Data Name=\"open>v</Data>")),
            (std::vector<P>{{"A", "x &lt; <>\"' &#65;"},
                            {std::nullopt, "plain"},
                            {"ProcessId", ""},
                            {std::nullopt, "unquoted"},
                            {"open", "v"}}));
  // Data elements count only inside EventData, so a record without that region gives no pairs.
  EXPECT_TRUE(read_event_data("<Event><Data Name='A'>x</Data></Event>").empty());
  // Cut texts: a Data element without its end runs to the end of the region.
  EXPECT_EQ(read_event_data("<EventData><Data Name='A'>cut"), (std::vector<P>{{"A", "cut"}}));
  // A start tag cut before its closing bracket gives no pair at all, unlike the cut value above.
  EXPECT_EQ(read_event_data("<EventData><Data Name='A'"), std::vector<P>{});
  EXPECT_EQ(read_event_data("<EventData><Data>a</Data></EventData><Data>outside</Data>"),
            (std::vector<P>{{std::nullopt, "a"}}));
}

TEST(ClassifyCrashEvents, ByName) {
  // The process id is read as hexadecimal: 0x1a2c = 4096 + 2560 + 32 + 12 = 6700. AppVersion has
  // no place in the result.
  EXPECT_EQ(classify_crash_events(kNamedRecord),
            (CrashRecord{"dayz_x64.exe", "nvwgf2umx.dll", 0xC0000005, 6700}));
  // Names present but no AppName: no record, even though the positions would fit.
  EXPECT_EQ(classify_crash_events(record("<Data Name='X'>a</Data><Data>b</Data><Data>c</Data>"
                                         "<Data>d</Data>")),
            std::nullopt);
  // A missing ModuleName means no record, and so does an empty AppName in the next case.
  EXPECT_EQ(classify_crash_events(record("<Data Name='AppName'>a.exe</Data>")), std::nullopt);
  EXPECT_EQ(classify_crash_events(record("<Data Name='AppName'></Data><Data "
                                         "Name='ModuleName'>m</Data>")),
            std::nullopt);
  // An empty ModuleName is accepted where a missing one is not. A code or process id that does not
  // parse leaves just its own field empty.
  EXPECT_EQ(classify_crash_events(record("<Data Name='AppName'>a.exe</Data><Data "
                                         "Name='ModuleName'></Data><Data "
                                         "Name='ProcessId'/><Data Name='ExceptionCode'>zz</Data>")),
            (CrashRecord{"a.exe", "", std::nullopt, std::nullopt}));
}

TEST(ClassifyCrashEvents, ByPosition) {
  // Each value tells its own index: "0" for the first, then 10 + i, so index 3 holds "13" and
  // index 8 holds "18".
  const auto data = [](int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
      out += "<Data>" + std::to_string(i == 0 ? 0 : 10 + i) + "</Data>";
    return out;
  };
  // Without names the application is taken from index 0, the module from 3, the code from 6 and
  // the process id from 8. Three values end before the module, so there is no record.
  EXPECT_EQ(classify_crash_events(record(data(3))), std::nullopt);
  EXPECT_EQ(classify_crash_events(record(data(4))),
            (CrashRecord{"0", "13", std::nullopt, std::nullopt}));
  // The text "16" at index 6 is read as hexadecimal 0x16, not as sixteen.
  EXPECT_EQ(classify_crash_events(record(data(7))), (CrashRecord{"0", "13", 0x16, std::nullopt}));
  EXPECT_EQ(classify_crash_events(record(data(9))), (CrashRecord{"0", "13", 0x16, 0x18}));
}

TEST(ParseHexU32, Table) {
  struct Row {
    std::string text;
    std::optional<std::uint32_t> expected;
  };
  // Outer blanks are trimmed and lower-case "0x" prefixes are dropped, even repeated ones; after
  // that one plus sign may stand before the digits. The limit is the value, not the length: ten
  // digits with leading zeros pass, while 100000000 needs 33 bits.
  const std::vector<Row> rows = {
      {"0x1a2c", 6700},
      {"1A2C", 6700},
      {" 0x1a2c\t", 6700},
      {"0X1a2c", std::nullopt},
      {"0x0x10", 16},
      {"+10", 16},
      {"0x+10", 16},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"-1", std::nullopt},
      {"", std::nullopt},
      {"0x", std::nullopt},
      {"ffffffff", 0xFFFFFFFF},
      {"100000000", std::nullopt},
      {"0000000001", 1},
      {"1 2", std::nullopt},
      {"++1", std::nullopt},
  };
  for (const auto& row : rows)
    EXPECT_EQ(parse_hex_u32(row.text), row.expected) << row.text;
}

TEST(FindGameCrashRecord, NewestOfTheLaunchedProcesses) {
  // Listed oldest first: a.dll and c.dll share process id 100, and the later one wins.
  const std::vector<CrashRecord> records = {
      {"dayz_x64.exe", "a.dll", std::nullopt, 100},
      {"dayz_x64.exe", "b.dll", std::nullopt, 200},
      {"dayz_x64.exe", "c.dll", std::nullopt, 100},
      {"other.exe", "d.dll", std::nullopt, 300},
      {"dayz_x64.exe", "e.dll", std::nullopt, 999},  // newest, but not launched by us
      {"dayz_x64.exe", "f.dll", std::nullopt, std::nullopt},
  };
  const std::vector<std::uint32_t> ours = {100, 200, 300};
  EXPECT_EQ(find_game_crash_record(records, ours)->module, "c.dll");
  EXPECT_EQ(find_game_crash_record(records, std::vector<std::uint32_t>{}), std::nullopt);
  // Process id 300 was launched but belongs to other.exe, so the id alone is not enough.
  EXPECT_EQ(find_game_crash_record(records, std::vector<std::uint32_t>{300}), std::nullopt);
}

TEST(CrashCause, Table) {
  struct Row {
    std::string module;
    std::optional<std::uint32_t> code;
    std::optional<CrashCause> expected;
  };
  // A driver module decides before the exception code does: amdxx64.dll with 0xC0000017 is still
  // GraphicsDriver. The whole file name has to fit, so a trailing ".bak" gives no cause.
  const std::vector<Row> rows = {
      {"nvwgf2umx.dll", std::nullopt, CrashCause::GraphicsDriver},
      {"amdxx64.dll", 0xC0000017, CrashCause::GraphicsDriver},
      {"igvk64.dll", std::nullopt, CrashCause::GraphicsDriver},
      {"nvwgf2umx.dll.bak", std::nullopt, std::nullopt},
      {"dayz_x64.exe", 0xC0000017, CrashCause::OutOfMemory},
      {"dayz_x64.exe", 0xC000012D, CrashCause::OutOfMemory},
      {"dayz_x64.exe", 0xC0000005, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& row : rows)
    EXPECT_EQ(crash_cause({"dayz_x64.exe", row.module, row.code, 1}), row.expected) << row.module;
  // The module is compared as the record reader lower-cased it.
  const auto read = classify_crash_events(kNamedRecord);
  // Stops the test here if there is no record, since the next line dereferences it.
  ASSERT_TRUE(read);
  EXPECT_EQ(crash_cause(*read), CrashCause::GraphicsDriver);
}

TEST(NewCrashDump, KnownNamesOrLaunchTime) {
  const std::vector<CrashDump> dumps = {
      {"old.mdmp", 50}, {"a.mdmp", 200}, {"b.mdmp", 200}, {"early.mdmp", 90}};
  using Names = std::optional<std::vector<std::string>>;
  // With a list of known names the launch time is not used: early.mdmp is from 90, before the
  // launch at 100, and is still the new one.
  EXPECT_EQ(new_crash_dump(Names{{"old.mdmp", "a.mdmp", "b.mdmp"}}, dumps, 100), "early.mdmp");
  // Of the unknown dumps the newest wins. a.mdmp and b.mdmp tie at 200, and b.mdmp is taken, which
  // is later both in the list and by name.
  EXPECT_EQ(new_crash_dump(Names{{"old.mdmp"}}, dumps, 100), "b.mdmp");
  // Names are compared with case, so "OLD.mdmp" does not cover "old.mdmp".
  EXPECT_EQ(new_crash_dump(Names{{"OLD.mdmp", "a.mdmp", "b.mdmp", "early.mdmp"}}, dumps, 100),
            "old.mdmp");
  // An empty list is not the same as no list: every dump is then new, even with a launch time of
  // 1000.
  EXPECT_EQ(new_crash_dump(Names{std::vector<std::string>{}}, dumps, 1000), "b.mdmp");
  EXPECT_EQ(new_crash_dump(std::nullopt, dumps, 100), "b.mdmp");
  // Without a list a dump must be no older than the launch: 200 fails against 201 but passes
  // against 200 below.
  EXPECT_EQ(new_crash_dump(std::nullopt, dumps, 201), std::nullopt);
  EXPECT_EQ(new_crash_dump(std::nullopt, dumps, 200), "b.mdmp");
  EXPECT_EQ(new_crash_dump(std::nullopt, std::vector<CrashDump>{}, 0), std::nullopt);
}

}  // namespace
}  // namespace kovra::core
