#include "tests/support/process_usage.h"

#include <fmt/format.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

namespace kovra::test {

namespace {

// A "Name:   value kB" line of /proc/self/status.
std::uint64_t status_value(const std::string& name) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(name + ":"))
      return std::stoull(line.substr(name.size() + 1));
  }
  return 0;
}

}  // namespace

ProcessUsage process_usage() {
  ProcessUsage out;
  out.taken = std::chrono::steady_clock::now();
  out.resident_bytes = status_value("VmRSS") * 1024;
  out.threads = static_cast<int>(status_value("Threads"));
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error))
    ++out.open_descriptors;
  // The listing itself holds one descriptor while it runs.
  out.open_descriptors = out.open_descriptors > 0 ? out.open_descriptors - 1 : 0;
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) == 0) {
    const auto micros = [](const timeval& t) {
      return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    out.cpu_time = micros(usage.ru_utime) + micros(usage.ru_stime);
  }
  return out;
}

bool reset_peak_resident() {
  // "5" sets the high-water mark back to the resident memory of now.
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return static_cast<bool>(out);
}

std::uint64_t peak_resident_bytes() {
  return status_value("VmHWM") * 1024;
}

std::string descriptor_kinds() {
  std::map<std::string, int> kinds;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    std::error_code unreadable;
    std::string target = std::filesystem::read_symlink(it->path(), unreadable).string();
    if (unreadable)
      continue;
    for (const std::string_view kind : {"socket", "pipe"})
      if (target.starts_with(std::string(kind) + ":"))
        target = kind;
    ++kinds[target];
  }
  std::string out;
  for (const auto& [kind, count] : kinds)
    out += fmt::format("{}{} {}", out.empty() ? "" : ", ", kind, count);
  return out;
}

}  // namespace kovra::test
