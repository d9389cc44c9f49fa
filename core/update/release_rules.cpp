/*
 * Decides whether an offered release counts as newer than the running one and whether its download
 * address lies under the manifest's folder. The version side parses both texts into numbers and
 * pre-release identifiers, then compares them by precedence. The address side reduces both URLs to
 * a normalized authority and a raw path, then compares authorities exactly and paths by prefix.
 * Input that fails to parse ends in a plain false from both checks, so a malformed version or URL
 * never qualifies.
 */
#include "core/update/release_rules.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <tuple>

#include "core/records/text_ops.h"

namespace kovra::core {
namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::uint64_t> number(std::string_view s) {
  // "0" passes, but "01" and an empty part do not.
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  // Digits alone do not ensure a fit: 18446744073709551616 is one above the 64-bit maximum and is
  // refused here, not wrapped.
  if (error != std::errc{} || end != s.data() + s.size()) {
    return std::nullopt;
  }
  return value;
}

bool identifier_ok(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) {
    // The cast matters: a byte above 0x7f may be a negative char, which isalnum must not be given.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-';
  });
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::ranges::transform(out, out.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return out;
}

// The path is a view into the URL passed to https_address, so that text must outlive this struct;
// the authority is its own copy.
struct Address {
  std::string authority;  // host and port, lowercased, default port dropped
  std::string_view path;  // raw, "/" when empty
};

// https only; refuses user info, a query and a fragment.
std::optional<Address> https_address(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (url.size() < kScheme.size() || lower(url.substr(0, kScheme.size())) != kScheme) {
    return std::nullopt;
  }
  url.remove_prefix(kScheme.size());
  // Printable ASCII only: the address goes to the HTTP client as it stands.
  if (!std::ranges::all_of(url, [](char c) { return c > ' ' && c < '\x7f'; }) ||
      url.find_first_of("?#") != std::string_view::npos) {
    return std::nullopt;
  }
  const auto slash = url.find('/');
  // With no slash, the npos count takes the whole rest as the authority.
  const std::string_view authority = url.substr(0, slash);
  if (authority.empty() || authority.find('@') != std::string_view::npos ||
      authority.find('\\') != std::string_view::npos) {
    return std::nullopt;
  }
  Address out;
  out.authority = lower(authority);
  // "Host:443", "host:" and "host" all end up as "host", so equal servers compare equal however
  // the port is written.
  if (out.authority.ends_with(":443")) {
    out.authority.resize(out.authority.size() - 4);
  } else if (out.authority.ends_with(":")) {
    out.authority.pop_back();
  }
  out.path = slash == std::string_view::npos ? std::string_view("/") : url.substr(slash);
  return out;
}

// Needs a path starting with "/", as https_address supplies; the first character is skipped before
// splitting.
bool path_is_plain(std::string_view path) {
  if (path.find('\\') != std::string_view::npos) {
    return false;
  }
  // Folding case lets one lowercase list catch both "%2E" and "%2e".
  const std::string folded = lower(path);
  for (const std::string_view escaped : {"%2e", "%2f", "%5c"}) {
    if (folded.find(escaped) != std::string::npos) {
      return false;
    }
  }
  const auto segments = split_at(path.substr(1), '/');
  return std::ranges::none_of(segments, [](std::string_view s) { return s == "." || s == ".."; });
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  // The build part is cut off before looking for a dash, since it may contain one: "1.0.0+a-b" has
  // no pre-release.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    const auto build = split_at(text.substr(plus + 1), '.');
    if (!std::ranges::all_of(build, identifier_ok)) {
      return std::nullopt;
    }
    text = text.substr(0, plus);
  }
  SemanticVersion version;
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    for (const auto part : split_at(text.substr(dash + 1), '.')) {
      // A numeric identifier must also pass number(), so "1.0.0-01" is refused while "1.0.0-0a" is
      // accepted.
      if (!identifier_ok(part) || (all_digits(part) && !number(part))) {
        return std::nullopt;
      }
      version.prerelease.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  const auto core_parts = split_at(text, '.');
  if (core_parts.size() != 3) {
    return std::nullopt;
  }
  const auto major = number(core_parts[0]);
  const auto minor = number(core_parts[1]);
  const auto patch = number(core_parts[2]);
  if (!major || !minor || !patch) {
    return std::nullopt;
  }
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::strong_ordering compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
  if (const auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
      c != 0) {
    return c;
  }
  if (a.prerelease.empty() || b.prerelease.empty()) {
    return b.prerelease.size() == a.prerelease.size() ? std::strong_ordering::equal
           : a.prerelease.empty()                     ? std::strong_ordering::greater
                                                      : std::strong_ordering::less;
  }
  for (std::size_t i = 0; i < std::min(a.prerelease.size(), b.prerelease.size()); ++i) {
    const auto& x = a.prerelease[i];
    const auto& y = b.prerelease[i];
    const bool x_num = all_digits(x);
    const bool y_num = all_digits(y);
    std::strong_ordering c = std::strong_ordering::equal;
    if (x_num && y_num) {
      // Without leading zeros the longer number is the larger, so "9" sorts before "10" by length,
      // and equal lengths compare digit by digit.
      c = x.size() != y.size() ? x.size() <=> y.size() : x <=> y;
    } else if (x_num != y_num) {
      // A numeric identifier sorts below one with letters or dashes: "1.0.0-1" comes before
      // "1.0.0-alpha".
      c = x_num ? std::strong_ordering::less : std::strong_ordering::greater;
    } else {
      c = x <=> y;
    }
    if (c != 0) {
      return c;
    }
  }
  // All shared identifiers are equal, so the longer list wins: "alpha" comes before "alpha.1".
  return a.prerelease.size() <=> b.prerelease.size();
}

bool is_newer_version(std::string_view offered, std::string_view running) {
  const auto a = parse_semantic_version(offered);
  const auto b = parse_semantic_version(running);
  return a && b && compare_versions(*a, *b) == std::strong_ordering::greater;
}

bool is_next_to_manifest(std::string_view manifest_url, std::string_view release_url) {
  const auto manifest = https_address(manifest_url);
  const auto release = https_address(release_url);
  if (!manifest || !release || manifest->authority != release->authority ||
      !path_is_plain(release->path)) {
    return false;
  }
  // The folder keeps its final slash: "/a/b/manifest.json" gives "/a/b/", which "/a/bc/file" does
  // not match. The size test below refuses the bare folder itself.
  const std::string_view folder = manifest->path.substr(0, manifest->path.rfind('/') + 1);
  return release->path.starts_with(folder) && release->path.size() > folder.size();
}

}  // namespace kovra::core
