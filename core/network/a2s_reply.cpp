/*
 * Turns raw datagrams from a game server into server info and a mod list. take_datagram strips the
 * framing and collects split parts in the caller's SplitState until a payload is whole. An info
 * payload then goes to parse_info_payload, which also draws the world time from the keywords. A
 * rules payload goes to mod_blob_from_rules, and the blob it returns to parse_mod_blob. The
 * payload readers move through their bytes with a bounds-checked cursor and give up at the first
 * shortfall in a required field.
 */
#include "core/network/a2s_reply.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>

#include "core/encoding/utf8.h"

namespace kovra::core {

namespace {

// A forward-only reader over a reply; every read reports a shortfall instead of running past the
// end.
class Cursor {
 public:
  // The start position must not lie beyond the data, because bytes() subtracts it from the size
  // without a sign. The callers check the payload's length before they construct a cursor.
  explicit Cursor(std::string_view data, std::size_t pos = 0) : data_(data), pos_(pos) {}

  // Returns the text without its terminating zero and moves past that zero. An empty string is a
  // valid result; a missing terminator gives none and leaves the position where it was.
  std::optional<std::string_view> c_string() {
    if (pos_ > data_.size())
      return std::nullopt;
    const auto end = data_.find('\0', pos_);
    if (end == std::string_view::npos)
      return std::nullopt;
    const std::string_view out = data_.substr(pos_, end - pos_);
    pos_ = end + 1;
    return out;
  }

  std::optional<std::string_view> bytes(std::size_t count) {
    // Comparing against what remains, rather than adding count to the position, keeps a large
    // count from overflowing.
    if (data_.size() - pos_ < count)
      return std::nullopt;
    const std::string_view out = data_.substr(pos_, count);
    pos_ += count;
    return out;
  }

  std::optional<std::uint8_t> byte() {
    const auto one = bytes(1);
    if (!one)
      return std::nullopt;
    return static_cast<std::uint8_t>((*one)[0]);
  }

  // Bytes behind their length byte.
  std::optional<std::string_view> sized() {
    const auto length = byte();
    if (!length)
      return std::nullopt;
    // The length byte stays consumed even when the bytes behind it fall short, so a failed read
    // cannot be retried from the same cursor.
    return bytes(*length);
  }

  [[nodiscard]] bool at_end() const { return pos_ >= data_.size(); }

 private:
  // A view, not a copy: the reply must outlive the cursor and the views it hands out.
  std::string_view data_;
  std::size_t pos_;
};

// Starts at the last byte, so 34 12 (hexadecimal) becomes 0x1234. No bytes give 0. The unsigned
// cast keeps bytes from 0x80 up from spreading their sign over the higher bits.
std::uint64_t little_endian(std::string_view bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;)
    value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

A2sReplyError reply_error(std::string_view text) {
  return A2sReplyError{std::string(text)};
}
A2sReplyError bad_info() {
  return reply_error(kBadInfoText);
}
A2sReplyError bad_rules() {
  return reply_error(kBadRulesText);
}

// What a server sends after its mod entries: the names of its signature keys, then a description;
// either may be missing from the end. True when the blob ends where they end.
bool ends_after_signatures(Cursor& cursor) {
  if (cursor.at_end())
    return true;
  // The end was ruled out just above, so this byte exists and can be dereferenced below without a
  // check.
  const auto signatures = cursor.byte();
  for (unsigned i = 0; i < *signatures; ++i) {
    if (!cursor.sized())
      return false;
  }
  if (cursor.at_end())
    return true;
  return cursor.sized() && cursor.at_end();
}

// A speed piece: a decimal floating-point number from 0 to 64, times ten, rounded half away from
// zero.
std::optional<std::uint16_t> parse_speed(std::string_view text) {
  // from_chars does not accept a leading plus, so it is removed here. A second sign is then
  // refused, or "+-0" would be read as a valid zero.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('+') || text.starts_with('-'))
      return std::nullopt;
  }
  float value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size())
    return std::nullopt;
  // Written as a negated range so that NaN, which from_chars can produce and which fails both
  // comparisons, is refused too.
  if (!(value >= 0.0f && value <= 64.0f))
    return std::nullopt;
  // For example, 4.5 becomes 45 and 0.25 becomes 3. The largest accepted speed, 64, gives 640,
  // well inside 16 bits.
  const float scaled = std::round(value * 10.0f);
  return static_cast<std::uint16_t>(std::clamp(scaled, 0.0f, 65535.0f));
}

