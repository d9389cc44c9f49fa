#include <windows.h>
// After windows.h, which they need.
#include <psapi.h>
#include <tlhelp32.h>

#include <fmt/format.h>

#include "tests/support/process_usage.h"

namespace kovra::test {

namespace {

std::chrono::nanoseconds file_time(const FILETIME& t) {
  const auto ticks = (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  return std::chrono::nanoseconds(static_cast<std::int64_t>(ticks) * 100);
}

int own_threads() {
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE)
    return 0;
  const DWORD self = ::GetCurrentProcessId();
  int count = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Thread32First(snapshot, &entry); more;
       more = ::Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == self)
      ++count;
  }
  ::CloseHandle(snapshot);
  return count;
}

}  // namespace

ProcessUsage process_usage() {
  ProcessUsage out;
  out.taken = std::chrono::steady_clock::now();
  const HANDLE self = ::GetCurrentProcess();
  PROCESS_MEMORY_COUNTERS memory{};
  if (::GetProcessMemoryInfo(self, &memory, sizeof memory))
    out.resident_bytes = memory.WorkingSetSize;
  DWORD handles = 0;
  if (::GetProcessHandleCount(self, &handles))
    out.open_descriptors = static_cast<int>(handles);
  out.threads = own_threads();
  FILETIME created{}, ended{}, kernel{}, user{};
  if (::GetProcessTimes(self, &created, &ended, &kernel, &user))
    out.cpu_time = file_time(kernel) + file_time(user);
  return out;
}

bool reset_peak_resident() {
  return false;
}

std::uint64_t peak_resident_bytes() {
  PROCESS_MEMORY_COUNTERS memory{};
  if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof memory))
    return 0;
  return memory.PeakWorkingSetSize;
}

// Windows tells a process's handle count but not, without undocumented calls, what each leads to.
std::string descriptor_kinds() {
  DWORD handles = 0;
  (void)::GetProcessHandleCount(::GetCurrentProcess(), &handles);
  return fmt::format("handles {}", handles);
}

}  // namespace kovra::test
