#include "platform/steam/vdf.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

using test::TempDir;

TEST(ReadVdfFile, SizeEncodingAndDamage) {
  TempDir dir;
  const std::string head = "\"k\" \"";
  const std::string tail = "\"";
  const auto file_of = [&](std::size_t size) {
    return head + std::string(size - head.size() - tail.size(), 'v') + tail;
  };

  dir.write("exact.vdf", file_of(kVdfMaxFileBytes));
  EXPECT_TRUE(read_vdf_file(dir / "exact.vdf"));

  dir.write("over.vdf", file_of(kVdfMaxFileBytes + 1));
  auto over = read_vdf_file(dir / "over.vdf");
  ASSERT_FALSE(over);
  EXPECT_EQ(vdf_error_text(over.error()), "the file is larger than 4194304 bytes");

  dir.write("latin1.vdf", "\"name\" \"caf\xE9\"");
  auto latin1 = read_vdf_file(dir / "latin1.vdf");
  ASSERT_FALSE(latin1);
  EXPECT_EQ(vdf_error_text(latin1.error()), "the file is not UTF-8 text");

  dir.write("broken.vdf", "\"AppState\" {");
  auto broken = read_vdf_file(dir / "broken.vdf");
  ASSERT_FALSE(broken);
  EXPECT_EQ(vdf_error_text(broken.error()), "the file is damaged: the file ends in the middle");

  auto missing = read_vdf_file(dir / "missing.vdf");
  ASSERT_FALSE(missing);
  ASSERT_TRUE(std::holds_alternative<VdfIoError>(missing.error()));
  EXPECT_TRUE(std::get<VdfIoError>(missing.error()).error.is_not_found());
#ifdef _WIN32
  // ERROR_FILE_NOT_FOUND in the system's own words (Wine words it its own way).
  const std::string not_found = PlatformError::from_system_code(2).text;
#else
  const std::string not_found = "No such file or directory (os error 2)";
#endif
  EXPECT_EQ(vdf_error_text(missing.error()), "could not read the file: " + not_found);
}

}  // namespace
}  // namespace kovra::platform
