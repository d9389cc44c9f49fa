// kovra.exe as a file: a windowed program (no console opens with it) with its icon, version and
// manifest, the page inside it as read-only data, and the download helper that still speaks over
// the standard handles its parent gives it.

#include "app/app_identity.h"
#include "app/embedded.h"
#include "build_version.h"
#include "core/steam/helper_protocol.h"
#include "tests/support/piped_program.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace kovra::test {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path kProgram = KOVRA_PROGRAM;

// The program's resources, read without running it.
class ProgramResources {
 public:
  ProgramResources()
      : module_(::LoadLibraryExW(kProgram.c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ProgramResources(const ProgramResources&) = delete;
  ProgramResources& operator=(const ProgramResources&) = delete;
  ~ProgramResources() {
    if (module_)
      ::FreeLibrary(module_);
  }

  // A resource's bytes; empty when it is not there.
  [[nodiscard]] std::string bytes(LPCWSTR type, LPCWSTR name) const {
    const HRSRC found = module_ ? ::FindResourceW(module_, name, type) : nullptr;
    const HGLOBAL loaded = found ? ::LoadResource(module_, found) : nullptr;
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data)
      return {};
    return {static_cast<const char*>(data), ::SizeofResource(module_, found)};
  }

 private:
  HMODULE module_;
};

#pragma pack(push, 2)
struct IconGroupEntry {
  BYTE width;
  BYTE height;
  BYTE colours;
  BYTE reserved;
  WORD planes;
  WORD bits;
  DWORD size;
  WORD id;
};
#pragma pack(pop)

TEST(ProgramFile, IsAWindowedProgram) {
  std::ifstream in(kProgram, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(file.size(), 0x40u);
  LONG pe = 0;
  std::memcpy(&pe, file.data() + offsetof(IMAGE_DOS_HEADER, e_lfanew), sizeof pe);
  ASSERT_LT(static_cast<std::size_t>(pe) + sizeof(IMAGE_NT_HEADERS64), file.size());
  IMAGE_NT_HEADERS64 headers{};
  std::memcpy(&headers, file.data() + pe, sizeof headers);
  EXPECT_EQ(headers.Signature, IMAGE_NT_SIGNATURE);
  EXPECT_EQ(headers.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

TEST(ProgramFile, CarriesItsVersionAsTheLauncherKnowsIt) {
  const std::wstring path = kProgram.wstring();
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(1, 0));  // 0.1
  EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, 5));  // .5.0
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
  EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  WORD* translation = nullptr;
  ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(translation[0], 0x0000);  // language neutral
  EXPECT_EQ(translation[1], 1200);    // Unicode

  const auto text = [&](const wchar_t* name) {
    wchar_t* value = nullptr;
    UINT chars = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\000004b0\\") + name;
    if (!::VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &chars))
      return std::wstring(L"(none)");
    return std::wstring(value);
  };
  EXPECT_EQ(text(L"CompanyName"), L"halbrek");
  EXPECT_EQ(text(L"FileDescription"), L"KOVRA");
  EXPECT_EQ(text(L"ProductName"), L"KOVRA");
  const std::wstring version(kBuildVersion.begin(), kBuildVersion.end());
  EXPECT_EQ(text(L"FileVersion"), version);
  EXPECT_EQ(text(L"ProductVersion"), version);
}

TEST(ProgramFile, CarriesTheApplicationIconAsSixPngImages) {
  const ProgramResources resources;
  // The group with the application icon's id (IDI_APPLICATION).
  const std::string group = resources.bytes(RT_GROUP_ICON, MAKEINTRESOURCEW(32512));
  ASSERT_GE(group.size(), 6u);
  WORD count = 0;
  std::memcpy(&count, group.data() + 4, sizeof count);
  ASSERT_EQ(count, 6);
  ASSERT_EQ(group.size(), 6 + count * sizeof(IconGroupEntry));
  std::vector<int> widths;
  for (WORD i = 0; i < count; ++i) {
    IconGroupEntry entry{};
    std::memcpy(&entry, group.data() + 6 + i * sizeof entry, sizeof entry);
    widths.push_back(entry.width == 0 ? 256 : entry.width);
    EXPECT_EQ(entry.bits, 32);
    const std::string image = resources.bytes(RT_ICON, MAKEINTRESOURCEW(entry.id));
    EXPECT_EQ(image.size(), entry.size);
    EXPECT_TRUE(image.starts_with("\x89PNG\r\n\x1a\n")) << entry.id;
  }
  EXPECT_EQ(widths, (std::vector<int>{16, 24, 32, 48, 64, 256}));
}

TEST(ProgramFile, ItsManifestAsksForNoElevationAndThePerMonitorScale) {
  const ProgramResources resources;
  const std::string manifest = resources.bytes(RT_MANIFEST, MAKEINTRESOURCEW(1));
  ASSERT_FALSE(manifest.empty());
  for (const char* part :
       {R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")", R"(level="asInvoker")",
        ">true/pm</dpiAware>", ">PerMonitorV2, PerMonitor</dpiAwareness>", ">true</longPathAware>"})
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  EXPECT_EQ(manifest.find("requireAdministrator"), std::string::npos);
  EXPECT_EQ(manifest.find("highestAvailable"), std::string::npos);
}

TEST(ProgramFile, ThePageAndTheIconsAreReadOnlyDataOfTheProgram) {
  const std::string_view page = app::embedded_page();
  EXPECT_TRUE(page.starts_with("<!doctype html>")) << page.substr(0, 40);
  const auto icons = app::embedded_icons();
  ASSERT_EQ(icons.size(), 6u);
  for (const auto& icon : icons)
    EXPECT_EQ(std::memcmp(icon.data(), "\x89PNG", 4), 0);
  for (const void* data :
       {static_cast<const void*>(page.data()), static_cast<const void*>(icons.back().data())}) {
    MEMORY_BASIC_INFORMATION memory{};
    ASSERT_NE(::VirtualQuery(data, &memory, sizeof memory), 0u);
    EXPECT_EQ(memory.Protect, static_cast<DWORD>(PAGE_READONLY));
  }
}

TEST(ProgramFile, TheDownloadHelperSpeaksOverThePipesItWasGiven) {
  const TempDir dir;
  // A Steam folder without Steam's client library: the helper says so on its output and ends.
  std::filesystem::create_directories(dir / "steam");
  PipedProgram helper({kProgram.string(), "--workshop-helper", (dir / "steam").string(), "42"});
  const auto line = helper.line(60s);
  ASSERT_TRUE(line.has_value());
  EXPECT_TRUE(line->starts_with(std::string(core::kHelperMarker) + "fail ")) << *line;
  EXPECT_EQ(helper.wait_end(), static_cast<int>(core::HelperExit::SteamFailed));
}

}  // namespace
}  // namespace kovra::test
