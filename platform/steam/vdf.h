#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <variant>

#include "core/steam/vdf.h"
#include "platform/base/error.h"

namespace kovra::platform {

// Steam's KeyValues text files (".vdf", ".acf") read from disk; the parser is core's.
using core::next_vdf_token;
using core::parse_vdf;
using core::quote_vdf_text;
using core::vdf_child;
using core::vdf_child_text;
using core::vdf_syntax_text;
using core::VdfNode;
using core::VdfObject;
using core::VdfSyntaxError;
using core::VdfToken;
using core::VdfValue;
using core::write_vdf;

inline constexpr std::uint64_t kVdfMaxFileBytes = 4194304;

struct VdfIoError {
  PlatformError error;  // a missing file is ErrorKind::NotFound
  friend bool operator==(const VdfIoError&, const VdfIoError&) = default;
};
struct VdfTooLarge {
  friend bool operator==(const VdfTooLarge&, const VdfTooLarge&) = default;
};
struct VdfNotUtf8 {
  friend bool operator==(const VdfNotUtf8&, const VdfNotUtf8&) = default;
};
struct VdfDamaged {
  VdfSyntaxError error;
  friend bool operator==(const VdfDamaged&, const VdfDamaged&) = default;
};
using VdfError = std::variant<VdfIoError, VdfTooLarge, VdfNotUtf8, VdfDamaged>;

[[nodiscard]] std::string vdf_error_text(const VdfError& error);

// Reads, checks the limits and the encoding, and parses one file. The result is an object of the
// top-level nodes.
[[nodiscard]] std::expected<VdfValue, VdfError> read_vdf_file(const std::filesystem::path& path);

}  // namespace kovra::platform
