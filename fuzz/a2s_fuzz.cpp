// Feeds arbitrary bytes to the readers of game-server replies: the info reply, the rules reply and
// the mod-list blob inside it, the keywords, and the split-reply framing (the input cut into
// datagrams). Whatever the bytes, each gives a value or one failure, and the texts it keeps are
// valid UTF-8. The same bytes then go through a server's own encodings (the game-server fake's
// reply builders) and must come back whole: escaped and cut into rules, or cut into split datagrams
// that arrive last part first. Finally the input drives those builders to write an info reply and
// a mod list (with or without the server's signature keys after it), which must read as written.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/encoding/utf8.h"
#include "core/network/a2s_reply.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/udp_game_server_fake.h"

namespace {

namespace core = kovra::core;
namespace test = kovra::test;
using kovra::fuzz::check;

std::uint64_t get_le(std::string_view bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = std::min<std::size_t>(bytes.size(), 8); i-- > 0;) {
    value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  }
  return value;
}

void check_world_time(const std::optional<core::WorldTime>& time) {
  if (!time)
    return;
  check(time->minute < 1440 && time->day_speed_x10 <= 640 && time->night_speed_x10 <= 640);
}

// The parsers on the bytes as they stand.
void read_raw(std::string_view bytes) {
  if (const auto info = core::parse_info_payload(bytes, 5)) {
    check(core::utf8_valid(info->name) && core::utf8_valid(info->map) &&
          core::utf8_valid(info->version));
    check(info->ping_ms == 5);
    check_world_time(info->world_time);
  }
  check_world_time(core::parse_server_tags(bytes));
  check(core::unescape_mod_blob(bytes).size() <= bytes.size());
  if (const auto blob = core::mod_blob_from_rules(bytes))
    (void)core::parse_mod_blob(*blob);
  if (const auto mods = core::parse_mod_blob(bytes)) {
    check(mods->incomplete == (bytes[1] != '\0'));
    for (const core::ServerMod& mod : mods->mods)
      check(core::utf8_valid(mod.name) && !mod.id.empty());
  }

  // The bytes as datagrams, each led by its length byte, through one split state.
  core::SplitState split;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t length =
        std::min<std::size_t>(static_cast<unsigned char>(bytes[pos]), bytes.size() - pos - 1);
    const std::string_view datagram = bytes.substr(pos + 1, length);
    pos += 1 + length;
    const auto whole = core::take_datagram(datagram, split);
    if (whole && *whole)
      check(whole->value().size() <= bytes.size());
    if (datagram.starts_with("\xFF\xFF\xFF\xFF"))
      check(whole && *whole && **whole == datagram.substr(4));
    if (whole)
      split = {};
  }
}

// The bytes as a server's mod-list blob: escaped and cut into rule values, sent in reverse order
// among ordinary rules; and as a reply split into datagrams that arrive last part first.
void encode_and_read(std::string_view bytes, std::size_t cut) {
  check(core::unescape_mod_blob(test::escape_mod_blob(bytes)) == bytes);

  // At most 200 pieces, so that every rule name stays free of zero bytes.
  const std::size_t chunk = std::max(cut, test::escape_mod_blob(bytes).size() / 200 + 1);
  auto rules = test::blob_rules(bytes, chunk);
  std::reverse(rules.begin(), rules.end());
  const auto blob = core::mod_blob_from_rules(test::rules_payload(rules));
  check(blob.has_value() && *blob == bytes);

  const std::size_t part_size = std::max(cut, (bytes.size() + 4) / core::kA2sMaxSplitParts + 1);
  const std::size_t total = (bytes.size() + 4 + part_size - 1) / part_size;
  std::vector<std::size_t> order;
  for (std::size_t number = total; number-- > 0;)
    order.push_back(number);
  core::SplitState split;
  for (const std::string& datagram : test::split_datagrams(bytes, "ab12", part_size, order)) {
    const auto out = core::take_datagram(datagram, split);
    check(out.has_value() == (datagram[9] == '\0'));
    if (out)
      check(out->has_value() && **out == bytes);
  }
}

std::string c_text(FuzzedDataProvider& in, std::size_t max) {
  std::string text = in.ConsumeRandomLengthString(max);
  std::erase(text, '\0');
  return text;
}

// An info reply and a mod list written from the input, read back.
void write_and_read(FuzzedDataProvider& in) {
  test::FakeServerInfo sent;
  sent.name = c_text(in, 64);
  sent.map = c_text(in, 32);
  sent.version = c_text(in, 16);
  sent.players = in.ConsumeIntegral<std::uint8_t>();
  sent.max_players = in.ConsumeIntegral<std::uint8_t>();
  if (in.ConsumeBool())
    sent.keywords = c_text(in, 64);
  const auto info = core::parse_info_payload(test::info_payload(sent), 7);
  check(info.has_value());
  check(info->name == core::utf8_lossy(sent.name) && info->map == core::utf8_lossy(sent.map) &&
        info->version == core::utf8_lossy(sent.version));
  check(info->players == sent.players && info->max_players == sent.max_players &&
        info->ping_ms == 7);
  check(info->world_time ==
        (sent.keywords ? core::parse_server_tags(core::utf8_lossy(*sent.keywords)) : std::nullopt));

  const bool incomplete = in.ConsumeBool();
  const auto dlc_bits = in.ConsumeIntegral<std::uint16_t>();
  const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(0, 255);
  std::vector<test::FakeMod> mods;
  std::vector<core::ServerMod> expected;
  for (std::size_t i = 0; i < count && in.remaining_bytes() > 0; ++i) {
    test::FakeMod mod;
    mod.hash = in.ConsumeIntegral<std::uint32_t>();
    mod.id_bytes = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, 15));
    mod.name = in.ConsumeRandomLengthString(255);
    expected.insert(expected.begin(),
                    {std::to_string(get_le(mod.id_bytes)), core::utf8_lossy(mod.name), mod.hash});
    mods.push_back(std::move(mod));
  }
  const std::string blob = test::mod_blob(mods, incomplete, dlc_bits);
  const auto read = core::parse_mod_blob(blob);
  check(read.has_value() && read->incomplete == incomplete && read->mods == expected);
  // The server's signature keys and description after the entries change nothing.
  std::vector<std::string> keys(in.ConsumeIntegralInRange<std::size_t>(0, 255));
  for (std::string& key : keys)
    key = in.ConsumeRandomLengthString(255);
  std::optional<std::string> description;
  if (in.ConsumeBool())
    description = in.ConsumeRandomLengthString(255);
  const auto with_keys = core::parse_mod_blob(blob + test::blob_signatures(keys, description));
  check(with_keys.has_value() && *with_keys == *read);
  // Every blob cut short is refused.
  const std::size_t cut = in.ConsumeIntegralInRange<std::size_t>(0, blob.size() - 1);
  check(!core::parse_mod_blob(std::string_view(blob).substr(0, cut)).has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  read_raw(bytes);
  encode_and_read(bytes, size > 0 ? std::size_t{data[size - 1]} + 1 : 1);
  FuzzedDataProvider in(data, size);
  write_and_read(in);
  return 0;
}
