// Feeds arbitrary bytes to the KeyValues reader. Whatever the bytes, a read gives a tree or one
// syntax error, and the tokenizer always moves forward; a tree that reads writes back to text that
// reads as the same tree, and that text writes back unchanged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/steam/vdf.h"

namespace {

namespace platform = kovra::platform;
using kovra::fuzz::check;

std::string write_file(const platform::VdfValue& tree) {
  std::string out;
  for (const platform::VdfNode& node : *tree.object())
    platform::write_vdf(out, node.key, node.value, 0);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  std::size_t pos = 0;
  while (true) {
    const std::size_t before = pos;
    const platform::VdfToken token = platform::next_vdf_token(text, pos);
    check(pos <= text.size());
    if (token.kind == platform::VdfToken::Kind::End ||
        token.kind == platform::VdfToken::Kind::Error)
      break;
    check(pos > before);
  }

  const auto tree = platform::parse_vdf(text);
  if (!tree)
    return 0;
  check(tree->is_object() && !tree->object()->empty());
  const std::string written = write_file(*tree);
  const auto again = platform::parse_vdf(written);
  check(again.has_value() && *again == *tree);
  check(write_file(*again) == written);
  if (const platform::VdfNode* first =
          platform::vdf_child(*tree->object(), tree->object()->front().key)) {
    check(first == &tree->object()->front());
  }
  return 0;
}
