#pragma once

// The layout of the Unicode tables that the build generates from the Unicode Character Database
// (scripts/unicode_tables.py); only core/encoding/unicode_tables.cpp reads them.

#include <cstdint>
#include <span>
#include <string_view>

namespace kovra::core::unicode_data {

// The Unicode version of the data, such as "15.0.0".
extern const std::string_view kVersion;

// Property bits beside the general category (the low five bits) of a run.
inline constexpr std::uint32_t kCategoryMask = 0x1F;
inline constexpr std::uint32_t kWhiteSpace = 0x20;
inline constexpr std::uint32_t kCased = 0x40;
inline constexpr std::uint32_t kCaseIgnorable = 0x80;

// Each entry is `first << 8 | properties`: the properties hold from `first` up to the next entry's
// first code point. The first entry starts at U+0000.
extern const std::span<const std::uint32_t> kPropertyRuns;

// Simple case mappings as runs: every `stride`-th code point from `first` to `last` maps to itself
// plus `delta` (upper and lower case letters often alternate).
struct CaseRun {
  std::uint32_t first;
  std::uint32_t last;
  std::int32_t delta;
  std::uint32_t stride;
};
extern const std::span<const CaseRun> kLowerRuns;
extern const std::span<const CaseRun> kUpperRuns;

// The unconditional full mappings that differ from the simple ones; a mapping shorter than three
// code points ends with zeros.
struct SpecialCasing {
  std::uint32_t code_point;
  std::uint32_t mapping[3];
};
extern const std::span<const SpecialCasing> kSpecialLower;
extern const std::span<const SpecialCasing> kSpecialUpper;

}  // namespace kovra::core::unicode_data
