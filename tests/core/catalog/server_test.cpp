/*
 * Checks the rules for server entries and what is made of them: single fields, whole entries, the
 * built-in list, the merge of catalog and user lists, and the arguments for starting the game.
 * Most tests start from one valid entry, change a field and compare the result. Loading leaves the
 * entries unvalidated, and merging validates them, so a list from load_builtin_catalog has to go
 * through merge_server_lists before its entries can be relied on.
 */
#include "core/catalog/server.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/json/log_form.h"
#include "core/snapshot/errors_json.h"
#include "tests/core/crypto/test_signer.h"

namespace kovra::core {
namespace {

// Valid as it stands for a good id. Password, keys and address stay unset, so a test that needs
// them has to add them.
Server server_entry(std::string id) {
  Server s;
  s.id = std::move(id);
  s.name = "Chernarus EU";
  s.host = "eu1.example.net";
  s.port = 2302;
  s.query_port = 27016;
  s.update_grace_minutes = 60;
  return s;
}

std::string outcome(const std::expected<void, ConfigError>& result) {
  return result ? "ok" : log_form(result.error());
}

// Letters, digits, "_" and "-" of ASCII, counted up to 64. The last id fails because of the two
// bytes of its accented letter.
TEST(ServerId, IsOneTo64PlainCharacters) {
  EXPECT_TRUE(is_server_id("eu_1"));
  EXPECT_TRUE(is_server_id("A-z_09"));
  EXPECT_TRUE(is_server_id(std::string(64, 'x')));
  EXPECT_FALSE(is_server_id(std::string(65, 'x')));
  EXPECT_FALSE(is_server_id(""));
  EXPECT_FALSE(is_server_id("eu 1"));
  EXPECT_FALSE(is_server_id("eu.1"));
  EXPECT_FALSE(is_server_id("s\xc3\xa9rver"));
}

// The C library's parser is the reference for the standard text form.
TEST(CheckTextField, CountsCharactersAndRefusesControlsAndQuotes) {
  struct Case {
    std::string value;
    bool accepted;
  };
  // The limit of 64 counts characters, not bytes: 64 two-byte letters make 128 bytes and pass,
  // while 65 plain letters fail. Control characters are refused in both ranges, below U+0020 and
  // from U+007F to U+009F, and so are the double quote and bytes that are not UTF-8. A backslash
  // is allowed.
  const Case cases[] = {
      {"Chernarus", true},
      {std::string(64, 'n'), true},
      {std::string(65, 'n'), false},
      {"", false},
      {"\xd0\x96", true},  // Cyrillic Zhe: two bytes, one character
      {[] {
         std::string s;
         for (int i = 0; i < 64; ++i)
           s += "\xd0\x96";
         return s;
       }(),
       true},  // 128 bytes, 64 characters
      {"back\\slash", true},
      {"a\tb", false},
      {"a\"b", false},
      {"a\x7f", false},
      {"a\xc2\x85", false},  // U+0085, a C1 control
      {"a\xc2\xa0", true},   // U+00A0 is no control
      {"a\xff", false},      // not UTF-8
  };
  for (const auto& c : cases) {
    const auto result = check_text_field("eu.name", c.value);
    EXPECT_EQ(result.has_value(), c.accepted) << "value: " << c.value;
    if (!result) {
      // The field name given by the caller comes back unchanged in the error, so callers can put
      // the server id into it.
      EXPECT_EQ(result.error(), ConfigError(ConfigError::BadText{"eu.name"}));
    }
  }
}

// An entry with several faults reports one. The rows show the id checked before the host, the name
// before the host and the port before the password.
TEST(ValidateServerEntry, ReportsTheFirstFaultInOrder) {
  testing::TestSigner signer;
  const std::string key = signer.key_text();
  struct Case {
    const char* what;
    std::function<void(Server&)> change;
    std::string result;
  };
  // A host is a plain name of up to 253 characters or a bare IP address. A colon is valid just as
  // part of an IPv6 text, so a port, brackets or a zone make it a BadHost. An empty password is
  // refused, while no password at all is fine; the same goes for an empty showcase key.
  const Case cases[] = {
      {"a good entry", [](Server&) {}, "ok"},
      {"IPv6 host", [](Server& s) { s.host = "::1"; }, "ok"},
      {"IPv4 host", [](Server& s) { s.host = "10.0.0.1"; }, "ok"},
      {"host of 253 letters", [](Server& s) { s.host = std::string(253, 'h'); }, "ok"},
      {"host of 254 letters", [](Server& s) { s.host = std::string(254, 'h'); },
       "BadHost { id: \"eu_1\" }"},
      {"bracketed IPv6", [](Server& s) { s.host = "[::1]"; }, "BadHost { id: \"eu_1\" }"},
      {"IPv6 with zone", [](Server& s) { s.host = "fe80::1%3"; }, "BadHost { id: \"eu_1\" }"},
      {"host with port", [](Server& s) { s.host = "eu.example.net:2302"; },
       "BadHost { id: \"eu_1\" }"},
      {"empty host", [](Server& s) { s.host = ""; }, "BadHost { id: \"eu_1\" }"},
      {"host with underscore", [](Server& s) { s.host = "eu_1.example"; },
       "BadHost { id: \"eu_1\" }"},
      {"bad id and bad host", [](Server& s) { s.id = "eu 1", s.host = ""; },
       "BadId { id: \"eu 1\" }"},
      {"id of 65", [](Server& s) { s.id = std::string(65, 'i'); },
       "BadId { id: \"" + std::string(65, 'i') + "\" }"},
      {"name of 65", [](Server& s) { s.name = std::string(65, 'n'); },
       "BadText { field: \"eu_1.name\" }"},
      {"name with tab", [](Server& s) { s.name = "a\tb"; }, "BadText { field: \"eu_1.name\" }"},
      {"name with quote", [](Server& s) { s.name = "a\"b"; }, "BadText { field: \"eu_1.name\" }"},
      {"name with backslash", [](Server& s) { s.name = "a\\b"; }, "ok"},
      {"bad name before bad host", [](Server& s) { s.name = "", s.host = ""; },
       "BadText { field: \"eu_1.name\" }"},
      {"port 0", [](Server& s) { s.port = 0; }, "BadPort { id: \"eu_1\" }"},
      {"query port 0", [](Server& s) { s.query_port = 0; }, "BadPort { id: \"eu_1\" }"},
      {"empty password", [](Server& s) { s.password = ""; },
       "BadText { field: \"eu_1.password\" }"},
      {"password", [](Server& s) { s.password = "pass word"; }, "ok"},
      {"password with quote", [](Server& s) { s.password = "p\"w"; },
       "BadText { field: \"eu_1.password\" }"},
      {"bad port before bad password", [](Server& s) { s.port = 0, s.password = ""; },
       "BadPort { id: \"eu_1\" }"},
      {"passport key", [&](Server& s) { s.passport_key = key; }, "ok"},
      {"bad passport key", [](Server& s) { s.passport_key = "AAAA"; }, "BadKey { id: \"eu_1\" }"},
      {"bad showcase key", [&](Server& s) { s.passport_key = key, s.showcase_key = ""; },
       "BadKey { id: \"eu_1\" }"},
  };
  for (const auto& c : cases) {
    // The id "eu_1" appears in the expected errors, so both have to change together.
    Server s = server_entry("eu_1");
    c.change(s);
    EXPECT_EQ(outcome(validate_server_entry(s)), c.result) << c.what;
  }
}

// The newline after the list is accepted, but other text after it is not, as the "[] x" input
// below shows.
TEST(LoadBuiltinCatalog, ReadsTheCompiledInList) {
  EXPECT_EQ(load_builtin_catalog("[]\n"), std::vector<Server>{});

  // The first entry leaves out query_port and gets 27016, with 60 minutes of grace. The second has
  // an unknown member, which is passed over.
  const auto two = load_builtin_catalog(
      R"([{"id":"eu","name":"EU","host":"eu.example","port":2302},
          {"id":"us","name":"US","host":"us.example","port":2402,"query_port":2405,"extra":1}])");
  ASSERT_TRUE(two);
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[0].query_port, 27016);
  EXPECT_EQ((*two)[0].update_grace_minutes, 60u);
  EXPECT_EQ((*two)[1].query_port, 2405);

