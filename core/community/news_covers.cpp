/*
 * Decides which news covers may be fetched and under what names they are cached, and keeps the
 * read marks in step with the loaded feeds. A cover link first passes the feed's own link check,
 * then its host is tested for local names and for IPv4 addresses in any numeric spelling. Only
 * links that pass both reach wanted_covers, which merges the newest of each feed. Read marks are
 * strings made of source and post id, so both feeds share one set. Image types are told from
 * leading bytes alone.
 */
#include "core/community/news_covers.h"

#include <algorithm>
#include <array>

#include "core/community/newest_first.h"
#include "core/encoding/base64.h"
#include "core/network/address_scope.h"

namespace kovra::core {
namespace {

// The standard offset basis and prime of 64-bit FNV-1a. Cache names are built from this hash, so
// other values would give every cached cover a new name.
constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;
constexpr std::size_t kHashDigits = 16;
// The longest post id, a dash and the hash digits: 100 + 1 + 16 = 117.
constexpr std::size_t kMaxCoverNameBytes = 117;

// Neither of these literals may contain a zero byte, because the view takes its length by scanning
// for the terminator.
constexpr std::string_view kJpegStart = "\xFF\xD8\xFF";
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1A\n";

// Lower case is enough: accepted hosts hold no capitals, and cache names are written with
// lower-case digits.
bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// One part of a numeric host as URL parsers read it: "0x" hexadecimal, a leading "0" octal, else
// decimal. None when it does not read or does not fit 32 bits.
std::optional<std::uint32_t> host_number(std::string_view part) {
  // A lone "0" stays decimal, "010" reads as 8, and "0x" with nothing after it reads as 0.
  unsigned base = 10;
  if (part.size() >= 2 && part.starts_with("0x")) {
    base = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part.front() == '0') {
    base = 8;
    part.remove_prefix(1);
  }
  std::uint64_t n = 0;
  for (const char c : part) {
    // Starting at `base` makes any character that is no digit fail the test below, as does an 8 in
    // an octal part.
    unsigned digit = base;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a') + 10;
    if (digit >= base)
      return std::nullopt;
    n = n * base + digit;
    // Checking after each digit keeps n within 32 bits, so the next multiplication cannot overflow
    // 64.
    if (n > 0xFFFFFFFFULL)
      return std::nullopt;
  }
  return static_cast<std::uint32_t>(n);
}

// URL parsers take a host whose last label is a number as an IPv4 address, in any of the forms
// "127.0.0.1", "127.1", "2130706433" or "0x7f.1".
bool ends_in_number(std::string_view host) {
  // Without a dot, rfind yields npos and npos + 1 wraps to 0, so the whole host is the last label.
  const std::string_view last = host.substr(host.rfind('.') + 1);
  if (last.starts_with("0x"))
    return std::ranges::all_of(last.substr(2), is_hex_digit);
  return !last.empty() && std::ranges::all_of(last, [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::uint32_t> numeric_host_address(std::string_view host) {
  std::array<std::uint32_t, 4> parts{};
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = host.find('.', start);
    const auto n = host_number(host.substr(start, dot - start));
    // A fifth part is refused here, before it could be written past the array.
    if (!n || count == parts.size())
      return std::nullopt;
    parts[count++] = *n;
    if (dot == std::string_view::npos)
      break;
    start = dot + 1;
  }
  std::uint64_t address = 0;
  // Each part but the last fills one byte from the top, and the last fills all that remain:
  // "127.1" becomes 127 << 24 | 1, which is 0x7F000001.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (parts[i] > 0xFF)
      return std::nullopt;
    address |= std::uint64_t{parts[i]} << (8 * (3 - i));
  }
  // One part leaves 32 bits for the last, two leave 24, four leave 8. The test for less than 32
  // avoids shifting a 32-bit value by its full width, which is undefined.
  const unsigned last_bits = 8 * static_cast<unsigned>(5 - count);
  if (last_bits < 32 && parts[count - 1] >> last_bits != 0)
    return std::nullopt;
  return static_cast<std::uint32_t>(address | parts[count - 1]);
}

bool is_local_host(std::string_view host) {
  if (host == "localhost" || host.ends_with(".localhost"))
    return true;
  if (!ends_in_number(host))
    return false;
  const auto address = numeric_host_address(host);
  return !address || is_local_ipv4(*address);
}

}  // namespace

std::string_view news_source_text(NewsSource source) {
  return source == NewsSource::Site ? "site" : "steam";
}

std::string news_post_key(const FeedPost& post) {
  std::string key(news_source_text(post.source));
  key.push_back(':');
  key += post.id;
  return key;
}

std::set<std::string> post_key_set(std::span<const FeedPost> posts) {
  std::set<std::string> keys;
  for (const FeedPost& post : posts)
    keys.insert(news_post_key(post));
  return keys;
}

bool is_post_unread(const ReadState& state, const FeedPost& post) {
  return !state.read.contains(news_post_key(post));
}

bool sync_read_marks(ReadState& state, NewsSource source, std::span<const FeedPost> posts) {
  std::set<std::string> keys = post_key_set(posts);
  const std::size_t seen_before = state.seen_feeds.size();
  const std::size_t read_before = state.read.size();
  // The insert succeeds only on the first load of this source. The merge then adds to the marks
  // already present.
  if (state.seen_feeds.insert(source).second) {
    state.read.merge(keys);
  } else {
    // The prefix limits the clean-up to this feed, leaving the other's marks alone. An empty load
    // drops all marks of its feed.
    const std::string prefix = std::string(news_source_text(source)) + ":";
    std::erase_if(state.read, [&](const std::string& key) {
      return key.starts_with(prefix) && !keys.contains(key);
    });
  }
  // Comparing sizes is enough, because each branch either only adds marks or only removes them.
  return state.seen_feeds.size() != seen_before || state.read.size() != read_before;
}

std::uint64_t fnv1a64(std::string_view bytes) {
  std::uint64_t hash = kFnvOffset;
  for (const char c : bytes) {
    // Where char is signed, a byte from 0x80 up would otherwise be sign-extended and alter the
    // upper bits of the hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= kFnvPrime;
  }
  return hash;
}

std::string cover_cache_name(std::string_view key, std::string_view address) {
  static constexpr std::string_view kDigits = "0123456789abcdef";
  std::string name(key);
  name.push_back('-');
  const std::uint64_t hash = fnv1a64(address);
  // Goes from the highest four bits to the lowest and keeps leading zeros, so the name always ends
  // in 16 digits.
  for (std::size_t i = kHashDigits; i-- > 0;)
    name.push_back(kDigits[(hash >> (4 * i)) & 0xF]);
  return name;
}

bool is_cover_cache_name(std::string_view text) {
  // The last dash is the separator, since a post id may hold dashes itself.
  const std::size_t dash = text.rfind('-');
  if (text.size() > kMaxCoverNameBytes || dash == std::string_view::npos)
    return false;
  const std::string_view digits = text.substr(dash + 1);
  return is_site_post_id(text.substr(0, dash)) && digits.size() == kHashDigits &&
         std::ranges::all_of(digits, is_hex_digit);
}

bool is_fetchable_cover_url(std::string_view address) {
  const auto host = check_news_link(address);
  return host && !is_local_host(*host);
}

CoverFetchRoute cover_fetch_route(std::string_view address,
                                  std::span<const std::string> admitted_origins) {
  for (const auto& origin : admitted_origins) {
    // The slash after the origin stops a longer host name that merely begins with the same text
    // from matching, and the size test keeps that index in range. A match skips the link and host
    // checks below.
    if (origin.starts_with("https://") && address.size() > origin.size() &&
        address.starts_with(origin) && address[origin.size()] == '/') {
      return CoverFetchRoute::Admitted;
    }
  }
  return is_fetchable_cover_url(address) ? CoverFetchRoute::PublicOnly : CoverFetchRoute::Refused;
}

std::optional<WantedCover> post_cover(const FeedPost& post) {
  if (!post.cover || !is_fetchable_cover_url(*post.cover))
    return std::nullopt;
  return WantedCover{*post.cover, cover_cache_name(post.id, *post.cover)};
}

std::vector<WantedCover> wanted_covers(std::span<const std::span<const FeedPost>> feeds,
                                       std::size_t limit) {
  std::vector<const FeedPost*> chosen;
  for (const auto feed : feeds) {
    std::vector<const FeedPost*> with_cover;
    for (const FeedPost& post : feed) {
      if (post.cover && is_fetchable_cover_url(*post.cover))
        with_cover.push_back(&post);
    }
    sort_newest_first(with_cover, [](const FeedPost* p) { return p->date; });
    // The minimum matters: resizing to a larger limit would append null pointers.
    with_cover.resize(std::min(with_cover.size(), limit));
    chosen.insert(chosen.end(), with_cover.begin(), with_cover.end());
  }
  // Equal dates keep the order in which the feeds were passed, since the sort preserves it.
  sort_newest_first(chosen, [](const FeedPost* p) { return p->date; });
  std::vector<WantedCover> covers;
  covers.reserve(chosen.size());
  // The dereference relies on `chosen` holding only posts that passed the same test post_cover
  // makes.
  for (const FeedPost* post : chosen)
    covers.push_back(*post_cover(*post));
  return covers;
}

std::optional<std::string_view> image_mime_type(std::string_view bytes) {
  if (bytes.starts_with(kJpegStart))
    return "image/jpeg";
  if (bytes.starts_with(kPngSignature))
    return "image/png";
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a"))
    return "image/gif";
  // Bytes 4 to 7 hold the RIFF size and are skipped. At least 12 bytes are needed to reach the
  // "WEBP" mark.
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP")
    return "image/webp";
  return std::nullopt;
}

std::optional<std::string> image_data_url(std::string_view bytes) {
  std::string_view subtype;
  if (bytes.starts_with(kPngSignature)) {
    subtype = "png";
  } else if (bytes.starts_with(kJpegStart)) {
    subtype = "jpeg";
  } else {
    return std::nullopt;
  }
  // The limit applies to the image itself, before base64 makes it about a third longer.
  if (bytes.size() > kMaxDataImageBytes)
    return std::nullopt;
  std::string url = "data:image/";
  url += subtype;
  url += ";base64,";
  url += encode_base64(bytes);
  return url;
}

}  // namespace kovra::core
