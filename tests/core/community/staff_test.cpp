/*
 * Pins down how a staff answer from the server turns into rights on a single server.
 * read_staff_document maps an HTTP status and JSON text to a StaffAnswer, and staff_for_server
 * then looks up one server id in the resulting StaffDocument. check_text_list is tested by itself
 * for the limits on text lists, and the same kinds of bad list make a server entry disappear in
 * the document tests. The JSON comes from body and entry, whose defaults describe a good answer,
 * so a test spells out just the part it changes.
 */
#include "core/community/staff.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/encoding/utf8.h"

namespace kovra::core {
namespace {

// servers is pasted unquoted between the array brackets, so callers pass comma-joined JSON values,
// good or bad. Doubled braces are how fmt writes a literal brace.
std::string body(std::string servers, bool staff = true, bool superadmin = false, int format = 1) {
  return fmt::format(R"({{"format":{},"staff":{},"superadmin":{},"servers":[{}]}})", format, staff,
                     superadmin, servers);
}

// categories and actions are raw JSON text, while id is put between quotes without escaping, so it
// must hold no quote or backslash.
std::string entry(std::string id, std::string categories = R"(["Admin"])",
                  std::string actions = "[]") {
  return fmt::format(R"({{"id":"{}","categories":{},"actions":{}}})", id, categories, actions);
}

// Failed and NotSignedIn give an empty list, so a comparison with a non-empty list also proves
// that a document was read.
std::vector<std::string> ids_of(const StaffAnswer& answer) {
  std::vector<std::string> ids;
  if (const auto* document = std::get_if<StaffDocument>(&answer.value)) {
    for (const auto& e : document->entries)
      ids.push_back(e.id);
  }
  return ids;
}

TEST(StaffApiPath, FollowsTheBase) {
  EXPECT_EQ(staff_api_path("https://kovra.example/"), "https://kovra.example/api/staff");
}

TEST(ReadStaffDocument, StatusAndShape) {
  const StaffAnswer failed{StaffAnswer::Failed{}};
  EXPECT_EQ(read_staff_document(401, "anything"), StaffAnswer{StaffAnswer::NotSignedIn{}});
  // The body here is a good document, which shows that the status alone decides: 401 means not
  // signed in, 403 and 500 mean failure.
  EXPECT_EQ(read_staff_document(401, body(entry("eu-1"))), StaffAnswer{StaffAnswer::NotSignedIn{}});
  EXPECT_EQ(read_staff_document(403, body(entry("eu-1"))), failed);
  EXPECT_EQ(read_staff_document(500, body(entry("eu-1"))), failed);
  EXPECT_EQ(read_staff_document(200, body(entry("eu-1"), true, false, 2)), failed);
  // This text lacks superadmin and the next lacks servers; a missing member fails the whole answer
  // instead of taking a default.
  EXPECT_EQ(read_staff_document(200, R"({"format":1,"staff":true,"servers":[]})"), failed);
  EXPECT_EQ(read_staff_document(200, R"({"format":1,"staff":true,"superadmin":false})"), failed);
  EXPECT_EQ(read_staff_document(200, "[]"), failed);
  EXPECT_EQ(read_staff_document(200, ""), failed);

  // The space in " Mod" survives, so category texts are kept as sent and not trimmed.
  const auto read = read_staff_document(
      200, body(entry("eu-1", R"(["Admin"," Mod"])", R"(["kick","ban"])"), true, true));
  EXPECT_EQ(read,
            (StaffAnswer{StaffDocument{{{"eu-1", {"Admin", " Mod"}, {"kick", "ban"}}}, true}}));
}

TEST(ReadStaffDocument, NotStaffGrantsNothing) {
  // With staff false, a superadmin flag of true and the listed servers are both discarded, leaving
  // an empty document rather than a failure.
  EXPECT_EQ(read_staff_document(200, body(entry("eu-1"), false, true)),
            (StaffAnswer{StaffDocument{{}, false}}));
  EXPECT_EQ(
      read_staff_document(200, R"({"format":1,"staff":false,"superadmin":true,"servers":[1]})"),
      (StaffAnswer{StaffDocument{{}, false}}));
}

TEST(ReadStaffDocument, BadEntriesAreDroppedOthersKept) {
  std::string bidi;
  utf8_append(bidi, U'\u202E');
  // Builds 65 distinct actions, a0 to a64, so the count is the one thing wrong with that entry.
  std::string many_actions = "[";
  for (int i = 0; i < 65; ++i)
    many_actions += fmt::format("{}\"a{}\"", i == 0 ? "" : ",", i);
  many_actions += "]";
  // Ids of 64 characters pass and 65 do not. The control row holds a backslash and a t, which JSON
  // turns into a real tab, so the body still parses and the entry is dropped for its content.
  const std::vector<std::string> entries = {
      entry("good-1"),
      entry("with space"),
      entry(std::string(65, 'x')),
      entry(std::string(64, 'x')),
      entry(""),
      entry("blank-category", R"(["   "])"),
      entry("many-actions", "[]", many_actions),
      entry("repeated-category", R"(["Admin","Admin"])"),
      entry("bidi", "[\"a" + bidi + "\"]"),
      entry("long-text", "[\"" + std::string(65, 'c') + "\"]"),
      entry("control", R"(["a\tb"])"),
      entry("good-1", R"(["Second"])"),
      R"({"id":"no-actions","categories":[]})",
      R"({"id":"number-category","categories":[1],"actions":[]})",
      "42",
      "null",
      entry("good-2", "[]", "[]"),
  };
  std::string list;
  for (const auto& e : entries)
    list += (list.empty() ? "" : ",") + e;
  const auto read = read_staff_document(200, body(list));
  EXPECT_EQ(ids_of(read), (std::vector<std::string>{"good-1", std::string(64, 'x'), "good-2"}));
  const auto& document = std::get<StaffDocument>(read.value);
  // Of the two good-1 entries the first wins; the later one with "Second" neither replaces it nor
  // merges into it.
  EXPECT_EQ(document.entries[0].categories, std::vector<std::string>{"Admin"});
}

TEST(CheckTextList, Rules) {
  using List = std::vector<std::string>;
  // 64 Cyrillic letters take 128 bytes in UTF-8, so accepting them shows that the limit counts
  // characters, not bytes.
  std::string chars64;
  for (int i = 0; i < 64; ++i)
    utf8_append(chars64, U'Ж');
  List sixty_four;
  for (int i = 0; i < 64; ++i)
    sixty_four.push_back("t" + std::to_string(i));
  List sixty_five = sixty_four;
  sixty_five.push_back("t64");
  EXPECT_TRUE(check_text_list(List{}));
  EXPECT_TRUE(check_text_list(sixty_four));
  EXPECT_FALSE(check_text_list(sixty_five));
  EXPECT_TRUE(check_text_list(List{chars64}));
  EXPECT_FALSE(check_text_list(List{chars64 + "x"}));
  // Counted untrimmed: 63 letters and a space are 64.
  EXPECT_TRUE(check_text_list(List{std::string(63, 'a') + " "}));
  // Trimming would bring this down to 64, but the leading space counts, making 65.
  EXPECT_FALSE(check_text_list(List{" " + std::string(64, 'a')}));
  EXPECT_FALSE(check_text_list(List{""}));
  EXPECT_FALSE(check_text_list(List{"\u3000"}));
  EXPECT_FALSE(check_text_list(List{"a", "a"}));
  // Duplicates are compared exactly, so a trailing space is enough to make two texts differ.
  EXPECT_TRUE(check_text_list(List{"a", "a "}));
  EXPECT_FALSE(check_text_list(List{"a\n"}));
  // The byte FF cannot occur in UTF-8, so this text is refused as undecodable.
  EXPECT_FALSE(check_text_list(List{"\xFF"}));
  // Two control characters, then direction marks, embeddings and isolates, which can reorder the
  // text shown around them.
  for (char32_t bad : {U'\u007F', U'\u0085', U'\u061C', U'\u200E', U'\u200F', U'\u202A', U'\u202E',
                       U'\u2066', U'\u2069'}) {
    std::string text = "a";
    utf8_append(text, bad);
    EXPECT_FALSE(check_text_list(List{text})) << static_cast<std::uint32_t>(bad);
  }
  // Line and paragraph separators are White_Space, not refused here.
  std::string separator = "a";
  utf8_append(separator, U'\u2028');
  EXPECT_TRUE(check_text_list(List{separator}));
}

TEST(StaffForServer, Rules) {
  // eu-2 is listed with no categories and no actions, which for an ordinary member equals not
  // being listed at all.
  const StaffDocument member{{{"eu-1", {"Admin", "Mod"}, {}}, {"eu-2", {}, {}}}, false};
  EXPECT_EQ(staff_for_server(member, "eu-1"), (Staff{false, {"Admin", "Mod"}, {}}));
  EXPECT_EQ(staff_for_server(member, "eu-2"), std::nullopt);
  EXPECT_EQ(staff_for_server(member, "eu-3"), std::nullopt);
  EXPECT_EQ(staff_for_server(member, "EU-1"), std::nullopt);

  // A superadmin gets a Staff value for any of these servers, even the unlisted eu-3; the lists
  // are filled just where the document has them.
  const StaffDocument super{{{"eu-1", {"Admin"}, {"kick"}}, {"eu-2", {}, {}}}, true};
  EXPECT_EQ(staff_for_server(super, "eu-1"), (Staff{true, {"Admin"}, {"kick"}}));
  EXPECT_EQ(staff_for_server(super, "eu-2"), (Staff{true, {}, {}}));
  EXPECT_EQ(staff_for_server(super, "eu-3"), (Staff{true, {}, {}}));
}

}  // namespace
}  // namespace kovra::core