  // Entries are not validated here: merging does that.
  const auto unchecked = load_builtin_catalog(R"([{"id":"bad id","name":"","host":"","port":0}])");
  ASSERT_TRUE(unchecked);
  EXPECT_EQ((*unchecked)[0].id, "bad id");

  // Repeated ids are refused here even when another entry stands between them. merge_server_lists
  // instead lets the later one replace the earlier.
  const auto twice = load_builtin_catalog(
      R"([{"id":"eu","name":"A","host":"a","port":1},{"id":"us","name":"B","host":"b","port":1},
          {"id":"eu","name":"C","host":"c","port":1}])");
  EXPECT_EQ(twice, std::unexpected(ConfigError(ConfigError::DuplicateId{"eu"})));

  // A wrong top level, empty text, missing members, an element that is no object and trailing text
  // all end as Invalid. The detail must not be empty, but its wording is left open.
  for (const std::string_view text : {"{}", "", "[{\"id\":\"eu\"}]", "[1]", "[] x"}) {
    const auto refused = load_builtin_catalog(text);
    ASSERT_FALSE(refused) << text;
    const auto* invalid = std::get_if<ConfigError::Invalid>(&refused.error().value);
    ASSERT_NE(invalid, nullptr) << text;
    EXPECT_EQ(invalid->file, "servers.json (built-in)");
    EXPECT_FALSE(invalid->detail.empty());
  }
}

