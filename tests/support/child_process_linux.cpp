#include "tests/support/child_process.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace kovra::test {

namespace {

struct Capabilities {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
};

bool read_capabilities(Capabilities& caps) {
  return ::syscall(SYS_capget, &caps.header, caps.data) == 0;
}

bool write_capabilities(Capabilities& caps) {
  return ::syscall(SYS_capset, &caps.header, caps.data) == 0;
}

constexpr unsigned kOverrides = (1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH);

}  // namespace

int run_in_child(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0)
    throw std::runtime_error("fork failed");
  if (child == 0)
    ::_exit(body());
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  if (WIFSIGNALED(status))
    return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

pid_t dead_process_id() {
  const pid_t child = ::fork();
  if (child < 0)
    throw std::runtime_error("fork failed");
  if (child == 0)
    ::_exit(0);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  return child;
}

WithoutFileAccessOverride::WithoutFileAccessOverride() {
  Capabilities caps;
  if (!read_capabilities(caps) || (caps.data[0].effective & kOverrides) == 0)
    return;
  caps.data[0].effective &= ~kOverrides;
  changed_ = write_capabilities(caps);
  if (!changed_)
    throw std::runtime_error("cannot set file access capabilities aside");
}

WithoutFileAccessOverride::~WithoutFileAccessOverride() {
  if (!changed_)
    return;
  Capabilities caps;
  if (read_capabilities(caps)) {
    caps.data[0].effective |= kOverrides & caps.data[0].permitted;
    (void)write_capabilities(caps);
  }
}

}  // namespace kovra::test
