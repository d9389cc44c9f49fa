#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/context/context.h"
#include "tests/support/scoped_env_win32.h"

namespace kovra::platform {
namespace {

using test::ScopedWideEnv;

TEST(UserProfileDirWin32, TheEnvironmentsUserProfile) {
  const struct Case {
    std::optional<std::wstring> value;
    std::optional<std::filesystem::path> expected;
  } cases[] = {
      {L"C:\\Users\\\u03A9 Player", std::filesystem::path(L"C:\\Users\\\u03A9 Player")},
      {std::nullopt, std::nullopt},
      {L"", std::nullopt},
      {std::wstring(L"C:\\Users\\\xD800", 10), std::nullopt},
  };
  for (const Case& c : cases) {
    const ScopedWideEnv profile(L"USERPROFILE", c.value);
    EXPECT_EQ(user_profile_dir(), c.expected)
        << (c.value ? std::filesystem::path(*c.value).string() : "unset");
  }
}

}  // namespace
}  // namespace kovra::platform