// A user entry with a known id changes the catalog entry where it stands; one with a new id is
// appended.
TEST(MergeServerLists, UserEntriesOverrideInPlace) {
  // Two signers give two different keys, so the result shows whose key was taken.
  testing::TestSigner catalog_signer;
  testing::TestSigner user_signer;
  Server catalog_eu = server_entry("eu");
  catalog_eu.passport_key = catalog_signer.key_text();
  catalog_eu.showcase_key = catalog_signer.key_text();
  catalog_eu.passport_url = "https://cdn.example/eu/pointer.json";
  catalog_eu.min_passport_revision = 5;
  Server catalog_us = server_entry("us");

  Server user_eu = server_entry("eu");
  user_eu.name = "My EU";
  user_eu.host = "10.0.0.2";
  user_eu.port = 2402;
  user_eu.password = "secret";
  user_eu.update_grace_minutes = 5;
  // Below the catalog's 5, so the merge must keep 5. Further down, 9 is above it and wins.
  user_eu.min_passport_revision = 3;
  Server user_own = server_entry("mine");

  // The user's own server comes first in its list but ends up last, because the catalog's entries
  // keep their places.
  const auto merged = merge_server_lists({catalog_eu, catalog_us}, {user_own, user_eu});
  ASSERT_TRUE(merged);
  ASSERT_EQ(merged->size(), 3u);
  const Server& eu = (*merged)[0];
  EXPECT_EQ(eu.name, "My EU");
  EXPECT_EQ(eu.host, "10.0.0.2");
  EXPECT_EQ(eu.port, 2402);
  EXPECT_EQ(eu.password, "secret");
  EXPECT_EQ(eu.update_grace_minutes, 5u);
  EXPECT_EQ(eu.passport_key, catalog_eu.passport_key);  // the user gave none
  EXPECT_EQ(eu.showcase_key, catalog_eu.showcase_key);
  EXPECT_EQ(eu.passport_url, catalog_eu.passport_url);
  EXPECT_EQ(eu.min_passport_revision, 5u);  // only raised, never lowered
  EXPECT_EQ((*merged)[1].id, "us");
  EXPECT_EQ((*merged)[2].id, "mine");

  // A user's own key and a higher minimum win; a user entry cannot bring a showcase key or address.
  user_eu.passport_key = user_signer.key_text();
  user_eu.min_passport_revision = 9;
  user_eu.showcase_key = user_signer.key_text();
  user_eu.passport_url = "https://evil.example/pointer.json";
  const auto raised = merge_server_lists({catalog_eu}, {user_eu});
  ASSERT_TRUE(raised);
  EXPECT_EQ((*raised)[0].passport_key, user_eu.passport_key);
  EXPECT_EQ((*raised)[0].min_passport_revision, 9u);
  EXPECT_EQ((*raised)[0].showcase_key, catalog_eu.showcase_key);
  EXPECT_EQ((*raised)[0].passport_url, catalog_eu.passport_url);

  // A user list alone merges with an empty first list; a repeat inside one list replaces too.
  const auto alone = merge_server_lists({}, {user_own, server_entry("mine")});
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->size(), 1u);
  EXPECT_EQ(merge_server_lists({}, {}), std::vector<Server>{});
}

