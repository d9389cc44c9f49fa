/*
 * Feeds hand-built bytes to the A2S reply parsers and compares what comes back, from raw datagrams
 * up to the list of mods. take_datagram collects split parts in a SplitState and hands over a
 * payload without its four leading header bytes; parse_info_payload and mod_blob_from_rules each
 * read such a payload, and parse_mod_blob reads the blob that the rules give. The builders in
 * test:: make complete inputs, which the cases then cut short, extend or patch. Many refusals are
 * compared by their exact error text, so rewording an error in the parser means changing it here
 * too.
 */
#include <gtest/gtest.h>

#include "core/network/a2s_reply.h"
#include "tests/support/udp_game_server_fake.h"

namespace kovra::core {
namespace {

using test::FakeMod;
using test::FakeServerInfo;

// The clock becomes minutes since midnight and the two day pieces become tenths: 14:35 is 14 * 60
// + 35 = 875, etm4 gives 40 and entm6 gives 60. A result needs a time and both pieces; without one
// of them there is none. The range of etm includes 64, stored as 640, while 65 is refused. Zero is
// a valid value for entm, but a negative number, nan or an empty number is not.
TEST(ParseServerTags, DayNightAndTimePieces) {
  struct Case {
    const char* keywords;
    std::optional<WorldTime> expected;
  };
  // Signs and exponents are accepted in numbers, so +2.5 and 2.5e0 both become 25 and +7:+05 is 7
  // * 60 + 5 = 425. An invalid later time leaves an earlier valid one standing, whereas an invalid
  // later etm piece wipes out the earlier one; the two kinds of piece follow different rules.
  const Case cases[] = {
      {"battleye,etm4.000000,entm6.000000,14:35", WorldTime{875, 40, 60}},
      {"etm4.000000,entm6.000000", std::nullopt},
      {"etm65,entm6,14:35", std::nullopt},
      {"etm64,entm0,0:00", WorldTime{0, 640, 0}},
      {"etm0.05,entm0.15,23:59",
       WorldTime{1439, 1, 2}},  // halves round away from zero (in 32-bit floats)
      {"etm+2.5,entm2.5e0,7:05", WorldTime{425, 25, 25}},
      {"etm4,entm6,24:00", std::nullopt},
      {"etm4,entm6,12:60", std::nullopt},
      {"etm4,entm6,+7:+05", WorldTime{425, 40, 60}},
      {"etm4,entm6,:30", std::nullopt},
      {"etm4,entm6,7:", std::nullopt},
      {"etm4,entm6,1:2:3", std::nullopt},
      {"etm4,entm6,10:00,25:00", WorldTime{600, 40, 60}},  // the last valid time wins
      {"etm4,entm6,10:00,etmx", std::nullopt},  // the last day piece decides, even when invalid
      {"etm4,etmnan,entm6,10:00", std::nullopt},
      {"etm4,entm-1,10:00", std::nullopt},
      {"etm,entm6,10:00", std::nullopt},
      {"etm4, entm6,10:00", std::nullopt},  // pieces are not trimmed
      {"", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parse_server_tags(c.keywords), c.expected) << c.keywords;
}

// The second argument is not read from the payload: the 17 passed in comes back unchanged in the
// result, between the player limit and the version.
TEST(ParseInfoPayload, ReadsTheFieldsAndTheKeywords) {
  FakeServerInfo fake;
  fake.keywords = "battleye,etm4.000000,entm6.000000,14:35";
  auto info = parse_info_payload(test::info_payload(fake), 17);
  ASSERT_TRUE(info) << info.error().text;
  EXPECT_EQ(*info, (A2sInfo{"KOVRA Chernarus", "chernarusplus", 42, 60, 17, "1.26.159040",
                            WorldTime{875, 40, 60}}));

  // Keywords are optional in the reply, so leaving them out costs the world time but is no error.
  fake.keywords.reset();
  auto plain = parse_info_payload(test::info_payload(fake), 0);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->world_time, std::nullopt);
}

// The byte FF can never occur in valid UTF-8. It is replaced by U+FFFD, which is EF BF BD when
// encoded, and the text around it survives, so one bad byte in a name does not lose the whole
// reply.
TEST(ParseInfoPayload, TextsAreDecodedWithReplacement) {
  FakeServerInfo fake;
  fake.name = "bad \xFF name";
  auto info = parse_info_payload(test::info_payload(fake), 0);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->name, "bad \xEF\xBF\xBD name");
}

TEST(ParseInfoPayload, ShortOrWrongPayloadsAreRefused) {
  const std::string whole = test::info_payload(FakeServerInfo{});
  const auto version_end = whole.size();
  // Every cut inside the fixed part fails; the version string must be terminated.
  for (std::size_t cut = 0; cut < version_end; ++cut) {
    // The cut is a view with an exact length, so the parser has to stop at that length and cannot
    // count on a zero byte following it.
    auto info = parse_info_payload(std::string_view(whole).substr(0, cut), 0);
    ASSERT_FALSE(info) << cut;
    EXPECT_EQ(info.error().text, "bad A2S_INFO");
  }
  // A payload of type A is the protocol's challenge reply, not server information, which has type
  // I.
  EXPECT_FALSE(parse_info_payload("A\x01\x02\x03", 0));
}

// Cuts start at the length of a payload without keywords, where the fixed part is complete, and
// stop one byte before the full length. Each of them must still give a result, only without the
// world time: a keyword text that lost its end is dropped whole instead of being read as far as it
// goes, which could yield a wrong time.
TEST(ParseInfoPayload, ShortExtraDataOnlyLosesTheKeywords) {
  FakeServerInfo fake;
  fake.keywords = "etm4,entm6,10:00";
  const std::string whole = test::info_payload(fake);
  const std::string base = test::info_payload(FakeServerInfo{});
  for (std::size_t cut = base.size(); cut < whole.size(); ++cut) {
    auto info = parse_info_payload(std::string_view(whole).substr(0, cut), 0);
    ASSERT_TRUE(info) << cut;
    EXPECT_EQ(info->world_time, std::nullopt) << cut;
  }
}

// The return value has two layers. An empty optional means there is nothing to hand over yet, or
// the datagram was ignored; a filled one ends the reply and holds either the payload or an error.
// That is why both layers are tested before the payload is read.
TEST(TakeDatagram, SingleRepliesAndIgnoredDatagrams) {
  SplitState split;
  auto single = take_datagram("\xFF\xFF\xFF\xFFIabc", split);
  ASSERT_TRUE(single && *single);
  EXPECT_EQ(**single, "Iabc");
  // Three bytes are too few for the four-byte header, and this is ignored rather than reported as
  // an error.
  EXPECT_FALSE(take_datagram("\xFF\xFF\xFF", split));
  EXPECT_FALSE(take_datagram("\xFE\xFF\xFF\xFF\x01\x02\x03\x04\x02\x00\x00", split));  // 11 bytes
  EXPECT_FALSE(take_datagram("hello, world", split));
}

// Builds one split datagram: four header bytes, the id, the total, the part number, two size bytes
// and then the data. With the four-byte ids used here the data starts at offset 12. The id is
// copied as given, so an id of another length would shift the fields after it.
std::string part(std::string_view id, std::uint8_t total, std::uint8_t number,
                 std::string_view bytes) {
  std::string out = "\xFE\xFF\xFF\xFF";
  out += id;
  out.push_back(static_cast<char>(total));
  out.push_back(static_cast<char>(number));
  out.append(2, '\0');  // size field, not read
  out.append(bytes);
  return out;
}

// The datagrams through one split state: what the last one gives, every one before it giving
// nothing.
std::optional<std::expected<std::string, A2sReplyError>> take_all(
    const std::vector<std::string>& datagrams, std::string_view name) {
  // One state has to live across the whole sequence, since the parts collected so far are kept in
  // it between calls.
  SplitState split;
  std::optional<std::expected<std::string, A2sReplyError>> last;
  for (std::size_t i = 0; i < datagrams.size(); ++i) {
    last = take_datagram(datagrams[i], split);
    // Only the last datagram may complete or fail the reply. A refusal that comes too early is
    // therefore reported here, with the index of the part that caused it.
    if (i + 1 < datagrams.size()) {
      EXPECT_FALSE(last) << name << " part " << i;
    }
  }
  return last;
}

// Parts are stored by number and joined once each slot is filled, whatever the order of arrival.
// The joined bytes begin with their own FF FF FF FF, which is removed: parts FF FF FF FF "Iab" and
// "cd" give "Iabcd". In the duplicate case slot 2 first holds "old" and then "new", so the slots
// read "I", "-", "new". A part with a foreign id neither joins nor disturbs the reply being
// collected.
TEST(TakeDatagram, SplitPartsJoinInSlotOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> datagrams;
    std::optional<std::string> payload;
  };
  const std::string id = "\x01\x02\x03\x04";
  const std::string other = "\x09\x09\x09\x09";
  const Case cases[] = {
      {"in order", {part(id, 2, 0, "\xFF\xFF\xFF\xFFIab"), part(id, 2, 1, "cd")}, "Iabcd"},
      {"reversed", {part(id, 2, 1, "cd"), part(id, 2, 0, "\xFF\xFF\xFF\xFFIab")}, "Iabcd"},
      {"a duplicate replaces the earlier copy",
       {part(id, 3, 2, "old"), part(id, 3, 0, "\xFF\xFF\xFF\xFFI"), part(id, 3, 2, "new"),
        part(id, 3, 1, "-")},
       "I-new"},
      {"another id is ignored",
       {part(id, 2, 0, "\xFF\xFF\xFF\xFFIab"), part(other, 2, 1, "xx"), part(id, 2, 1, "cd")},
       "Iabcd"},
      {"a new total drops what was collected",
       {part(id, 2, 0, "\xFF\xFF\xFF\xFFIzz"), part(id, 3, 1, "b"), part(id, 3, 2, "c"),
        part(id, 3, 0, "\xFF\xFF\xFF\xFFIa")},
       "Iabc"},
      {"a number not below the total is not stored",
       {part(id, 2, 5, "zz"), part(id, 2, 0, "\xFF\xFF\xFF\xFFIa"), part(id, 2, 1, "b")},
       "Iab"},
  };
  for (const Case& c : cases) {
    const auto last = take_all(c.datagrams, c.name);
    ASSERT_TRUE(last && *last) << c.name;
    EXPECT_EQ(**last, *c.payload) << c.name;
  }
}