// Takes digits with at most one leading plus: "08" gives 8, while "65536" overflows in from_chars
// and gives none.
std::optional<std::uint16_t> parse_u16(std::string_view text) {
  if (text.starts_with('+'))
    text.remove_prefix(1);
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint16_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

}  // namespace

// The match is on the exact text, so a new kind of unreadable reply is recognised only once its
// constant is added here.
bool unreadable_reply_text(std::string_view text) {
  return text == kBadInfoText || text == kBadRulesText || text == kShortSplitText ||
         text == kOversizedSplitText;
}

std::optional<std::expected<std::string, A2sReplyError>> take_datagram(std::string_view datagram,
                                                                       SplitState& split) {
  // A single reply is returned at once and leaves the split state untouched.
  if (datagram.size() >= 4 && datagram.starts_with("\xFF\xFF\xFF\xFF")) {
    return std::string(datagram.substr(4));
  }
  if (datagram.size() < 12 || !datagram.starts_with("\xFE\xFF\xFF\xFF"))
    return std::nullopt;

  // The first split part fixes the id for this try. Parts with another id are ignored rather than
  // treated as errors, so a stray reply does not end the query.
  std::array<char, 4> id{};
  std::ranges::copy(datagram.substr(4, 4), id.begin());
  if (!split.id) {
    split.id = id;
  } else if (*split.id != id) {
    return std::nullopt;
  }
  const auto total = static_cast<std::uint8_t>(datagram[8]);
  const auto number = static_cast<std::uint8_t>(datagram[9]);
  // Refused before the slots are sized, so the announced number cannot cause a larger allocation.
  if (total > kA2sMaxSplitParts)
    return std::unexpected(reply_error(kOversizedSplitText));
  // A part announcing a different total restarts the collection: parts held so far are dropped,
  // and the byte count must return to zero with them.
  if (total != split.slots.size()) {
    split.slots.assign(total, std::nullopt);
    split.bytes = 0;
  }
  if (number < total) {
    std::optional<std::string>& slot = split.slots[number];
    const std::string_view part = datagram.substr(12);
    // A repeated part replaces the earlier one, so the old size is taken off first: a 1000-byte
    // part sent twice still counts as 1000.
    split.bytes = split.bytes - (slot ? slot->size() : 0) + part.size();
    if (split.bytes > kA2sMaxReplyBytes)
      return std::unexpected(reply_error(kOversizedSplitText));
    slot = std::string(part);
  }
  // An announced total of zero leaves no slots, so this test passes and the empty result is
  // reported below as a short split reply.
  if (!std::ranges::all_of(split.slots, [](const auto& slot) { return slot.has_value(); }))
    return std::nullopt;

  std::string joined;
  for (const auto& slot : split.slots)
    joined += *slot;
  // The joined parts begin with a four-byte header of their own, which is dropped without being
  // compared. Exactly four bytes give an empty payload.
  if (joined.size() <= 3)
    return std::unexpected(reply_error(kShortSplitText));
  return joined.substr(4);
}

