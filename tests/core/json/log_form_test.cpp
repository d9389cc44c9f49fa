/*
 * Checks the text that values take in the log: names, durations, quoted texts, numbers, containers
 * and declared records, then shapes written by hand and IPv4 addresses. log_form returns a string,
 * while LogStruct and append_log_tuple append to one the caller owns. Nested values keep their own
 * log form inside a container, as in Some(1026) or ["a", "b"].
 */
#include "core/json/log_form.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/encoding/ipv4.h"
#include "core/json/json.h"
#include "core/records/state_files_json.h"
#include "core/snapshot/problem_json.h"

namespace kovra::core {
namespace {

using namespace std::chrono_literals;

TEST(LogForm, LogNameOfSpelling) {
  struct Row {
    const char* spelling;
    const char* name;
  };
  // Underscores go, the letter after each stays a capital and the others become small: DNS_CACHE
  // gives DnsCache. A spelling in small letters gets its first one raised.
  const Row rows[] = {
      {"ACTION_FAILED", "ActionFailed"},
      {"DNS_CACHE", "DnsCache"},
      {"FOREIGN_DLLS", "ForeignDlls"},
      {"BATTLEYE_SERVICE", "BattleyeService"},
      {"READY", "Ready"},
      {"BY_ADMIN", "ByAdmin"},
      {"ru", "Ru"},
      {"", ""},
  };
  for (const auto& row : rows)
    EXPECT_EQ(log_name_of(row.spelling), row.name);
}

TEST(LogForm, Durations) {
  struct Row {
    std::chrono::nanoseconds d;
    const char* shown;
  };
  // The unit is the largest of s, ms, µs and ns that leaves at least one whole, and the fraction
  // loses its trailing zeros: 1500ms is 1.5s, but 250ms stays. Nothing goes above seconds, so an
  // hour is 3600s; zero is 0ns.
  const Row rows[] = {
      {10s, "10s"},
      {15s, "15s"},
      {0ns, "0ns"},
      {1500ms, "1.5s"},
      {1s + 1ns, "1.000000001s"},
      {250ms, "250ms"},
      {1ms, "1ms"},
      {1ms + 500us, "1.5ms"},
      {1500ns, "1.5\xc2\xb5s"},
      {999ns, "999ns"},
      {1us, "1\xc2\xb5s"},
      {3600s, "3600s"},
      {-2s, "-2s"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(log_form(row.d), row.shown) << row.d.count();
  EXPECT_EQ(log_form(std::chrono::seconds(10)), "10s");
  EXPECT_EQ(log_form(std::chrono::milliseconds(20)), "20ms");
}

TEST(LogForm, TextsUseTheOneQuoting) {
  struct Row {
    std::string text;
    const char* shown;
  };
  const Row rows[] = {
      {"plain", R"("plain")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\Games", R"("C:\\Games")"},
      {"a\nb\rc\td", R"("a\nb\rc\td")"},
      {std::string("\0", 1), R"("\0")"},
      {"\x01\x1b\x7f", R"("\u{1}\u{1b}\u{7f}")"},
      {"\xd0\x9f\xd1\x80\xd0\xb8/\xc2\xb5", "\"\xd0\x9f\xd1\x80\xd0\xb8/\xc2\xb5\""},
      {"exe.\u202Etxt\u2028", R"("exe.\u{202e}txt\u{2028}")"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(log_form(row.text), row.shown);
    EXPECT_EQ(log_form(row.text), debug_quoted(row.text));
  }
  EXPECT_EQ(log_form(std::string_view("x")), R"("x")");
}

TEST(LogForm, NumbersBoolsOptionalsAndLists) {
  EXPECT_EQ(log_form(std::uint8_t{65}), "65");  // never the letter A
  EXPECT_EQ(log_form(std::uint8_t{255}), "255");
  EXPECT_EQ(log_form(std::int8_t{-1}), "-1");
  EXPECT_EQ(log_form(std::uint64_t{18446744073709551615u}), "18446744073709551615");
  // Written as a subtraction because 9223372036854775808 does not fit in the signed type before
  // the minus is applied.
  EXPECT_EQ(log_form(std::int64_t{-9223372036854775807 - 1}), "-9223372036854775808");
  EXPECT_EQ(log_form(true), "true");
  EXPECT_EQ(log_form(false), "false");
  EXPECT_EQ(log_form(std::optional<std::uint32_t>()), "None");
  EXPECT_EQ(log_form(std::optional<std::uint32_t>(1026)), "Some(1026)");
  // The outer optional holds an empty one, so it is Some(None), not None.
  EXPECT_EQ(log_form(std::optional<std::optional<bool>>(std::optional<bool>())), "Some(None)");
  EXPECT_EQ(log_form(std::vector<std::string>{}), "[]");
  EXPECT_EQ(log_form(std::vector<std::string>{"a", "b"}), R"(["a", "b"])");
  EXPECT_EQ(log_form(std::vector<std::optional<std::uint8_t>>{7, std::nullopt}), "[Some(7), None]");
}

TEST(LogForm, SetsMapsAndJsonValues) {
  EXPECT_EQ(log_form(std::set<std::string>{"b", "a"}), R"(["a", "b"])");
  EXPECT_EQ(log_form(std::map<std::string, std::uint64_t>{}), "{}");
  EXPECT_EQ(log_form(std::map<std::string, std::uint64_t>{{"eu-1", 7}, {"a \"b\"", 0}}),
            R"({"a \"b\"": 0, "eu-1": 7})");
  // A JSON value prints as compact JSON with sorted keys and no spaces, unlike a map, whose form
  // has a space after each colon and comma.
  EXPECT_EQ(log_form(*json::parse(R"({"b": [1, null], "a": "x"})")), R"({"a":"x","b":[1,null]})");
  ReadState marks;
  marks.seen_feeds = {NewsSource::Steam};
  marks.read = {"steam:2"};
  EXPECT_EQ(log_form(marks), R"(ReadState { seen_feeds: [Steam], read: ["steam:2"] })");
}

// Every test source prints declared values through tests/support/print_records.h.
TEST(LogForm, FailedComparisonsPrintTheLogForm) {
  const Problem closed = Problem::ServerClosed{Closed::ByAdmin, std::nullopt};
  EXPECT_EQ(::testing::PrintToString(closed), "ServerClosed { reason: ByAdmin, open_at: None }");
  EXPECT_EQ(::testing::PrintToString(Problem(Problem::MapCountLow{3, 4})),
            "MapCountLow { have: 3, need: 4 }");
  EXPECT_EQ(::testing::PrintToString(Closed::Restart), "Restart");
  // The braces around the list, and the parentheses around the optional below, come from
  // GoogleTest; only the element's text is the log form.
  EXPECT_EQ(::testing::PrintToString(std::vector<Problem>{Problem::Ready{}}), "{ Ready }");
  EXPECT_EQ(::testing::PrintToString(std::optional<Closed>(Closed::Down)), "(Down)");
}

TEST(LogForm, HandWrittenShapes) {
  std::string out;
  // finish writes the closing brace, so call it last.
  LogStruct(out, "Hop")
      .field("if_index", std::uint32_t{12})
      .field("gateway", *parse_ipv4("192.168.1.1"))
      .finish();
  EXPECT_EQ(out, "Hop { if_index: 12, gateway: 192.168.1.1 }");
  out.clear();
  // Without fields only the name remains, with no braces.
  LogStruct(out, "Nothing").finish();
  EXPECT_EQ(out, "Nothing");
  out.clear();
  append_log_tuple(out, "SignedOut", 10s);
  EXPECT_EQ(out, "SignedOut(10s)");
  out.clear();
  append_log_tuple(out, "Failed", std::string("no \"rights\""));
  EXPECT_EQ(out, R"(Failed("no \"rights\""))");
}

TEST(Ipv4, ParseAndPrint) {
  struct Row {
    const char* text;
    bool ok;
  };
  // Leading zeros, spaces, signs and suffixes are refused, so an accepted text is already in the
  // printed form and can be compared below with the row's own text.
  const Row rows[] = {
      {"0.0.0.0", true},    {"255.255.255.255", true}, {"192.168.0.1", true},
      {"10.0.0.255", true}, {"256.0.0.1", false},      {"1.2.3", false},
      {"1.2.3.4.5", false}, {"01.2.3.4", false},       {"1.2.3.04", false},
      {"1..3.4", false},    {" 1.2.3.4", false},       {"1.2.3.4 ", false},
      {"1.2.3.-4", false},  {"1234.2.3.4", false},     {"", false},
      {"a.b.c.d", false},   {"1.2.3.4/24", false},     {"::1", false},
  };
  for (const auto& row : rows) {
    const auto address = parse_ipv4(row.text);
    EXPECT_EQ(address.has_value(), row.ok) << row.text;
    if (address) {
      EXPECT_EQ(address->to_string(), row.text);
      EXPECT_EQ(log_form(*address), row.text);
    }
  }
  EXPECT_EQ(parse_ipv4("192.168.0.1")->octets, (std::array<std::uint8_t, 4>{192, 168, 0, 1}));
}

}  // namespace
}  // namespace kovra::core
