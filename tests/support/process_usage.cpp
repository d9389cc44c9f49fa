#include "tests/support/process_usage.h"

#include <fmt/format.h>

namespace kovra::test {

double cpu_share_of_one_core(const ProcessUsage& from, const ProcessUsage& to) {
  const auto wall = std::chrono::duration<double>(to.taken - from.taken).count();
  const auto cpu = std::chrono::duration<double>(to.cpu_time - from.cpu_time).count();
  return wall > 0 ? 100.0 * cpu / wall : 0.0;
}

std::string mebibytes(std::int64_t bytes) {
  return fmt::format("{:.1f} MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
}

}  // namespace kovra::test
