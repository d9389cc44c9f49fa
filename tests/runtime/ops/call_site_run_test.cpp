#include "runtime/ops/call_site_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using platform::PlatformError;

struct TextCase {
  PlatformError error;
  std::string text;
};

// The display text keeps what the platform said about the call: which operation, on which path.
TEST(WithErrorText, KeepsTheOperationAndThePath) {
  const std::vector<TextCase> rows = {
      {PlatformError::from_errno(EISDIR, "rename", "/data/settings.json"),
       "rename /data/settings.json: Is a directory (os error 21)"},
#ifndef _WIN32  // the C library's number for it differs on Windows
      {PlatformError::from_errno(EADDRINUSE, "bind"), "bind: Address already in use (os error 98)"},
#endif
      {PlatformError::from_errno(ENOENT), "No such file or directory (os error 2)"},
      {PlatformError::other("no system randomness"), "no system randomness"},
  };
  for (const auto& row : rows) {
    const std::expected<int, std::string> text =
        with_error_text(std::expected<int, PlatformError>(std::unexpect, row.error));
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error(), row.text);
  }
  EXPECT_EQ(with_error_text(std::expected<int, PlatformError>(7)),
            (std::expected<int, std::string>(7)));
  EXPECT_TRUE(with_error_text(std::expected<void, PlatformError>()).has_value());
}

}  // namespace
}  // namespace kovra::runtime
