#include <windows.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>

#include "tests/support/file_times.h"

namespace kovra::test {

void set_write_time(const std::filesystem::path& path, std::filesystem::file_time_type time) {
  // FILETIME counts 100 ns steps from 1601, 11644473600 s before the Unix epoch.
  const auto since_unix = std::chrono::file_clock::to_sys(time).time_since_epoch();
  const auto steps =
      std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>(
          since_unix)
          .count() +
      std::int64_t{116'444'736'000'000'000};
  const FILETIME written{static_cast<DWORD>(static_cast<std::uint64_t>(steps) & 0xffff'ffffU),
                         static_cast<DWORD>(static_cast<std::uint64_t>(steps) >> 32)};
  // Backup semantics open a folder as well as a file.
  const HANDLE handle = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    throw std::runtime_error("cannot open " + path.string() + " to set its time");
  const bool set = ::SetFileTime(handle, nullptr, nullptr, &written) != 0;
  ::CloseHandle(handle);
  if (!set)
    throw std::runtime_error("cannot set the time of " + path.string());
}

}  // namespace kovra::test
