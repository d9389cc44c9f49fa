// Feeds arbitrary bytes to the hosts-file rules as the file's text: they must answer for any text,
// and taking the launcher's lines out must keep every other line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/network/hosts.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovra::core;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> watched = {"steampowered.com", "battleye.com"};
  (void)hosts_entry_names(text, watched);
  (void)hosts_has_relay(text, "203.0.113.7");
  (void)hosts_has_relay(text, text);

  const std::string stripped = strip_launcher_lines(text);
  kovra::fuzz::check(!hosts_has_launcher_lines(stripped));
  std::vector<std::string_view> kept;
  for (const auto line : hosts_lines(text)) {
    if (!is_launcher_line(line))
      kept.push_back(line);
  }
  // Joined back with line feeds, the user's lines come out whole and in order.
  std::string expected;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0)
      expected.push_back('\n');
    expected.append(kept[i]);
  }
  kovra::fuzz::check(stripped == expected);
  return 0;
}
