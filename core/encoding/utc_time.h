#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kovra::core {

// Reads "YYYY-MM-DDThh:mm:ssZ", optionally with "." and at least one fraction digit before the "Z",
// into Unix seconds (the fraction is dropped). No other form of RFC 3339 is taken: no lower-case
// letters, no offsets, no leap second, nothing before 1970.
[[nodiscard]] std::optional<std::uint64_t> parse_utc_timestamp(std::string_view text);

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar (month 1..12).
[[nodiscard]] std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);

}  // namespace kovra::core
