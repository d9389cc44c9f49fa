#include "platform/base/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

namespace kovra::platform {
namespace {

TEST(PlatformErrorFromErrorCode, ReadsLikeASystemErrorOfTheSameCode) {
  const std::error_code missing = std::make_error_code(std::errc::no_such_file_or_directory);
  const PlatformError error = PlatformError::from_error_code(missing, "open", "/data/x");
  EXPECT_EQ(error.kind, ErrorKind::NotFound);
  EXPECT_EQ(error.os_code, ENOENT);
  EXPECT_EQ(error.describe(),
            "open /data/x: " + missing.message() + " (os error " + std::to_string(ENOENT) + ")");
#ifndef _WIN32
  // Here the system's codes are errno values: both roads give the same error.
  for (const int code : {ENOENT, EACCES, EEXIST, EISDIR, EIO}) {
    EXPECT_EQ(PlatformError::from_error_code(std::error_code(code, std::system_category()),
                                             "rename", "/data/settings.json"),
              PlatformError::from_errno(code, "rename", "/data/settings.json"))
        << code;
  }
#endif
}

#ifdef _WIN32
TEST(PlatformErrorFromErrorCode, AWindowsCodeTakesTheSystemsKindAndText) {
  // 32 is ERROR_SHARING_VIOLATION here; in the C library's table it would read "Broken pipe".
  const PlatformError error =
      PlatformError::from_error_code(std::error_code(32, std::system_category()), "rename");
  EXPECT_EQ(error.kind, ErrorKind::PermissionDenied);
  EXPECT_EQ(error.os_code, 32);
  EXPECT_EQ(error.text.find("pipe"), std::string::npos) << error.text;
  EXPECT_TRUE(error.text.ends_with("(os error 32)")) << error.text;
}
#endif

}  // namespace
}  // namespace kovra::platform
