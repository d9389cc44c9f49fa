/*
 * Pins how the player's server file is read: the JSON shapes accepted, the defaults that fill
 * gaps, and the kind and position reported for a rejected file. The file cases pass through
 * user_config_from_bytes and then outcome, which turns success and failure alike into one string,
 * so a single table holds both. The other tests cover message wording for one server, the starter
 * file, and the bare array read by server_list_from_text.
 */
#include "core/records/user_config.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/json/json.h"
#include "core/records/user_config_json.h"
#include "tests/core/records/roads.h"

namespace kovra::core::testing {
namespace {

// The file's record in compact form, or what the player is shown of a failure: its kind and
// position, never the reader's message.
std::string outcome(std::string_view file) {
  auto read = user_config_from_bytes(file);
  if (read)
    return json::to_compact(*read);
  const auto& e = read.error();
  // The table is indexed by the numeric value of e.kind, so its order must follow the enum's
  // declaration; a value of 4 or more would read past its end.
  static constexpr const char* kKinds[] = {"data", "eof", "syntax", "io"};
  return fmt::format("{} at line {} column {}", kKinds[static_cast<int>(e.kind)], e.line, e.column);
}

// An entry given only id, name, host and port comes back with all nine members, so the object row
// and the four-element array row share this text.
constexpr const char* kFullEntry =
    R"({"id":"a","name":"A","host":"h","port":2302,"query_port":27016,"password":null,"passport_key":null,)"
    R"("min_passport_revision":0,"update_grace_minutes":60})";

TEST(UserConfig, FileCases) {
  struct Case {
    const char* file;
    std::string expected;
  };
  // Columns count from 1. The port 65536 fills columns 52 to 56 and, one above the 16-bit limit,
  // is rejected at 56. A missing port is noticed only where the entry closes, at columns 25 and
  // 87, and a trailing comma at the bracket after it, column 55.
  const Case cases[] = {
      {"{}", R"({"profile_name":null,"servers":[]})"},
      {"[]", R"({"profile_name":null,"servers":[]})"},
      {R"({"profile_name":"Me","note":"hi"})", R"({"profile_name":"Me","servers":[]})"},
      // Defaults of a server entry; a key of the catalog's entries is passed over here.
      {R"({"servers":[{"id":"a","name":"A","host":"h","port":2302,"passport_url":"https://x/"}]})",
       std::string(R"({"profile_name":null,"servers":[)") + kFullEntry + "]}"},
      {R"({"servers":[["a","A","h",2302]]})",
       std::string(R"({"profile_name":null,"servers":[)") + kFullEntry + "]}"},
      {R"({"servers":[["a","A","h",2302,1,"pw","k",7,0]]})",
       R"({"profile_name":null,"servers":[{"id":"a","name":"A","host":"h","port":2302,"query_port":1,)"
       R"("password":"pw","passport_key":"k","min_passport_revision":7,"update_grace_minutes":0}]})"},
      {R"({"servers":null})", "data at line 1 column 15"},
      {R"({"servers":[["a","A","h"]]})", "data at line 1 column 25"},
      {R"({"servers":[{"id":"ok","name":"A","host":"h","port":1},{"id":"b","name":"B","host":"h"}]})",
       "data at line 1 column 87"},
      {R"({"servers":[{"id":"a","name":"A","host":"h","port":65536}]})",
       "data at line 1 column 56"},
      {R"({"servers":[{"id":"a","name":"A","host":"h","port":-1}]})", "data at line 1 column 53"},
      {R"({"servers":[{"id":"a","name":"A","host":"h","port":"2302"}]})",
       "data at line 1 column 57"},
      {"{\n  \"servers\": [\n    {\"id\": \"a\"", "eof at line 3 column 14"},
      {R"({"servers":[{"id":"a","name":"A","host":"h","port":1},]})", "syntax at line 1 column 55"},
      {R"({"servers":[]} {})", "syntax at line 1 column 16"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(outcome(c.file), c.expected) << c.file;
}

// The first absent key in declared order is named, whatever the order of the input. A short array
// fails on its length instead, and 4294967296 is 2^32, one past the largest u32.
TEST(UserConfig, MissingKeysOfAServerAreNamedInDeclaredOrder) {
  EXPECT_EQ(read_both<Server>("{}"), "missing field `id`");
  EXPECT_EQ(read_both<Server>(R"({"port":1,"host":"h","id":"a"})"), "missing field `name`");
  EXPECT_EQ(read_both<Server>(R"({"port":1,"name":"n","id":"a"})"), "missing field `host`");
  EXPECT_EQ(read_both<Server>(R"({"host":"h","name":"n","id":"a"})"), "missing field `port`");
  EXPECT_EQ(read_both<Server>(R"(["a","A","h"])"),
            "invalid length 3, expected struct Server with 9 elements");
  EXPECT_EQ(read_both<Server>(
                R"({"id":"a","name":"A","host":"h","port":1,"update_grace_minutes":4294967296})"),
            "invalid value: integer `4294967296`, expected u32");
}

TEST(UserConfig, StarterFileReadsAsAnEmptyList) {
  EXPECT_EQ(user_config_from_bytes(golden("servers_starter.json")), UserConfig{});
}

TEST(UserConfig, BuiltinListIsAnArrayOfServers) {
  EXPECT_EQ(server_list_from_text("[]\n"), std::vector<Server>{});
  const auto two =
      server_list_from_text(R"([{"id":"a","name":"A","host":"h","port":1},["b","B","h",2]])");
  // These two checks end the test on failure, because the lines below dereference the list and
  // index its second element.
  ASSERT_TRUE(two);
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[1].id, "b");
  EXPECT_EQ((*two)[1].query_port, kDefaultQueryPort);
  // A user file's object is no built-in list.
  EXPECT_EQ(server_list_from_text(golden("servers_starter.json")).error().message,
            "invalid type: map, expected a sequence");
}

}  // namespace
}  // namespace kovra::core::testing
