#include "platform/context/event_logs.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/fake_os_services.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

using test::FakeOs;
using test::TempDir;
namespace fs = std::filesystem;

EventStep record(std::string xml) {
  return {EventStep::Record{std::move(xml)}};
}

TEST(EventLogTest, NewestMaxRecordsComeBackOldestFirst) {
  FakeOs os;
  os.event_log->channels["Application"] = {
      record("e5"), record("e4"), {EventStep::Record{std::nullopt}}, record("e3"), record("e2")};
  auto texts = query_event_log(*os.services(), "Application", "EventID=1", 3);
  ASSERT_TRUE(texts);
  EXPECT_EQ(*texts, (std::vector<std::string>{"e3", "e4", "e5"}));
  EXPECT_EQ(os.event_log->queries().back().second, "*[System[EventID=1]]");
  EXPECT_EQ(query_event_log(*os.services(), "Application", "x", 0),
            std::optional(std::vector<std::string>{}));

  os.event_log->channels["Application"] = {};
  EXPECT_EQ(query_event_log(*os.services(), "Application", "x", 5),
            std::optional(std::vector<std::string>{}));
  os.event_log->channels["Application"] = {record("e1"), {EventStep::Broken{1460}}};
  EXPECT_FALSE(query_event_log(*os.services(), "Application", "x", 5));
  EXPECT_FALSE(query_event_log(*os.services(), "Missing", "x", 5));
  EXPECT_TRUE(recent_defender_events(*os.services(), 30).empty());
}

TEST(EventLogTest, OversizedRecordsAreLeftOutAndTimesCapped) {
  FakeOs os;
  os.event_log->channels["Application"] = {record(std::string(1048577, 'x')), record("small")};
  EXPECT_EQ(*query_event_log(*os.services(), "Application", "x", 5),
            (std::vector<std::string>{"small"}));
  EXPECT_NE(app_crash_condition(4294968).find("<= 4294967295]"), std::string::npos);
  EXPECT_NE(app_crash_condition(60).find("<= 60000]"), std::string::npos);
}

// Records as EvtRender gives them (EvtRenderEventXml): one line, attributes in single quotes, the
// whole System part and every Data element of the event's template, texts escaped as XML.
std::string rendered(std::string_view system, std::string_view data) {
  return "<Event xmlns='http://schemas.microsoft.com/win/2004/08/events/event'><System>" +
         std::string(system) + "<Computer>DESKTOP-7K2M4QJ</Computer>" + "</System><EventData>" +
         std::string(data) + "</EventData></Event>";
}

std::string app_error_system(std::string_view time, int record_id) {
  return "<Provider Name='Application Error'/><EventID Qualifiers='0'>1000</EventID><Version>0"
         "</Version><Level>2</Level><Task>100</Task><Opcode>0</Opcode><Keywords>0x80000000000000"
         "</Keywords><TimeCreated SystemTime='" +
         std::string(time) + "'/><EventRecordID>" + std::to_string(record_id) +
         "</EventRecordID><Correlation/><Execution ProcessID='4312' ThreadID='9316'/><Channel>"
         "Application</Channel>";
}

std::string defender_system(int id, std::string_view time, int record_id) {
  return "<Provider Name='Microsoft-Windows-Windows Defender' "
         "Guid='{11cd958a-c507-4ef3-b3f2-5fd9dfbd2c78}'/><EventID>" +
         std::to_string(id) +
         "</EventID><Version>0</Version><Level>3</Level><Task>0</Task><Opcode>0</Opcode>"
         "<Keywords>0x8000000000000000</Keywords><TimeCreated SystemTime='" +
         std::string(time) + "'/><EventRecordID>" + std::to_string(record_id) +
         "</EventRecordID><Correlation ActivityID='{4c1d2e3f-5a6b-4c7d-8e9f-0a1b2c3d4e5f}'/>"
         "<Execution ProcessID='3908' ThreadID='7124'/><Channel>Microsoft-Windows-Windows "
         "Defender/Operational</Channel>";
}

// Windows 10 since 1903 and Windows 11 name the data of an application crash.
const std::string kNamedAppCrash = rendered(
    app_error_system("2024-05-12T19:04:33.5124873Z", 48213),
    R"(<Data Name='AppName'>DayZ_x64.exe</Data><Data Name='AppVersion'>1.25.0.158985</Data>)"
    R"(<Data Name='AppTimeStamp'>6627a3f1</Data><Data Name='ModuleName'>nvwgf2umx.dll</Data>)"
    R"(<Data Name='ModuleVersion'>31.0.15.5222</Data><Data Name='ModuleTimeStamp'>65f3b0d2</Data>)"
    R"(<Data Name='ExceptionCode'>c0000005</Data><Data Name='FaultingOffset'>00000000008b6d2e)"
    R"(</Data><Data Name='ProcessId'>0x2e40</Data><Data Name='ProcessCreationTime'>)"
    R"(0x1daa49b2e3c11f5</Data><Data Name='AppPath'>C:\Program Files (x86)\Steam\steamapps\)"
    R"(common\DayZ\DayZ_x64.exe</Data><Data Name='ModulePath'>C:\WINDOWS\System32\DriverStore\)"
    R"(FileRepository\nv_dispui.inf_amd64_1a2b3c4d5e6f7a8b\nvwgf2umx.dll</Data>)"
    R"(<Data Name='IntegratorReportId'>5c7e1a0b-3d2f-4e8a-9b6c-0f1e2d3c4b5a</Data>)"
    R"(<Data Name='PackageFullName'></Data><Data Name='PackageRelativeAppId'></Data>)");

