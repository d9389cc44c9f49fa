/*
 * Covers the launch, revision and read-mark files and the choice to keep an old file before a
 * save. Each record is written with to_stored_file and read on both roads, and the records differ
 * in strictness: a launch intent needs both fields, while revisions and read marks fill in missing
 * ones. The last tests judge existing bytes for one record type at a time, then check which
 * verdicts call for keeping the file and what name it gets.
 */
#include "core/records/state_files.h"

#include <gtest/gtest.h>

#include "core/json/json.h"
#include "core/records/settings.h"
#include "core/records/settings_json.h"
#include "core/records/state_files_json.h"
#include "tests/core/records/roads.h"

namespace kovra::core::testing {
namespace {

TEST(StateFiles, WrittenFilesMatchTheirGoldens) {
  EXPECT_EQ(json::to_stored_file(LaunchIntent{"chernarus-1", 1718000000}),
            golden("launch_journal.json"));
  EXPECT_EQ(json::to_stored_file(Revisions{}), golden("revisions_empty.json"));
  EXPECT_EQ(json::to_stored_file(ReadState{{NewsSource::Steam, NewsSource::Site}, {}}),
            golden("read_both_feeds.json"));
  // The serializer leaves out the final line feed that to_stored_file adds, so with it appended
  // both must reach the same golden.
  EXPECT_EQ(serialize_revisions(Revisions{}) + "\n", golden("revisions_empty.json"));
}

TEST(StateFiles, LaunchJournalCases) {
  const ReadCase cases[] = {
      {R"({"server_id":"a","started_unix":5,"pid":9})", R"({"server_id":"a","started_unix":5})"},
      {R"(["a",5])", R"({"server_id":"a","started_unix":5})"},
      {R"({"server_id":"a"})", "missing field `started_unix`"},
      {"{}", "missing field `server_id`"},
      {R"(["a"])", "invalid length 1, expected struct LaunchIntent with 2 elements"},
      {R"({"server_id":"a","started_unix":-5})", "invalid value: integer `-5`, expected u64"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_both<LaunchIntent>(c.input), c.outcome) << c.input;
  // The text that reaches the log names the position.
  EXPECT_EQ(launch_intent_from_bytes("{\n  \"server_id\": \"a\"\n}\n").error().to_string(),
            "missing field `started_unix` at line 3 column 1");
}

TEST(StateFiles, RevisionsCases) {
  // Catalog 18446744073709551615 is the largest u64 and must survive unrounded. Passports come out
  // sorted by id whatever the input order, and null means absent for catalog but is an error for
  // passports.
  const ReadCase cases[] = {
      {"{}", R"({"catalog":null,"passports":{}})"},
      {"[]", R"({"catalog":null,"passports":{}})"},
      {R"({"catalog":null})", R"({"catalog":null,"passports":{}})"},
      {R"({"catalog":18446744073709551615,"passports":{"b":2,"a":1}})",
       R"({"catalog":18446744073709551615,"passports":{"a":1,"b":2}})"},
      {R"([3])", R"({"catalog":3,"passports":{}})"},
      {R"({"passports":null})", "invalid type: null, expected a map"},
      {R"({"passports":{"a":-1}})", "invalid value: integer `-1`, expected u64"},
      {R"({"passports":{"a":1.5}})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"catalog":"3"})", "invalid type: string \"3\", expected u64"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_both<Revisions>(c.input), c.outcome) << c.input;
  // A server id given twice keeps its later number on both roads.
  EXPECT_EQ(revisions_from_bytes(R"({"passports":{"a":1,"a":7}})")->passports.at("a"), 7u);
  EXPECT_EQ(read_both<Revisions>(R"({"passports":{"a":1,"a":7}})"),
            R"({"catalog":null,"passports":{"a":7}})");
}

TEST(StateFiles, ReadStateCases) {
  // Both lists behave as sorted sets: STEAM, SITE, STEAM becomes SITE, STEAM, and the repeated
  // site:b is written once. In the row with nested brackets the outer array is the record and the
  // inner one is seen_feeds, so read stays empty.
  const ReadCase cases[] = {
      {"{}", R"({"seen_feeds":[],"read":[]})"},
      {R"({"seen_feeds":["STEAM","SITE","STEAM"],"read":["steam:2","site:b","site:a","site:b"]})",
       R"({"seen_feeds":["SITE","STEAM"],"read":["site:a","site:b","steam:2"]})"},
      {R"({"seen_feeds":[{"STEAM":null}]})", R"({"seen_feeds":["STEAM"],"read":[]})"},
      {R"([["SITE"]])", R"({"seen_feeds":["SITE"],"read":[]})"},
      {R"({"seen_feeds":["site"]})", "unknown variant `site`, expected `SITE` or `STEAM`"},
      {R"({"seen_feeds":null})", "invalid type: null, expected a sequence"},
      {R"({"read":null})", "invalid type: null, expected a sequence"},
      {R"({"read":[1]})", "invalid type: integer `1`, expected a string"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_both<ReadState>(c.input), c.outcome) << c.input;
}

TEST(StateFiles, ReadMarksNeverFailToLoad) {
  EXPECT_EQ(read_state_or_empty(std::nullopt), ReadState{});
  // The unknown feed name discards the valid site:a mark as well; there is no partial load.
  EXPECT_EQ(read_state_or_empty(R"({"seen_feeds":["site"],"read":["site:a"]})"), ReadState{});
  EXPECT_EQ(read_state_or_empty("not json"), ReadState{});
  const ReadState kept =
      read_state_or_empty(R"({"seen_feeds":["SITE"],"read":["site:a","site:a"]})");
  EXPECT_EQ(kept, (ReadState{{NewsSource::Site}, {"site:a"}}));
  EXPECT_EQ(serialize_read_state(kept),
            "{\n  \"seen_feeds\": [\n    \"SITE\"\n  ],\n  \"read\": [\n    \"site:a\"\n  ]\n}");
}

TEST(StateFiles, EveryStoredFileEndsWithOneLineFeed) {
  const std::string files[] = {
      json::to_stored_file(LaunchIntent{"x", 1}),
      json::to_stored_file(Revisions{5, {{"a", 1}}}),
      json::to_stored_file(ReadState{}),
      settings_file_text(Settings{}),
  };
  for (const auto& f : files) {
    // Without this check a text shorter than two bytes would wrap the unsigned subtraction below
    // and make substr throw.
    ASSERT_GE(f.size(), 2u);
    EXPECT_EQ(f.substr(f.size() - 2), "}\n") << f;
  }
}

TEST(KeepBeforeSave, OnlyAFileThatDoesNotReadIsKept) {
  struct Case {
    std::optional<std::string_view> bytes;
    ExistingFile settings;
    ExistingFile revisions;
  };
  // The verdict depends on the record type: a bad language is just an undeclared key to Revisions,
  // and a text catalog is one to Settings. Bytes that are absent count as Unreadable, not Missing.
  const Case cases[] = {
      {std::nullopt, ExistingFile::Unreadable, ExistingFile::Unreadable},
      {"{}", ExistingFile::Readable, ExistingFile::Readable},
      {R"({"language":"fr"})", ExistingFile::Unreadable, ExistingFile::Readable},
      {R"({"catalog":"7"})", ExistingFile::Readable, ExistingFile::Unreadable},
      {"{", ExistingFile::Unreadable, ExistingFile::Unreadable},
      {"", ExistingFile::Unreadable, ExistingFile::Unreadable},
  };
  for (const auto& c : cases) {
    // The placeholder tells the row without bytes from the one with empty bytes in a failure
    // report.
    SCOPED_TRACE(c.bytes.value_or("<unreadable>"));
    EXPECT_EQ(judge_existing_file<Settings>(c.bytes), c.settings);
    EXPECT_EQ(judge_existing_file<Revisions>(c.bytes), c.revisions);
  }
  EXPECT_FALSE(keep_before_save(ExistingFile::Missing));
  EXPECT_FALSE(keep_before_save(ExistingFile::Readable));
  EXPECT_TRUE(keep_before_save(ExistingFile::Unreadable));
}

TEST(KeepBeforeSave, KeptNamesAreRecognisableAndDistinct) {
  // A last argument of 1 adds no suffix and 2 adds `-2`, so names that share the number before it
  // stay apart.
  EXPECT_EQ(kept_file_name("settings.json", 1700000000, 1), "settings.json.unreadable-1700000000");
  EXPECT_EQ(kept_file_name("revisions.json", 1700000000, 2),
            "revisions.json.unreadable-1700000000-2");
  EXPECT_NE(kept_file_name("settings.json", 5, 2), kept_file_name("settings.json", 5, 3));
}

}  // namespace
}  // namespace kovra::core::testing
