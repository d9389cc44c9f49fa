#include "core/encoding/unicode_tables.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "core/encoding/debug_text.h"
#include "core/encoding/unicode_data.h"
#include "tests/support/code_points.h"

// ICU, built on the same Unicode version as the tables' data, is the reference: every answer of the
// tables is compared with ICU's for every code point.

namespace kovra::core {
namespace {

using test::chars;

constexpr char32_t kLast = 0x10FFFF;

bool is_surrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

std::string icu_case(std::string_view text, bool lower) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  if (lower)
    u.toLower(icu::Locale::getRoot());
  else
    u.toUpper(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

// Collects the differences, so that a broken table reports a few code points, not a million.
struct Differences {
  std::vector<std::string> found;
  void add(std::string what) { found.push_back(std::move(what)); }
  std::string shown() const {
    std::string out = fmt::format("{} differences", found.size());
    for (std::size_t i = 0; i < found.size() && i < 20; ++i)
      out += "\n  " + found[i];
    return out;
  }
};

UnicodeCategory from_icu(std::int8_t type) {
  switch (type) {
    case U_UNASSIGNED:
      return UnicodeCategory::Cn;
    case U_UPPERCASE_LETTER:
      return UnicodeCategory::Lu;
    case U_LOWERCASE_LETTER:
      return UnicodeCategory::Ll;
    case U_TITLECASE_LETTER:
      return UnicodeCategory::Lt;
    case U_MODIFIER_LETTER:
      return UnicodeCategory::Lm;
    case U_OTHER_LETTER:
      return UnicodeCategory::Lo;
    case U_NON_SPACING_MARK:
      return UnicodeCategory::Mn;
    case U_COMBINING_SPACING_MARK:
      return UnicodeCategory::Mc;
    case U_ENCLOSING_MARK:
      return UnicodeCategory::Me;
    case U_DECIMAL_DIGIT_NUMBER:
      return UnicodeCategory::Nd;
    case U_LETTER_NUMBER:
      return UnicodeCategory::Nl;
    case U_OTHER_NUMBER:
      return UnicodeCategory::No;
    case U_CONNECTOR_PUNCTUATION:
      return UnicodeCategory::Pc;
    case U_DASH_PUNCTUATION:
      return UnicodeCategory::Pd;
    case U_START_PUNCTUATION:
      return UnicodeCategory::Ps;
    case U_END_PUNCTUATION:
      return UnicodeCategory::Pe;
    case U_INITIAL_PUNCTUATION:
      return UnicodeCategory::Pi;
    case U_FINAL_PUNCTUATION:
      return UnicodeCategory::Pf;
    case U_OTHER_PUNCTUATION:
      return UnicodeCategory::Po;
    case U_MATH_SYMBOL:
      return UnicodeCategory::Sm;
    case U_CURRENCY_SYMBOL:
      return UnicodeCategory::Sc;
    case U_MODIFIER_SYMBOL:
      return UnicodeCategory::Sk;
    case U_OTHER_SYMBOL:
      return UnicodeCategory::So;
    case U_SPACE_SEPARATOR:
      return UnicodeCategory::Zs;
    case U_LINE_SEPARATOR:
      return UnicodeCategory::Zl;
    case U_PARAGRAPH_SEPARATOR:
      return UnicodeCategory::Zp;
    case U_CONTROL_CHAR:
      return UnicodeCategory::Cc;
    case U_FORMAT_CHAR:
      return UnicodeCategory::Cf;
    case U_SURROGATE:
      return UnicodeCategory::Cs;
    case U_PRIVATE_USE_CHAR:
      return UnicodeCategory::Co;
    default:
      ADD_FAILURE() << "unknown ICU category " << int{type};
      return UnicodeCategory::Cn;
  }
}

// The comparisons below hold only between the same versions of Unicode.
TEST(UnicodeTables, TheDataIsOfIcusUnicodeVersion) {
  UVersionInfo version;
  u_getUnicodeVersion(version);
  EXPECT_EQ(unicode_data::kVersion, fmt::format("{}.{}.{}", version[0], version[1], version[2]));
}

TEST(UnicodeTables, PropertiesMatchIcuForEveryCodePoint) {
  Differences differences;
  for (char32_t c = 0; c <= kLast; ++c) {
    const auto u = static_cast<UChar32>(c);
    const auto note = [&](std::string_view what, bool ours, bool icu) {
      if (ours != icu)
        differences.add(fmt::format("U+{:04X} {}: {} against ICU's {}",
                                    static_cast<std::uint32_t>(c), what, ours, icu));
    };
    const UnicodeCategory category = unicode_category(c);
    const UnicodeCategory icu_category = from_icu(u_charType(u));
    if (category != icu_category)
      differences.add(fmt::format("U+{:04X} category {} against ICU's {}",
                                  static_cast<std::uint32_t>(c), static_cast<int>(category),
                                  static_cast<int>(icu_category)));
    note("alphanumeric", is_letter_or_decimal_digit(c), u_isalnum(u) != 0);
    note("white space", has_white_space_property(c), u_isUWhiteSpace(u) != 0);
    note("White_Space", has_white_space_property(c),
         u_hasBinaryProperty(u, UCHAR_WHITE_SPACE) != 0);
    note("Cased", is_cased(c), u_hasBinaryProperty(u, UCHAR_CASED) != 0);
    note("Case_Ignorable", is_case_ignorable(c), u_hasBinaryProperty(u, UCHAR_CASE_IGNORABLE) != 0);
  }
  EXPECT_TRUE(differences.found.empty()) << differences.shown();
  EXPECT_EQ(unicode_category(kLast + 1), UnicodeCategory::Cn);
  EXPECT_FALSE(has_white_space_property(0xFFFFFFFF));
}

TEST(UnicodeTables, CaseMappingsMatchIcuForEveryCodePoint) {
  Differences differences;
  for (char32_t c = 0; c <= kLast; ++c) {
    if (is_surrogate(c))
      continue;  // UTF-8 cannot carry them
    const std::string text = chars(std::u32string(1, c));
    for (const bool lower : {true, false}) {
      const std::string ours = lower ? full_lower_case(text) : full_upper_case(text);
      const std::string icu = icu_case(text, lower);
      if (ours != icu)
        differences.add(fmt::format("U+{:04X} {}: {} against ICU's {}",
                                    static_cast<std::uint32_t>(c), lower ? "lower" : "upper",
                                    debug_quoted(ours), debug_quoted(icu)));
    }
  }
  EXPECT_TRUE(differences.found.empty()) << differences.shown();
}

// Every code point before and after a capital sigma, alone and between Latin capitals: whether it
// is cased, passed over as case-ignorable or ends the context decides the final form.
TEST(UnicodeTables, FinalSigmaMatchesIcuBesideEveryCodePoint) {
  Differences differences;
  for (char32_t c = 0; c <= kLast; ++c) {
    if (is_surrogate(c))
      continue;
    const std::u32string contexts[] = {
        std::u32string(1, c) + U"Σ",
        U"A" + std::u32string(1, c) + U"Σ",
        U"AΣ" + std::u32string(1, c),
        U"AΣ" + std::u32string(1, c) + U"A",
    };
    for (const std::u32string& context : contexts) {
      const std::string text = chars(context);
      const std::string ours = full_lower_case(text);
      const std::string icu = icu_case(text, true);
      if (ours != icu)
        differences.add(fmt::format("{}: {} against ICU's {}", debug_quoted(text),
                                    debug_quoted(ours), debug_quoted(icu)));
    }
  }
  EXPECT_TRUE(differences.found.empty()) << differences.shown();
}

TEST(UnicodeTables, CaseMappingOfTexts) {
  struct Case {
    std::string text;
    bool lower;
    std::string expected;
  };
  const Case cases[] = {
      {"ΣΑΣ ΟΔΟΣ", true, "σας οδος"},
      {"Σ", true, "σ"},                // no cased letter before it
      {"ΑΣ.", true, "ας."},            // a full stop ends the word
      {"ΑΣ1", true, "ας1"},            // a digit is not cased
      {"ΑΣΑ", true, "ασα"},            // inside a word
      {"Α'Σ", true, "α'ς"},            // the apostrophe is passed over before ...
      {"ΑΣ'Α", true, "ασ'α"},          // ... and after
      {"Α\u0301Σ", true, "α\u0301ς"},  // so is a combining accent
      {"AΣ", true, "aς"},
      {"ʰΣ", true, "ʰσ"},  // a modifier letter is cased and case-ignorable: passed over // any
                           // cased letter counts, not only Greek
      {"ΑΣ\xff", true, "ας\xef\xbf\xbd"},  // an ill-formed byte ends the word like any character
      {"ΑΣ", false, "ΑΣ"},
      {"σας ς", false, "ΣΑΣ Σ"},
      {"Straße", false, "STRASSE"},
      {"ẞ", true, "ß"},
      {"İ", true, "i\u0307"},
      {"ŉ", false, "ʼN"},
      {"ﬃ ﬁ ﬆ", false, "FFI FI ST"},
      {"ﬃ", true, "ﬃ"},
      {"ᾳ", false, "ΑΙ"},
      {"ǅ", true, "ǆ"},
      {"ǅ", false, "Ǆ"},
      {"Ⓐ", true, "ⓐ"},
      {"𐐀", true, "𐐨"},
      {"PLAIN ascii 1", true, "plain ascii 1"},
      {"PLAIN ascii 1", false, "PLAIN ASCII 1"},
      {"", true, ""},
      // Ill-formed parts: one U+FFFD for each maximal prefix of a sequence that could be valid.
      {"a\xed\xa0\x80", true, "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"\xf0\x9f", false, "\xef\xbf\xbd"},
      {"\xc3\xc3\x84", true, "\xef\xbf\xbd\xc3\xa4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.lower ? full_lower_case(c.text) : full_upper_case(c.text), c.expected) << c.text;
    EXPECT_EQ(icu_case(c.text, c.lower), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace kovra::core
