#pragma once

// The check of short texts from outside that the screen shows as they are (news titles and
// summaries, staff categories and actions): not blank, bounded, and free of the characters that
// could hide or reorder what is shown.

#include <cstddef>
#include <string_view>

namespace kovra::core {

enum class ShownTextRule {
  // News texts: counted and checked once trimmed; line and paragraph separators refused.
  PostText,
  // Staff texts: counted and checked as sent, trimmed only for the blank test.
  StaffText,
};

// Well-formed UTF-8, not empty once White_Space is trimmed at both ends, at most `max_chars`
// characters, and none below U+0020, in U+007F–U+009F, or a bidirectional formatting character.
[[nodiscard]] bool check_shown_text(std::string_view text, std::size_t max_chars,
                                    ShownTextRule rule);

}  // namespace kovra::core
