#pragma once

// For tests of readers that must never read a device such as /dev/zero without end: while alive,
// the process may map only so much more than it had mapped when the bound was set, so that such a
// read fails with std::bad_alloc (and the test with it) instead of taking the machine's memory.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>

namespace kovra::test {

class AddressSpaceBound {
 public:
  explicit AddressSpaceBound(std::uint64_t room = std::uint64_t{512} << 20) {
    ::getrlimit(RLIMIT_AS, &previous_);
    rlimit bound = previous_;
    const std::uint64_t wanted = mapped_now() + room;
    if (bound.rlim_cur == RLIM_INFINITY || bound.rlim_cur > wanted)
      bound.rlim_cur = wanted;
    ::setrlimit(RLIMIT_AS, &bound);
  }
  AddressSpaceBound(const AddressSpaceBound&) = delete;
  AddressSpaceBound& operator=(const AddressSpaceBound&) = delete;
  ~AddressSpaceBound() { ::setrlimit(RLIMIT_AS, &previous_); }

 private:
  // The process's mapped bytes, as its first figure of /proc/self/statm counts them in pages.
  static std::uint64_t mapped_now() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  }

  rlimit previous_{};
};

}  // namespace kovra::test
