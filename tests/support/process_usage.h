#pragma once

// What this process uses of the machine, read from the system as a player's task manager would:
// resident memory, open descriptors, threads and the processor time spent so far.

#include <chrono>
#include <cstdint>
#include <string>

namespace kovra::test {

struct ProcessUsage {
  std::uint64_t resident_bytes = 0;
  int open_descriptors = 0;
  int threads = 0;
  std::chrono::nanoseconds cpu_time{0};  // user and system, every thread
  std::chrono::steady_clock::time_point taken{};
};

[[nodiscard]] ProcessUsage process_usage();

// Starts a new measure of the most resident memory this process has held; false where the system
// keeps one figure for the process's whole life (Windows).
bool reset_peak_resident();
// The most resident memory this process has held since it started or since the last reset.
[[nodiscard]] std::uint64_t peak_resident_bytes();

// The open descriptors by what they lead to: "socket", "pipe", "anon_inode:[eventfd]", or the
// file's path; with their counts, as "socket 12, pipe 4, …".
[[nodiscard]] std::string descriptor_kinds();

// The processor time between two readings as a share of one core, in percent.
[[nodiscard]] double cpu_share_of_one_core(const ProcessUsage& from, const ProcessUsage& to);

// "12.3 MiB".
[[nodiscard]] std::string mebibytes(std::int64_t bytes);

}  // namespace kovra::test