// One bad entry fails the whole merge, and no partial list comes back.
TEST(MergeServerLists, TheFirstBadEntryDropsBothLists) {
  Server bad_port = server_entry("eu");
  bad_port.port = 0;
  Server bad_id = server_entry("not ok");
  // Each list has a fault. The first list is looked at before the second, so BadPort is reported
  // and the bad id is not reached.
  EXPECT_EQ(merge_server_lists({server_entry("a"), bad_port}, {bad_id}),
            std::unexpected(ConfigError(ConfigError::BadPort{"eu"})));
  // Within one list the order of the entries decides which fault is reported.
  EXPECT_EQ(merge_server_lists({server_entry("a")}, {bad_id, bad_port}),
            std::unexpected(ConfigError(ConfigError::BadId{"not ok"})));
}

// The steps run in order: trim, check for an empty rest, check the length, then check the
// characters.
TEST(CheckProfileName, TrimsAndLimits) {
  using R = std::expected<std::string, ProfileNameError>;
  struct Case {
    std::string text;
    R result;
  };
  const std::string n32(32, 'n');
  // Two blanks, 32 letters and a tab make 35 characters, yet the name passes because trimming
  // comes before the limit of 32. Trimming also covers the Unicode spaces U+3000 and U+00A0, while
  // a blank inside the name stays. Literals such as "a\x01" "b" are split because a hex escape
  // would otherwise take the "b" as another digit.
  const Case cases[] = {
      {"Survivor", "Survivor"},
      {"  " + n32 + "\t", n32},
      {std::string(33, 'n'), std::unexpected(ProfileNameError::TooLong)},
      {"   ", std::unexpected(ProfileNameError::Empty)},
      {"", std::unexpected(ProfileNameError::Empty)},
      {"\u3000Имя\u00a0", "Имя"},
      {"a\"b", std::unexpected(ProfileNameError::BadCharacter)},
      {"a\\b", std::unexpected(ProfileNameError::BadCharacter)},
      {"a\x01"
       "b",
       std::unexpected(ProfileNameError::BadCharacter)},
      {"a\xc2\x9f", std::unexpected(ProfileNameError::BadCharacter)},
      {"a\xff"
       "b",
       std::unexpected(ProfileNameError::BadCharacter)},
      {"a b", "a b"},
      {std::string(33, 'n') + "\"",
       std::unexpected(ProfileNameError::TooLong)},  // length is looked at first
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_profile_name(c.text), c.result) << "name: " << c.text;
  }
}

// Each element is one whole argument: blanks in a password or name stay as they are, with no
// quotes added. Code that joins these into a command line has to quote them itself.
TEST(GameLaunchArguments, OneTextPerArgument) {
  Server s = server_entry("eu");
  s.host = "eu1.example.net";
  s.port = 2302;
  // Set here but absent from the expected arguments: the query port is not passed to the game.
  s.query_port = 27016;
  EXPECT_EQ(game_launch_arguments(s, std::nullopt),
            (std::vector<std::string>{"-connect=eu1.example.net", "-port=2302"}));
  s.password = "pass word";
  EXPECT_EQ(game_launch_arguments(s, std::string("Sur vivor")),
            (std::vector<std::string>{"-connect=eu1.example.net", "-port=2302",
                                      "-password=pass word", "-name=Sur vivor"}));
  // An unset password drops its argument entirely, and the name then follows the port directly.
  s.password.reset();
  EXPECT_EQ(game_launch_arguments(s, std::string("N")),
            (std::vector<std::string>{"-connect=eu1.example.net", "-port=2302", "-name=N"}));
}

}  // namespace
}  // namespace kovra::core