// "etm4.5,entm2,08:30" gives day 45, night 20 and minute 510. Pieces may come in any order, and
// unknown ones are skipped. A later speed piece replaces an earlier one, even when it does not
// parse.
std::optional<WorldTime> parse_server_tags(std::string_view keywords) {
  std::optional<std::uint16_t> day;
  std::optional<std::uint16_t> night;
  std::optional<std::uint16_t> minute;
  std::size_t start = 0;
  while (start <= keywords.size()) {
    const auto comma = keywords.find(',', start);
    const std::size_t end = comma == std::string_view::npos ? keywords.size() : comma;
    const std::string_view piece = keywords.substr(start, end - start);
    if (piece.size() >= 4 && piece.starts_with("entm")) {
      night = parse_speed(piece.substr(4));
    } else if (piece.size() >= 3 && piece.starts_with("etm")) {
      day = parse_speed(piece.substr(3));
    } else if (const auto colon = piece.find(':'); colon != std::string_view::npos) {
      const auto hour = parse_u16(piece.substr(0, colon));
      const auto min = parse_u16(piece.substr(colon + 1));
      // An hour or minute out of range leaves an earlier valid time in place.
      if (hour && min && *hour <= 23 && *min <= 59)
        minute = static_cast<std::uint16_t>(*hour * 60 + *min);
    }
    if (comma == std::string_view::npos)
      break;
    start = comma + 1;
  }
  if (!day || !night || !minute)
    return std::nullopt;
  return WorldTime{*minute, *day, *night};
}

std::expected<A2sInfo, A2sReplyError> parse_info_payload(std::string_view payload,
                                                         std::uint32_t ping_ms) {
  // The framing is already gone, so the type letter comes first. The byte after it is skipped
  // unread.
  if (payload.size() < 2 || payload[0] != 'I')
    return std::unexpected(bad_info());
  Cursor cursor(payload, 2);
  const auto name = cursor.c_string();
  const auto map = cursor.c_string();
  const auto folder = cursor.c_string();
  const auto game = cursor.c_string();
  if (!name || !map || !folder || !game)
    return std::unexpected(bad_info());
  const auto fixed =
      cursor.bytes(9);  // app id, players, max players, bots, type, environment, visibility, VAC
  if (!fixed)
    return std::unexpected(bad_info());
  const auto version = cursor.c_string();
  if (!version)
    return std::unexpected(bad_info());

  A2sInfo info;
  info.name = utf8_lossy(*name);
  info.map = utf8_lossy(*map);
  // The cast through an unsigned byte keeps counts above 127 from turning negative.
  info.players = static_cast<std::uint8_t>((*fixed)[2]);
  info.max_players = static_cast<std::uint8_t>((*fixed)[3]);
  info.ping_ms = ping_ms;
  info.version = utf8_lossy(*version);

  // The extra data is optional; any shortfall in it only means there are no keywords.
  const auto keywords = [&]() -> std::optional<std::string_view> {
    // The flags announce optional fields in a fixed order, and those before the keywords must be
    // stepped over by their exact size. With flags 0xA0, two bytes are skipped and the keywords
    // follow; a wrong skip would read other data as keywords.
    const auto flags = cursor.byte();
    if (!flags)
      return std::nullopt;
    if ((*flags & 0x80) && !cursor.bytes(2))
      return std::nullopt;
    if ((*flags & 0x10) && !cursor.bytes(8))
      return std::nullopt;
    if ((*flags & 0x40) && (!cursor.bytes(2) || !cursor.c_string()))
      return std::nullopt;
    if (!(*flags & 0x20))
      return std::nullopt;
    return cursor.c_string();
  }();
  if (keywords)
    info.world_time = parse_server_tags(utf8_lossy(*keywords));
  return info;
}