// A total of zero is complete at once with nothing joined, and a single part of three bytes is
// complete but shorter than the header to be removed. Both must end in an error, not in an empty
// payload or a wait for more parts.
TEST(TakeDatagram, ShortJoinedReplyFails) {
  for (const auto& datagram : {part("abcd", 0, 0, ""), part("abcd", 1, 0, "\xFF\xFF\xFF")}) {
    SplitState split;
    auto taken = take_datagram(datagram, split);
    ASSERT_TRUE(taken);
    ASSERT_FALSE(*taken);
    EXPECT_EQ(taken->error().text, "short split reply");
  }
}

// A reply may announce at most 128 parts and bring at most 256 KiB; a copy that replaces an
// earlier one does not count twice, and a new total starts the count again.
TEST(TakeDatagram, SplitRepliesHaveCaps) {
  const std::string id = "\x01\x02\x03\x04";
  // The literal is split because E is a hexadecimal digit: written in one piece, it would be taken
  // as part of the last \xFF escape.
  const std::string header =
      "\xFF\xFF\xFF\xFF"
      "E";
  const auto fill = [](std::size_t size) { return std::string(size, 'x'); };
  // Two parts of this size reach the byte cap exactly. The first one has to give up header.size()
  // bytes of filling to make room for its header.
  const std::size_t half = kA2sMaxReplyBytes / 2;
  struct Case {
    const char* name;
    std::vector<std::string> datagrams;
    std::optional<std::size_t> payload;  // its size; none: refused at the last datagram
  };
  // Part 0 brings the five header bytes and the other 127 bring one byte each, 132 joined. Without
  // the leading four bytes 128 remain, which happens to equal the number of parts.
  std::vector<std::string> most_parts;
  for (std::size_t n = 0; n < kA2sMaxSplitParts; ++n)
    most_parts.push_back(part(id, static_cast<std::uint8_t>(kA2sMaxSplitParts),
                              static_cast<std::uint8_t>(n), n == 0 ? header : "x"));
  // The cap counts joined bytes with the header included, so a full reply yields four bytes less
  // than the cap. In the last case 2 * half - 100 bytes are held when the total changes from 3 to
  // 2. They must leave the count, or the next half would exceed the cap; what remains is half + 5
  // - 4 = half + 1.
  const Case cases[] = {
      {"as many parts as a reply may have", most_parts, kA2sMaxSplitParts},
      {"one part more",
       {part(id, static_cast<std::uint8_t>(kA2sMaxSplitParts + 1), 0, header)},
       {}},
      {"the most parts a header can announce", {part(id, 255, 3, "x")}, {}},
      {"as many bytes as a reply may bring",
       {part(id, 2, 0, header + fill(half - header.size())), part(id, 2, 1, fill(half))},
       kA2sMaxReplyBytes - 4},
      {"one byte more",
       {part(id, 2, 0, header + fill(half - header.size())), part(id, 2, 1, fill(half + 1))},
       {}},
      {"copies replace, they do not add up",
       {part(id, 2, 1, fill(half)), part(id, 2, 1, fill(half)), part(id, 2, 1, fill(half)),
        part(id, 2, 0, header + fill(half - header.size()))},
       kA2sMaxReplyBytes - 4},
      {"a new total drops the bytes collected",
       {part(id, 3, 1, fill(half)), part(id, 3, 2, fill(half - 100)), part(id, 2, 1, fill(half)),
        part(id, 2, 0, header)},
       half + 1},
  };
  for (const Case& c : cases) {
    const auto last = take_all(c.datagrams, c.name);
    ASSERT_TRUE(last) << c.name;
    if (c.payload) {
      ASSERT_TRUE(*last) << c.name << ": " << last->error().text;
      EXPECT_EQ((*last)->size(), *c.payload) << c.name;
    } else {
      ASSERT_FALSE(*last) << c.name;
      EXPECT_EQ(last->error().text, "oversized split reply") << c.name;
    }
  }
}