// Earlier Windows 10 builds write the same data unnamed, in the template's order.
const std::string kUnnamedAppCrash =
    rendered(app_error_system("2024-05-11T08:15:02.0031337Z", 47990),
             R"(<Data>DayZ_x64.exe</Data><Data>1.19.0.154668</Data><Data>62a0c7e5</Data>)"
             R"(<Data>KERNELBASE.dll</Data><Data>10.0.19041.1706</Data><Data>2cd1ee0b</Data>)"
             R"(<Data>e06d7363</Data><Data>000000000003466c</Data><Data>1a5c</Data>)"
             R"(<Data>01d88f3a2b7c9e10</Data><Data>D:\Games\R&amp;D\DayZ\DayZ_x64.exe</Data>)"
             R"(<Data>C:\WINDOWS\System32\KERNELBASE.dll</Data>)"
             R"(<Data>9f1e2d3c-4b5a-6978-8a9b-0c1d2e3f4a5b</Data><Data></Data><Data></Data>)");

std::string defender_data(std::string_view action, std::string_view path) {
  return R"(<Data Name='Product Name'>Microsoft Defender Antivirus</Data>)"
         R"(<Data Name='Product Version'>4.18.24030.9</Data><Data Name='Detection ID'>)"
         R"({8E2F1A3B-7C4D-4E5F-9A0B-1C2D3E4F5A6B}</Data><Data Name='Detection Time'>)"
         R"(2024-05-12T18:40:02.845Z</Data><Data Name='Unused'></Data><Data Name='Unused2'>)"
         R"(</Data><Data Name='Threat ID'>2147735505</Data><Data Name='Threat Name'>)"
         R"(Trojan:Win32/Wacatac.B!ml</Data><Data Name='Severity ID'>5</Data>)"
         R"(<Data Name='Severity Name'>Severe</Data><Data Name='Category ID'>8</Data>)"
         R"(<Data Name='Category Name'>Trojan</Data><Data Name='FWLink'>)"
         R"(https://go.microsoft.com/fwlink/?linkid=37020&amp;name=Trojan:Win32/Wacatac.B!ml)"
         R"(&amp;threatid=2147735505&amp;enterprise=0</Data><Data Name='Status Code'>1</Data>)"
         R"(<Data Name='Status Description'></Data><Data Name='State'>1</Data>)"
         R"(<Data Name='Source ID'>3</Data><Data Name='Source Name'>Real-Time Protection</Data>)"
         R"(<Data Name='Process Name'>C:\Program Files (x86)\Steam\steam.exe</Data>)"
         R"(<Data Name='Detection User'>DESKTOP-7K2M4QJ\Player</Data><Data Name='Unused3'>)"
         R"(</Data><Data Name='Path'>)" +
         std::string(path) +
         R"(</Data><Data Name='Origin ID'>1</Data><Data Name='Origin Name'>Local machine</Data>)"
         R"(<Data Name='Execution ID'>1</Data><Data Name='Execution Name'>Suspended</Data>)"
         R"(<Data Name='Type ID'>0</Data><Data Name='Type Name'>Concrete</Data>)"
         R"(<Data Name='Pre Execution Status'>0</Data><Data Name='Action ID'>2</Data>)"
         R"(<Data Name='Action Name'>)" +
         std::string(action) +
         R"(</Data><Data Name='Unused4'></Data><Data Name='Error Code'>0x00000000</Data>)"
         R"(<Data Name='Error Description'>The operation completed successfully. </Data>)"
         R"(<Data Name='Unused5'></Data><Data Name='Post Clean Status'>0</Data>)"
         R"(<Data Name='Additional Actions ID'>0</Data><Data Name='Additional Actions String'>)"
         R"(No additional actions required</Data><Data Name='Remediation User'>NT AUTHORITY\SYSTEM)"
         R"(</Data><Data Name='Unused6'></Data><Data Name='Security intelligence Version'>)"
         R"(AV: 1.411.147.0, AS: 1.411.147.0, NIS: 1.411.147.0</Data><Data Name='Engine Version'>)"
         R"(AM: 1.1.24030.4, NIS: 1.1.24030.4</Data>)";
}

constexpr std::string_view kWorkshopPbo =
    R"(C:\Program Files (x86)\Steam\steamapps\workshop\content\221100\1559212036\addons\cf.pbo)";
constexpr std::string_view kGameDll =
    R"(C:\Program Files (x86)\Steam\steamapps\common\DayZ\dinput8.dll)";

