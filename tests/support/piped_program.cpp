#include "tests/support/piped_program.h"

namespace kovra::test {

std::vector<std::string> PipedProgram::rest() {
  std::vector<std::string> out;
  while (auto l = line(std::chrono::seconds(5)))
    out.push_back(std::move(*l));
  return out;
}

}  // namespace kovra::test