TEST(ModBlob, RulesAreSortedByLittleEndianKeyAndUnescaped) {
  // Names 02 01 (key 0x0102) and 01 01 (key 0x0101): the value of 01 01 comes first.
  const std::string payload =
      test::rules_payload({{"\x02\x01", "second"}, {"\x01\x01", "first"}, {"x", "skip"}});
  auto blob = mod_blob_from_rules(payload);
  ASSERT_TRUE(blob);
  EXPECT_EQ(*blob, "firstsecond");

  // Rules with equal keys keep the order in which they arrived, so the sort has to be stable.
  // Names that are not exactly two bytes long, such as "abc", add nothing to the blob.
  const std::string stable =
      test::rules_payload({{"\x01\x01", "a"}, {"abc", "-"}, {"\x01\x01", "b"}});
  EXPECT_EQ(mod_blob_from_rules(stable).value(), "ab");
}

// The byte 01 starts an escape: 01 01 stands for 01, 01 02 for 00 and 01 03 for FF. Before another
// byte, or at the end, it stays as it is. The text is read once from left to right, so 01 01 02
// gives 01 and then a plain 02; the 01 just produced does not start a new escape.
TEST(ModBlob, Unescaping) {
  struct Case {
    std::string escaped;
    std::string plain;
  };
  // Literals are split before b because b would continue the hexadecimal escape, and the string
  // with a zero byte inside needs its length given.
  const Case cases[] = {
      {"a\x01\x01"
       "b",
       "a\x01"
       "b"},
      {std::string("n\x01\x02m"), std::string("n\0m", 3)},
      {"\x01\x03", "\xFF"},
      {"\x01\x04", "\x01\x04"},
      {"end\x01", "end\x01"},
      {"\x01\x01\x02", "\x01\x02"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(unescape_mod_blob(c.escaped), c.plain);
}

// Entries come out in the reverse of their order in the blob. Ids are little-endian numbers turned
// into decimal text: 39 30 00 00 is 0x3039 = 12345. An empty id gives "0", and of a nine-byte id
// only the first eight bytes count, so the trailing 05 is dropped and "1" remains.
TEST(ModBlob, EntriesAreReadAndReversed) {
  const std::string blob =
      test::mod_blob({{0x11223344, std::string("\x39\x30\x00\x00", 4), "First"},
                      {7, "", "Empty id"},
                      {8, std::string("\x01\x00\x00\x00\x00\x00\x00\x00\x05", 9), "Long id"}},
                     true, 0b101);
  auto mods = parse_mod_blob(blob);
  ASSERT_TRUE(mods) << mods.error().text;
  EXPECT_TRUE(mods->incomplete);
  const std::vector<ServerMod> expected{
      {"1", "Long id", 8}, {"0", "Empty id", 7}, {"12345", "First", 0x11223344}};
  EXPECT_EQ(mods->mods, expected);
}

// Only the low four bits hold the length. Read whole, 0xF1 would be 241 and run past the end of
// this small blob. The patched byte sits at offset 9, since the first entry starts at 5 with a
// four-byte number.
TEST(ModBlob, HighBitsOfTheIdLengthAreIgnored) {
  std::string blob = test::mod_blob({{1, "\x05", "m"}});
  blob[5 + 4] = static_cast<char>(0xF1);  // id length byte: high nibble set, length 1
  auto mods = parse_mod_blob(blob);
  ASSERT_TRUE(mods);
  EXPECT_EQ(mods->mods, (std::vector<ServerMod>{{"5", "m", 1}}));
}

// A blob that states zero mods is a known, empty list, which differs from a blob that ends early.
// Each proper prefix of the two-mod blob is refused, including the cut right between two entries,
// because the count still promises more.
TEST(ModBlob, EmptyListSucceedsAndShortBlobsFail) {
  auto empty = parse_mod_blob(test::mod_blob({}));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->mods.empty());
  EXPECT_FALSE(empty->incomplete);

  const std::string whole = test::mod_blob({{1, "\x05", "name"}, {2, "\x06", "other"}}, false, 0b1);
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    auto mods = parse_mod_blob(std::string_view(whole).substr(0, cut));
    ASSERT_FALSE(mods) << cut;
    EXPECT_EQ(mods.error().text, "bad A2S_RULES");
  }
}