const std::string kDetected = rendered(
    defender_system(1116, "2024-05-12T18:40:02.8811542Z", 2291),
    defender_data("Not Applicable", "file:_" + std::string(kWorkshopPbo) +
                                        "; process:_pid:11840,ProcessStart:133600000000000000; "
                                        "file:_" +
                                        std::string(kGameDll)));
const std::string kQuarantined =
    rendered(defender_system(1117, "2024-05-12T18:40:09.1203377Z", 2292),
             defender_data("Quarantine", "file:_" + std::string(kGameDll)));
const std::string kFolderBlocked =
    rendered(defender_system(1123, "2024-05-12T19:02:11.4160925Z", 2295),
             R"(<Data Name='Product Name'>Microsoft Defender Antivirus</Data>)"
             R"(<Data Name='Product Version'>4.18.24030.9</Data><Data Name='Detection Time'>)"
             R"(2024-05-12T19:02:11.416Z</Data><Data Name='User'>DESKTOP-7K2M4QJ\Player</Data>)"
             R"(<Data Name='Path'>C:\Users\Player\Documents\DayZ\DayZ.cfg</Data>)"
             R"(<Data Name='Process Name'>C:\Games\Tom &amp; Jerry's\DayZ\DayZ_x64.exe</Data>)"
             R"(<Data Name='Security intelligence Version'>1.411.147.0</Data>)"
             R"(<Data Name='Engine Version'>1.1.24030.4</Data>)");
// A setting change of the same channel, which the condition leaves out; read anyway, it gives
// nothing.
const std::string kSettingChanged = rendered(
    defender_system(5007, "2024-05-12T19:10:00.0000000Z", 2296),
    R"(<Data Name='Product Name'>Microsoft Defender Antivirus</Data><Data Name='Old Value'></Data>)"
    R"(<Data Name='New Value'>HKLM\SOFTWARE\Microsoft\Windows Defender\Exclusions\Paths\)"
    R"(C:\Games = 0x0</Data>)");

TEST(EventLogTest, RenderedApplicationCrashesAreRead) {
  FakeOs os;
  os.event_log->channels["Application"] = {record(kNamedAppCrash), record(kUnnamedAppCrash)};
  EXPECT_EQ(recent_app_crashes(*os.services(), 300),
            (std::vector<core::CrashRecord>{
                {"dayz_x64.exe", "kernelbase.dll", 0xE06D7363, 0x1A5C},
                {"dayz_x64.exe", "nvwgf2umx.dll", 0xC0000005, 0x2E40},
            }));
  EXPECT_EQ(os.event_log->queries().back(),
            (std::pair<std::string, std::string>{
                "Application",
                "*[System[Provider[@Name='Application Error'] and EventID=1000 and "
                "TimeCreated[timediff(@SystemTime) <= 300000]]]"}));
}

TEST(EventLogTest, RenderedDefenderRecordsAreRead) {
  FakeOs os;
  const std::string channel = "Microsoft-Windows-Windows Defender/Operational";
  os.event_log->channels[channel] = {record(kSettingChanged), record(kFolderBlocked),
                                     record(kQuarantined), record(kDetected)};
  using Threat = core::DefenderEvent::Threat;
  EXPECT_EQ(recent_defender_events(*os.services(), 7),
            (std::vector<core::DefenderEvent>{
                Threat{{std::string(kWorkshopPbo), std::string(kGameDll)}},
                Threat{{std::string(kGameDll)}},
                core::DefenderEvent::Blocked{R"(C:\Games\Tom & Jerry's\DayZ\DayZ_x64.exe)"},
            }));
  EXPECT_EQ(os.event_log->queries().back(),
            (std::pair<std::string, std::string>{
                channel,
                "*[System[(EventID=1116 or EventID=1117 or EventID=1123) and "
                "TimeCreated[timediff(@SystemTime) <= 604800000]]]"}));
}

TEST(CrashDumpTest, DumpNamesAndMissingFolders) {
  TempDir dir;
  FakeOs os;
  EXPECT_FALSE(list_crash_dumps(*os.services()));
  // A folder inside the temporary one: the Windows form of the name joins with a backslash, which
  // here is a letter of the name, so that "<local>\\DayZ" is a sibling of "<local>".
  const std::string local = (dir.path() / "local").string();
  os.machine->env["LOCALAPPDATA"] = local;
  EXPECT_EQ(list_crash_dumps(*os.services()), std::optional(std::vector<core::CrashDump>{}));
  const fs::path folder = local + "\\DayZ";
  fs::create_directories(folder);
  for (const char* name : {"CRASH.MDMP", ".mdmp", "x.dmp"})
    std::ofstream(folder / name) << "d";
  auto dumps = list_crash_dumps(*os.services());
  ASSERT_TRUE(dumps);
  std::vector<std::string> names;
  for (const auto& dump : *dumps) {
    names.push_back(dump.name);
    EXPECT_GT(dump.modified, 1600000000U);
  }
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{".mdmp", "CRASH.MDMP"}));
}

}  // namespace
}  // namespace kovra::platform
