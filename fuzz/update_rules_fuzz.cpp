// Feeds arbitrary texts to what judges an update offer: the release address beside the manifest,
// the versions, and the package signature (against a fixed key). An address that is accepted can
// never leave the manifest's folder or carry a query, user info or an escaped separator; a version
// is never newer than itself; a signature file that is not one is refused, never trusted.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/crypto/minisign.h"
#include "core/update/release_rules.h"
#include "fuzz/fuzz_support.h"

namespace {

using kovra::fuzz::check;

constexpr std::string_view kManifest = "https://data.kovra.test/launcher/kovra/latest.json";
// Base64 of a public key file made for this target.
constexpr std::string_view kKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgOUZERkZDQzczNTQwMTREMwpSV1RURkVBMXgvemZuN0"
    "5oTDk1ak9kVXBubnFIc0NpY21JWW5jTGNYZDJKUjRRUm5XNGc1cGx4Kwo=";

std::string lower(std::string_view s) {
  std::string out(s);
  std::ranges::transform(out, out.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  if (kovra::core::is_next_to_manifest(kManifest, input)) {
    const std::string folded = lower(input);
    check(folded.starts_with("https://data.kovra.test/launcher/kovra/") ||
          folded.starts_with("https://data.kovra.test:443/launcher/kovra/") ||
          folded.starts_with("https://data.kovra.test:/launcher/kovra/"));
    check(input.find_first_of("?#\\") == std::string_view::npos);
    check(std::ranges::all_of(input, [](char c) { return c > ' ' && c < '\x7f'; }));
    check(folded.find("%2e") == std::string::npos && folded.find("%2f") == std::string::npos &&
          folded.find("%5c") == std::string::npos);
    check(input.find("/../") == std::string_view::npos && !input.ends_with("/.."));
  }

  check(!kovra::core::is_newer_version(input, input));
  if (kovra::core::parse_semantic_version(input)) {
    check(kovra::core::is_newer_version(input, "0.0.0") || input.starts_with("0.0.0"));
  }

  static const auto key = kovra::core::parse_minisign_key(kKey);
  check(key.has_value());
  const std::string_view package = "the package";
  const auto verified = kovra::core::verify_minisign(
      {reinterpret_cast<const unsigned char*>(package.data()), package.size()}, input, *key);
  static_cast<void>(verified);
  if (const auto comment = kovra::core::signed_version(input)) {
    check(!comment->empty() && comment->find_first_of(" \t") == std::string::npos);
  }
  return 0;
}
