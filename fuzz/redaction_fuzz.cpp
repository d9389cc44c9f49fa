// Feeds arbitrary bytes to the diagnostics redaction: the first line is a secret, the second the
// home folder, the rest the text (log tails are outside input). Every password argument of the
// result is hidden.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/diagnostics/report.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto take_line = [&input] {
    const auto end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return std::string(line);
  };
  const std::vector<std::string> secrets = {take_line()};
  const std::string home = take_line();
  const std::string out = kovra::core::redact_text(input, secrets, home);
  constexpr std::string_view kArgument = "-password=";
  for (auto at = out.find(kArgument); at != std::string::npos; at = out.find(kArgument, at + 1))
    kovra::fuzz::check(std::string_view(out).substr(at + kArgument.size()).starts_with("***"));
  return 0;
}