// A server lists its signature keys and a description after the mods; anything else left over
// means the entries cannot be trusted, so the list is unknown rather than short.
TEST(ModBlob, WhatMayFollowTheEntries) {
  const std::vector<FakeMod> mods{{1, "\x05", "CF"}, {2, "\x06", "Trader"}};
  // 257 entries do not fit a one-byte count, which wraps to 257 - 256 = 1. The reader would then
  // find one entry with the other 256 left over, and has to refuse instead of reporting a single
  // mod.
  std::vector<FakeMod> many;
  for (std::uint32_t i = 0; i < 257; ++i)
    many.push_back({0x9000 + i, std::string("\x10\x27\x00\x00\x00\x00\x00\x00", 8), "@Mod"});
  struct Case {
    const char* name;
    std::string blob;
    std::optional<std::size_t> mods;  // none: refused
  };
  const std::string plain = test::mod_blob(mods);
  // The key list is a count followed by a length and text per key. In "fewer keys than counted"
  // the count is 2 but only "cf" follows, and the cut after five bytes ends right behind the
  // length of the second key. In "extra" the letter e is read as a count of 101 and x as a length
  // of 120, far more than is there.
  const Case cases[] = {
      {"nothing after the entries", plain, 2},
      {"no signature keys", plain + test::blob_signatures({}), 2},
      {"signature keys", plain + test::blob_signatures({"cf", "kovra_2024"}), 2},
      {"keys and a description",
       plain + test::blob_signatures({"cf"}, "Chernarus \xC3\xA9 hardcore"), 2},
      {"an empty description", plain + test::blob_signatures({}, ""), 2},
      {"a key cut short", plain + test::blob_signatures({"cf", "kovra"}).substr(0, 5), {}},
      {"fewer keys than counted",
       plain + "\x02\x02"
               "cf",
       {}},
      {"a description cut short", plain + test::blob_signatures({}, "desc").substr(0, 4), {}},
      {"bytes after the description", plain + test::blob_signatures({"cf"}, "desc") + "x", {}},
      {"a damaged blob", plain + "extra", {}},
      {"a count that wrapped past 255", test::mod_blob(many), {}},
      {"a count that wrapped, with keys", test::mod_blob(many) + test::blob_signatures({"cf"}), {}},
  };
  for (const Case& c : cases) {
    const auto read = parse_mod_blob(c.blob);
    if (c.mods) {
      ASSERT_TRUE(read) << c.name;
      EXPECT_EQ(read->mods.size(), *c.mods) << c.name;
    } else {
      ASSERT_FALSE(read) << c.name;
      EXPECT_EQ(read.error().text, "bad A2S_RULES") << c.name;
    }
  }
}

