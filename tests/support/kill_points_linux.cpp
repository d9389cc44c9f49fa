#include "tests/support/kill_points.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include "tests/support/child_process.h"

namespace kovra::test {

platform::FileCalls file_calls_killed_at(int step) {
  auto count = std::make_shared<int>(0);
  const auto at_step = [count, step] {
    if ((*count)++ == step)
      ::raise(SIGKILL);
  };
  platform::FileCalls calls = platform::system_file_calls();
  platform::FileCalls killed{
      [at_step, sync = calls.sync](int fd) {
        at_step();
        return sync(fd);
      },
      [at_step, rename = calls.rename](const char* from, const char* to) {
        at_step();
        return rename(from, to);
      },
      [at_step, publish = calls.rename_noreplace](const char* from, const char* to) {
        at_step();
        return publish(from, to);
      },
      [at_step, link = calls.link](const char* from, const char* to) {
        at_step();
        return link(from, to);
      },
      [at_step, unlink = calls.unlink](const char* path) {
        at_step();
        return unlink(path);
      },
      calls.write,
  };
  return killed;
}

int for_each_kill_point(const std::function<void()>& prepare, const std::function<bool()>& save,
                        const std::function<void(int step, bool finished)>& check) {
  constexpr int kMaxSteps = 200;
  for (int step = 0; step < kMaxSteps; ++step) {
    prepare();
    const int code = run_in_child([&] {
      const platform::ScopedFileCalls calls(file_calls_killed_at(step));
      return save() ? 0 : 1;
    });
    if (code == 128 + SIGKILL) {
      check(step, false);
      continue;
    }
    EXPECT_EQ(code, 0) << "the save failed without being killed";
    check(step, true);
    return step;
  }
  ADD_FAILURE() << "the save never finished";
  return kMaxSteps;
}

}  // namespace kovra::test
