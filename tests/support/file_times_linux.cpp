#include "tests/support/file_times.h"

namespace kovra::test {

void set_write_time(const std::filesystem::path& path, std::filesystem::file_time_type time) {
  std::filesystem::last_write_time(path, time);
}

}  // namespace kovra::test
