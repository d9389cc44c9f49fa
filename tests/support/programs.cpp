#include "tests/support/programs.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace kovra::test {

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (condition())
      return true;
    if (std::chrono::steady_clock::now() >= end)
      return false;
    // The condition is looked at again shortly; the limit, not this pause, bounds the wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string Program::output() const {
  std::ifstream in(output_file_, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace kovra::test
