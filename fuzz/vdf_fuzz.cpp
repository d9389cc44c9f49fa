// Feeds arbitrary bytes to the KeyValues reader. Whatever the bytes, a read gives a tree or one
// syntax error, and the tokenizer always moves forward; a tree that reads writes back to text that
// reads as the same tree, and that text writes back unchanged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/steam/vdf.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace core = kovra::core;
using kovra::fuzz::check;

std::string write_file(const core::VdfValue& tree) {
  std::string out;
  for (const core::VdfNode& node : *tree.object())
    core::write_vdf(out, node.key, node.value, 0);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  std::size_t pos = 0;
  while (true) {
    const std::size_t before = pos;
    const core::VdfToken token = core::next_vdf_token(text, pos);
    check(pos <= text.size());
    if (token.kind == core::VdfToken::Kind::End || token.kind == core::VdfToken::Kind::Error)
      break;
    check(pos > before);
  }

  const auto tree = core::parse_vdf(text);
  if (!tree)
    return 0;
  check(tree->is_object() && !tree->object()->empty());
  const std::string written = write_file(*tree);
  const auto again = core::parse_vdf(written);
  check(again.has_value() && *again == *tree);
  check(write_file(*again) == written);
  if (const core::VdfNode* first = core::vdf_child(*tree->object(), tree->object()->front().key)) {
    check(first == &tree->object()->front());
  }
  return 0;
}