TEST(ModBlob, RulesPayloadFaults) {
  // The rule count takes two bytes after the E, and here only one of them is present.
  EXPECT_FALSE(mod_blob_from_rules("E\x01"));
  EXPECT_FALSE(mod_blob_from_rules("I\x00\x00"));
  EXPECT_FALSE(
      mod_blob_from_rules(std::string("E\x02\x00"
                                      "a\0b\0",
                                      7)));  // count says two, one is there
  EXPECT_FALSE(
      mod_blob_from_rules(std::string("E\x01\x00"
                                      "a\0b",
                                      6)));  // value without its end
  // A reply may declare up to 4096 rules.
  const std::vector<std::pair<std::string, std::string>> most(kA2sMaxRules, {"x", ""});
  // One-byte names add nothing to the blob, but they do count towards the cap, so this succeeds
  // with an empty blob.
  EXPECT_TRUE(mod_blob_from_rules(test::rules_payload(most)));
  // One rule above the cap makes the whole reply fail; it is not cut down to the first 4096.
  auto too_many = most;
  too_many.emplace_back("x", "");
  EXPECT_EQ(mod_blob_from_rules(test::rules_payload(too_many)).error().text, "bad A2S_RULES");
  // No two-byte names: an empty blob, which the blob reader refuses.
  auto blob = mod_blob_from_rules(test::rules_payload({{"dedicated", "1"}}));
  ASSERT_TRUE(blob);
  EXPECT_FALSE(parse_mod_blob(*blob));
}

}  // namespace
}  // namespace kovra::core
