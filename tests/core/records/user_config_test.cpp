#include "core/records/user_config.h"

#include <gtest/gtest.h>

#include "tests/core/records/roads.h"

namespace kovra::core::testing {
namespace {

// The file's record in compact form, or the detail the player is shown for it.
std::string outcome(std::string_view file) {
  auto read = user_config_from_bytes(file);
  return read ? json::to_compact(*read) : servers_file_failure_detail(read.error());
}

constexpr const char* kFullEntry =
    R"({"id":"a","name":"A","host":"h","port":2302,"query_port":27016,"password":null,"passport_key":null,)"
    R"("min_passport_revision":0,"update_grace_minutes":60})";

TEST(UserConfig, FileCases) {
  struct Case {
    const char* file;
    std::string expected;
  };
  const Case cases[] = {
      {"{}", R"({"profile_name":null,"servers":[]})"},
      {"[]", R"({"profile_name":null,"servers":[]})"},
      {R"({"profile_name":"Me","note":"hi"})", R"({"profile_name":"Me","servers":[]})"},
      // Defaults of a server entry; a key of the catalog's entries is passed over here.
      {R"({"servers":[{"id":"a","name":"A","host":"h","port":2302,"passport_url":"https://x/"}]})",
       std::string(R"({"profile_name":null,"servers":[)") + kFullEntry + "]}"},
      {R"({"servers":[["a","A","h",2302]]})", std::string(R"({"profile_name":null,"servers":[)") + kFullEntry + "]}"},
      {R"({"servers":[["a","A","h",2302,1,"pw","k",7,0]]})",
       R"({"profile_name":null,"servers":[{"id":"a","name":"A","host":"h","port":2302,"query_port":1,)"
       R"("password":"pw","passport_key":"k","min_passport_revision":7,"update_grace_minutes":0}]})"},
      // Failures show a class word and the position, never the reader's message.
      {R"({"servers":null})", "wrong field or value at line 1 column 15"},
      {R"({"servers":[["a","A","h"]]})", "wrong field or value at line 1 column 25"},
      {R"({"servers":[{"id":"ok","name":"A","host":"h","port":1},{"id":"b","name":"B","host":"h"}]})",
       "wrong field or value at line 1 column 87"},
      {R"({"servers":[{"id":"a","name":"A","host":"h","port":65536}]})", "wrong field or value at line 1 column 56"},
      {R"({"servers":[{"id":"a","name":"A","host":"h","port":-1}]})", "wrong field or value at line 1 column 53"},
      {R"({"servers":[{"id":"a","name":"A","host":"h","port":"2302"}]})", "wrong field or value at line 1 column 57"},
      {"{\n  \"servers\": [\n    {\"id\": \"a\"", "unexpected end at line 3 column 14"},
      {R"({"servers":[{"id":"a","name":"A","host":"h","port":1},]})", "syntax error at line 1 column 55"},
      {R"({"servers":[]} {})", "syntax error at line 1 column 16"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c.file), c.expected) << c.file;
}

TEST(UserConfig, MissingKeysOfAServerAreNamedInDeclaredOrder) {
  EXPECT_EQ(read_both<Server>("{}"), "missing field `id`");
  EXPECT_EQ(read_both<Server>(R"({"port":1,"host":"h","id":"a"})"), "missing field `name`");
  EXPECT_EQ(read_both<Server>(R"({"port":1,"name":"n","id":"a"})"), "missing field `host`");
  EXPECT_EQ(read_both<Server>(R"({"host":"h","name":"n","id":"a"})"), "missing field `port`");
  EXPECT_EQ(read_both<Server>(R"(["a","A","h"])"), "invalid length 3, expected struct Server with 9 elements");
  EXPECT_EQ(read_both<Server>(R"({"id":"a","name":"A","host":"h","port":1,"update_grace_minutes":4294967296})"),
            "invalid value: integer `4294967296`, expected u32");
}

TEST(UserConfig, StarterFileAndReadItBack) {
  EXPECT_EQ(kStarterServersFile, golden("servers_starter.json"));
  EXPECT_EQ(user_config_from_bytes(kStarterServersFile), UserConfig{});
}

TEST(UserConfig, BuiltinListIsAnArrayOfServers) {
  EXPECT_EQ(server_list_from_text("[]\n"), std::vector<Server>{});
  const auto two = server_list_from_text(R"([{"id":"a","name":"A","host":"h","port":1},["b","B","h",2]])");
  ASSERT_TRUE(two);
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[1].id, "b");
  EXPECT_EQ((*two)[1].query_port, kDefaultQueryPort);
  // A user file's object is no built-in list.
  EXPECT_EQ(server_list_from_text(kStarterServersFile).error().message, "invalid type: map, expected a sequence");
}

}  // namespace
}  // namespace kovra::core::testing