std::expected<std::string, A2sReplyError> mod_blob_from_rules(std::string_view payload) {
  if (payload.size() < 3 || payload[0] != 'E')
    return std::unexpected(bad_rules());
  const auto count = little_endian(payload.substr(1, 2));
  if (count > kA2sMaxRules)
    return std::unexpected(bad_rules());
  Cursor cursor(payload, 3);
  struct Piece {
    // The name's two bytes read as a number, so the bytes 01 02 give 513.
    std::uint16_t key;
    std::size_t order;  // equal keys keep the reply's order
    std::string_view value;
  };
  std::vector<Piece> pieces;
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto name = cursor.c_string();
    const auto value = cursor.c_string();
    // A reply that ends before its declared count is refused outright, since a missing piece would
    // shift everything behind it in the blob.
    if (!name || !value)
      return std::unexpected(bad_rules());
    // Rules with names of another length are read only to move past them.
    if (name->size() == 2) {
      pieces.push_back({static_cast<std::uint16_t>(little_endian(*name)), pieces.size(), *value});
    }
  }
  // ranges::sort is not stable, so the arrival number is part of the sort key.
  std::ranges::sort(pieces, {},
                    [](const Piece& piece) { return std::pair(piece.key, piece.order); });
  std::string joined;
  for (const Piece& piece : pieces)
    joined += piece.value;
  // Unescaping waits until the values are joined, because an escape pair may be split between two
  // of them.
  return unescape_mod_blob(joined);
}

std::string unescape_mod_blob(std::string_view joined) {
  std::string out;
  out.reserve(joined.size());
  for (std::size_t i = 0; i < joined.size(); ++i) {
    // The pairs 01 01, 01 02 and 01 03 become 01, 00 and FF. Both bytes are consumed, so 01 01 02
    // gives 01 02 and the second 01 does not start a new pair. A lone 01 at the end, or one before
    // another byte, is copied as it is.
    if (joined[i] == '\x01' && i + 1 < joined.size()) {
      const char next = joined[i + 1];
      if (next == '\x01' || next == '\x02' || next == '\x03') {
        out.push_back(next == '\x01' ? '\x01' : next == '\x02' ? '\x00' : '\xFF');
        ++i;
        continue;
      }
    }
    out.push_back(joined[i]);
  }
  return out;
}

std::expected<ModBlob, A2sReplyError> parse_mod_blob(std::string_view blob) {
  if (blob.size() < 4)
    return std::unexpected(bad_rules());
  const auto dlc_bits = static_cast<std::uint16_t>(little_endian(blob.substr(2, 2)));
  // Each set bit stands for four bytes of hash to skip. With bits 0x0005 that is eight bytes, so
  // the mod count sits at offset 12 and the entries start at 13.
  const std::size_t dlc_hashes = 4 * static_cast<std::size_t>(std::popcount(dlc_bits));
  if (blob.size() <= 4 + dlc_hashes)
    return std::unexpected(bad_rules());

  ModBlob out;
  out.incomplete = blob[1] != '\0';
  const auto count = static_cast<std::uint8_t>(blob[4 + dlc_hashes]);
  Cursor cursor(blob, 5 + dlc_hashes);
  for (unsigned i = 0; i < count; ++i) {
    const auto hash = cursor.bytes(4);
    const auto id_length = cursor.byte();
    if (!hash || !id_length)
      return std::unexpected(bad_rules());
    // Only the low four bits give the length, so an id takes up to 15 bytes. All of them are
    // consumed, but just the first eight enter the number.
    const auto id = cursor.bytes(*id_length & 0x0Fu);
    if (!id)
      return std::unexpected(bad_rules());
    const auto name = cursor.sized();
    if (!name)
      return std::unexpected(bad_rules());
    out.mods.push_back(ServerMod{std::to_string(little_endian(id->substr(0, 8))), utf8_lossy(*name),
                                 static_cast<std::uint32_t>(little_endian(*hash))});
  }
  // Bytes left over mean a count that wrapped past 255 or a damaged blob: some mods would be lost.
  if (!ends_after_signatures(cursor))
    return std::unexpected(bad_rules());
  // Callers receive the mods in the opposite of the blob's order.
  std::ranges::reverse(out.mods);
  return out;
}

}  // namespace kovra::core
