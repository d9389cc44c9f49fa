#include "core/json/declare.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/records/user_config_json.h"
#include "core/snapshot/problem_json.h"

namespace kovra::core {
namespace {

using json::detail::counts_every_member;
using json::detail::member_count;

struct Nested {
  std::uint16_t port = 0;
  std::string host;
  bool operator==(const Nested&) const = default;
};

// Members of every kind the records hold: texts, optionals, lists, maps, nested records and
// tagged enums, with and without default values.
struct Mixed {
  std::optional<std::string> name;
  std::vector<Nested> hosts;
  std::map<std::string, std::uint64_t> revisions;
  Nested first{};
  std::optional<std::optional<bool>> flag;
  Problem problem;
  Closed closed = Closed::Other;
};

static_assert(member_count<Nested>() == 2);
static_assert(member_count<Mixed>() == 7);
static_assert(counts_every_member<Mixed, 7>());
static_assert(!counts_every_member<Mixed, 6>());
// A case without fields has no members; one with fields needs them all declared.
static_assert(counts_every_member<Problem::Ready, 0>());
static_assert(!counts_every_member<Problem::MapCountLow, 0>());
static_assert(!counts_every_member<Problem::MapCountLow, 1>());
// Server's two catalog-only members count only because its declaration names them as kept out.
static_assert(member_count<Server>() == 11);
static_assert(json::DeclOf<Server>::kFields == 9);

TEST(Declare, KeptOutMembersAreNeitherReadNorWritten) {
  Server server;
  server.id = "eu-1";
  server.name = "EU";
  server.host = "h";
  server.port = 2302;
  server.passport_url = "https://example.org/p.json";
  server.showcase_key = "key";
  const std::string text = json::to_compact(server);
  EXPECT_EQ(text.find("passport_url"), std::string::npos);
  EXPECT_EQ(text.find("showcase"), std::string::npos);
  auto read = json::from_text<Server>(
      R"({"id":"eu-1","name":"EU","host":"h","port":2302,"showcase_key":"k"})");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->showcase_key, std::nullopt);
}

}  // namespace
}  // namespace kovra::core
