#pragma once

// Unicode character properties and the root locale's full case mapping (Unicode 15.0), answered
// from tables the build generates from the Unicode Character Database, so every system gives the
// same answers without a Unicode library.

#include <cstdint>
#include <string>
#include <string_view>

namespace kovra::core {

// The general categories; code points the database does not assign are Cn.
enum class UnicodeCategory : std::uint8_t {
  Cn,
  Lu,
  Ll,
  Lt,
  Lm,
  Lo,
  Mn,
  Mc,
  Me,
  Nd,
  Nl,
  No,
  Pc,
  Pd,
  Ps,
  Pe,
  Pi,
  Pf,
  Po,
  Sm,
  Sc,
  Sk,
  So,
  Zs,
  Zl,
  Zp,
  Cc,
  Cf,
  Cs,
  Co,
};

[[nodiscard]] UnicodeCategory unicode_category(char32_t c);
// The White_Space property.
[[nodiscard]] bool has_white_space_property(char32_t c);
// A letter (L) or a decimal digit (Nd).
[[nodiscard]] bool is_letter_or_decimal_digit(char32_t c);
// The Cased and Case_Ignorable properties, which decide where a capital sigma is final.
[[nodiscard]] bool is_cased(char32_t c);
[[nodiscard]] bool is_case_ignorable(char32_t c);

// Full case mapping of UTF-8 text as in the root locale: the unconditional special casings
// (ß → SS, İ → i̇) and, in lowercasing, the final sigma. Ill-formed bytes become U+FFFD, one for
// each maximal prefix of a sequence that could have been valid.
[[nodiscard]] std::string full_lower_case(std::string_view text);
[[nodiscard]] std::string full_upper_case(std::string_view text);

}  // namespace kovra::core
