// The machine's facts on Windows, read from the system itself.

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/os/os_services.h"
#include "tests/support/scoped_env_win32.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

using test::ScopedWideEnv;

TEST(MachineWin32, EnvironmentValuesAreUtf8AndOnlyWhenValid) {
  const auto os = system_os_services();
  const struct Case {
    std::optional<std::wstring> value;
    std::optional<std::string> expected;
  } cases[] = {
      {L"D:\\\u03A9 \U0001F600", "D:\\\u03A9 \U0001F600"},
      {L"", ""},
      {std::nullopt, std::nullopt},
      {std::wstring(L"a\xDC00", 2), std::nullopt},
      // Past the first buffer: read whole.
      {std::wstring(5000, L'v'), std::string(5000, 'v')},
  };
  for (const Case& c : cases) {
    const ScopedWideEnv env(L"KOVRA_MACHINE_TEST", c.value);
    EXPECT_EQ(os->machine->environment("KOVRA_MACHINE_TEST"), c.expected)
        << (c.value ? c.value->size() : 0);
  }
}

TEST(MachineWin32, MemoryDiskAndSystemFolder) {
  const auto os = system_os_services();
  const auto memory = os->machine->total_memory();
  ASSERT_TRUE(memory);
  EXPECT_GT(*memory, 64U << 20);
  test::TempDir dir;
  const auto free = os->machine->disk_free(dir.path());
  ASSERT_TRUE(free);
  EXPECT_GT(*free, 0U);
  EXPECT_EQ(os->machine->disk_free(dir.path() / "missing" / "folder"), std::nullopt);
  const auto system = os->machine->system_folder();
  ASSERT_TRUE(system);
  EXPECT_TRUE(std::filesystem::is_directory(*system));
}

}  // namespace
}  // namespace kovra::platform
