/*
 * Loads one KeyValues file through a chain of checks, each ending the read with its own VdfError
 * alternative: disk failure, size, encoding, then syntax. vdf_error_text turns such an error into
 * a sentence by visiting the variant, so an alternative without an overload stops the build.
 */
#include "platform/steam/vdf.h"

#include <fmt/format.h>

#include "core/encoding/utf8.h"
#include "platform/storage/files.h"

namespace kovra::platform {

std::string vdf_error_text(const VdfError& error) {
  struct Visitor {
    std::string operator()(const VdfIoError& io) const {
      return fmt::format("could not read the file: {}", io.error.text);
    }
    std::string operator()(const VdfTooLarge&) const {
      return fmt::format("the file is larger than {} bytes", kVdfMaxFileBytes);
    }
    std::string operator()(const VdfNotUtf8&) const { return "the file is not UTF-8 text"; }
    std::string operator()(const VdfDamaged& damaged) const {
      return fmt::format("the file is damaged: {}", vdf_syntax_text(damaged.error));
    }
  };
  return std::visit(Visitor{}, error);
}

std::expected<VdfValue, VdfError> read_vdf_file(const std::filesystem::path& path) {
  auto bytes = read_file_limited(path, kVdfMaxFileBytes);
  if (!bytes)
    return std::unexpected(VdfError{VdfIoError{bytes.error()}});
  // A read that succeeds without contents becomes a not-found error, which lets a caller such as
  // forget_workshop_item tell a missing file from a failing one.
  if (!*bytes)
    return std::unexpected(
        VdfError{VdfIoError{PlatformError::file_not_found("open", path_text(path))}});
  const std::string& text = **bytes;
  // A text of exactly 4194304 bytes still passes.
  if (text.size() > kVdfMaxFileBytes)
    return std::unexpected(VdfError{VdfTooLarge{}});
  if (!core::utf8_valid(text))
    return std::unexpected(VdfError{VdfNotUtf8{}});
  auto parsed = parse_vdf(text);
  if (!parsed)
    return std::unexpected(VdfError{VdfDamaged{parsed.error()}});
  return std::move(*parsed);
}

}  // namespace kovra::platform
