#pragma once

#include <filesystem>

namespace kovra::test {

// Sets the last write time of a file or a folder; throws when it cannot. (The standard library of
// mingw-w64 sets it only on files, and only to the second.)
void set_write_time(const std::filesystem::path& path, std::filesystem::file_time_type time);

}  // namespace kovra::test
