/*
 * Answers property questions and maps case by binary search over sorted tables of runs. The
 * property functions all go through one packed lookup and test their own bits of it. Case mapping
 * handles ASCII text directly; other text is decoded whole first, because the form of a lower-case
 * sigma depends on the letters on both sides of it.
 */
#include "core/encoding/unicode_tables.h"

#include <algorithm>
#include <span>

#include "core/encoding/unicode_data.h"
#include "core/encoding/utf8.h"

namespace kovra::core {
namespace {

using unicode_data::CaseRun;
using unicode_data::SpecialCasing;

constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kCapitalSigma = 0x3A3;
constexpr char32_t kFinalSigma = 0x3C2;

// A value above U+10FFFF gives 0, which reads as category Cn with no property set.
std::uint32_t properties(char32_t c) {
  if (c > kMaxCodePoint)
    return 0;
  // The last run that starts at or before c, whatever its properties.
  const std::uint32_t key = static_cast<std::uint32_t>(c) << 8 | 0xFF;
  const auto runs = unicode_data::kPropertyRuns;
  // For U+0041 the key is 0x41FF: an entry starting at U+0041 is not above it, one starting at
  // U+0042 (0x4200 or more) is. Stepping back one entry is valid because the first entry starts at
  // U+0000.
  const auto after = std::upper_bound(runs.begin(), runs.end(), key);
  return *(after - 1) & 0xFF;
}

char32_t simple_mapping(std::span<const CaseRun> runs, char32_t c) {
  const auto after = std::upper_bound(runs.begin(), runs.end(), c,
                                      [](char32_t v, const CaseRun& run) { return v < run.first; });
  if (after == runs.begin())
    return c;
  const CaseRun& run = *(after - 1);
  // In a run from U+0100 with stride 2, U+0102 is mapped, while U+0101 falls between the steps and
  // stays as it is.
  if (c > run.last || (c - run.first) % run.stride != 0)
    return c;
  return static_cast<char32_t>(static_cast<std::int32_t>(c) + run.delta);
}

void append_mapping(std::string& out, char32_t c, std::span<const SpecialCasing> special,
                    std::span<const CaseRun> runs) {
  const auto it =
      std::lower_bound(special.begin(), special.end(), c,
                       [](const SpecialCasing& entry, char32_t v) { return entry.code_point < v; });
  // A special casing replaces the simple mapping altogether, so the runs are consulted only when
  // no entry matches. The search needs the special table sorted by code point.
  if (it != special.end() && it->code_point == c) {
    for (const std::uint32_t m : it->mapping) {
      if (m == 0)
        break;
      utf8_append(out, m);
    }
    return;
  }
  utf8_append(out, simple_mapping(runs, c));
}

bool is_ascii(std::string_view text) {
  return std::ranges::all_of(text, [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

std::u32string decode_lossy(std::string_view text) {
  std::u32string out;
  // A code point takes at least one byte, so the byte count is enough room.
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const Utf8Step step = utf8_step(text, pos);
    out.push_back(step.valid ? step.code_point : kReplacement);
    pos += step.length;
  }
  return out;
}

// Whether a cased letter comes next in the direction from `from` (excluded), passing over
// case-ignorable characters; a character both cased and case-ignorable is passed over.
bool cased_letter_beside(std::u32string_view text, std::size_t from, bool forward) {
  std::size_t i = from;
  while (forward ? i + 1 < text.size() : i > 0) {
    i = forward ? i + 1 : i - 1;
    // The first character that is not case-ignorable settles the answer; nothing beyond it is
    // looked at.
    if (!is_case_ignorable(text[i]))
      return is_cased(text[i]);
  }
  return false;
}

std::string full_case(std::string_view text, bool lower) {
  std::string out;
  out.reserve(text.size());
  // Most texts (paths, rule names) are ASCII, whose letters map one to one without context.
  if (is_ascii(text)) {
    const char first = lower ? 'A' : 'a';
    // Upper and lower case ASCII letters differ only in bit 0x20: 'A' is 0x41 and 'a' is 0x61.
    for (const char ch : text)
      out.push_back(ch >= first && ch <= first + 25 ? static_cast<char>(ch ^ 0x20) : ch);
    return out;
  }
  const std::u32string code_points = decode_lossy(text);
  for (std::size_t i = 0; i < code_points.size(); ++i) {
    const char32_t c = code_points[i];
    if (!lower) {
      append_mapping(out, c, unicode_data::kSpecialUpper, unicode_data::kUpperRuns);
    } else if (c == kCapitalSigma && cased_letter_beside(code_points, i, false) &&
               !cased_letter_beside(code_points, i, true)) {
      // The last letter of "ΟΔΟΣ" has a cased letter before it and none after, so it becomes ς. A
      // Σ standing alone has none before it and goes through the tables.
      utf8_append(out, kFinalSigma);
    } else {
      append_mapping(out, c, unicode_data::kSpecialLower, unicode_data::kLowerRuns);
    }
  }
  return out;
}

}  // namespace

UnicodeCategory unicode_category(char32_t c) {
  return static_cast<UnicodeCategory>(properties(c) & unicode_data::kCategoryMask);
}

bool has_white_space_property(char32_t c) {
  return (properties(c) & unicode_data::kWhiteSpace) != 0;
}

bool is_letter_or_decimal_digit(char32_t c) {
  // Other number categories (Nl, No), such as Roman numerals and superscripts, do not count as
  // digits here.
  switch (unicode_category(c)) {
    case UnicodeCategory::Lu:
    case UnicodeCategory::Ll:
    case UnicodeCategory::Lt:
    case UnicodeCategory::Lm:
    case UnicodeCategory::Lo:
    case UnicodeCategory::Nd:
      return true;
    default:
      return false;
  }
}

bool is_cased(char32_t c) {
  return (properties(c) & unicode_data::kCased) != 0;
}

bool is_case_ignorable(char32_t c) {
  return (properties(c) & unicode_data::kCaseIgnorable) != 0;
}

std::string full_lower_case(std::string_view text) {
  return full_case(text, true);
}

std::string full_upper_case(std::string_view text) {
  return full_case(text, false);
}

}  // namespace kovra::core
