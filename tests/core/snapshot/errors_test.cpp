/*
 * Fixes how the error records are written, compared, copied and built from lower-level errors.
 * ConfigError and DocumentError hold one case each in a variant named value, and a ConfigError can
 * carry a whole DocumentError inside CatalogRejected. The tables check the compact, indented,
 * value and log forms through check_json_table; the later tests look at key sorting in nested
 * errors, equality, independence of copies, and the text taken over by unreadable_document_error.
 */
#include "core/snapshot/errors.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/json/json.h"
#include "core/snapshot/errors_json.h"
#include "tests/core/snapshot/form_table.h"

namespace kovra::core::testing {
namespace {

using CE = ConfigError;
using DE = DocumentError;

// Compact JSON keeps code first and the fields as declared, while the value form sorts keys, so
// detail moves ahead of file for Unreadable and Invalid. In the nested Rollback, accepted even
// moves ahead of code.
TEST(ErrorRecords, ConfigErrorTable) {
  // The ~ delimiter is needed where a text contains a closing parenthesis followed by a quote, as
  // in (os error 13)": a plain raw string would end at that point.
  check_json_table<ConfigError>({
      {CE::Unreadable{"servers.json", "Permission denied (os error 13)"},
       R"~({"code":"UNREADABLE","file":"servers.json","detail":"Permission denied (os error 13)"})~",
       R"~({"code":"UNREADABLE","detail":"Permission denied (os error 13)","file":"servers.json"})~",
       R"~(Unreadable { file: "servers.json", detail: "Permission denied (os error 13)" })~"},
      {CE::Invalid{"servers.json (built-in)", "trailing comma at line 3 column 1"},
       R"~({"code":"INVALID","file":"servers.json (built-in)","detail":"trailing comma at line 3 column 1"})~",
       R"~({"code":"INVALID","detail":"trailing comma at line 3 column 1","file":"servers.json (built-in)"})~",
       R"~(Invalid { file: "servers.json (built-in)", detail: "trailing comma at line 3 column 1" })~"},
      {CE::BadId{"bad id!"}, R"({"code":"BAD_ID","id":"bad id!"})", "",
       R"(BadId { id: "bad id!" })"},
      {CE::DuplicateId{"eu-1"}, R"({"code":"DUPLICATE_ID","id":"eu-1"})", "",
       R"(DuplicateId { id: "eu-1" })"},
      {CE::BadHost{"eu-1"}, R"({"code":"BAD_HOST","id":"eu-1"})", "", R"(BadHost { id: "eu-1" })"},
      {CE::BadPort{"eu-1"}, R"({"code":"BAD_PORT","id":"eu-1"})", "", R"(BadPort { id: "eu-1" })"},
      {CE::BadText{"eu-1.name"}, R"({"code":"BAD_TEXT","field":"eu-1.name"})", "",
       R"(BadText { field: "eu-1.name" })"},
      {CE::BadKey{"eu-1"}, R"({"code":"BAD_KEY","id":"eu-1"})", "", R"(BadKey { id: "eu-1" })"},
      {CE::CatalogRejected{DE::Rollback{12, 9}},
       R"({"code":"CATALOG_REJECTED","error":{"code":"ROLLBACK","accepted":12,"got":9}})",
       R"({"code":"CATALOG_REJECTED","error":{"accepted":12,"code":"ROLLBACK","got":9}})",
       "CatalogRejected { error: Rollback { accepted: 12, got: 9 } }"},
      {CE::NoServers{}, R"({"code":"NO_SERVERS"})", "", "NoServers"},
  });
}

// The rows run through every case in declared order, so a new error needs a row at its own place.
// UnknownSchema uses the largest 64-bit number to show that no digits are lost. The BadField text
// holds quotes and a newline, which must come out escaped in the JSON and in the log form alike.
TEST(ErrorRecords, DocumentErrorTable) {
  check_json_table<DocumentError>({
      {DE::Missing{}, R"({"code":"MISSING"})", "", "Missing"},
      {DE::NotFetched{}, R"({"code":"NOT_FETCHED"})", "", "NotFetched"},
      {DE::TooLarge{}, R"({"code":"TOO_LARGE"})", "", "TooLarge"},
      {DE::Unsigned{}, R"({"code":"UNSIGNED"})", "", "Unsigned"},
      {DE::BadKey{}, R"({"code":"BAD_KEY"})", "", "BadKey"},
      {DE::BadSignature{}, R"({"code":"BAD_SIGNATURE"})", "", "BadSignature"},
      {DE::SignatureMismatch{}, R"({"code":"SIGNATURE_MISMATCH"})", "", "SignatureMismatch"},
      {DE::NotJson{}, R"({"code":"NOT_JSON"})", "", "NotJson"},
      {DE::UnknownSchema{std::numeric_limits<std::uint64_t>::max()},
       R"({"code":"UNKNOWN_SCHEMA","schema":18446744073709551615})", "",
       "UnknownSchema { schema: 18446744073709551615 }"},
      {DE::BadField{"say \"hi\"\nnow"}, R"({"code":"BAD_FIELD","detail":"say \"hi\"\nnow"})", "",
       R"(BadField { detail: "say \"hi\"\nnow" })"},
      {DE::WrongServer{}, R"({"code":"WRONG_SERVER"})", "", "WrongServer"},
      {DE::Rollback{7, 5}, R"({"code":"ROLLBACK","accepted":7,"got":5})",
       R"({"accepted":7,"code":"ROLLBACK","got":5})", "Rollback { accepted: 7, got: 5 }"},
      {DE::BelowMinimum{4, 3}, R"({"code":"BELOW_MINIMUM","min":4,"got":3})",
       R"({"code":"BELOW_MINIMUM","got":3,"min":4})", "BelowMinimum { min: 4, got: 3 }"},
      {DE::Expired{}, R"({"code":"EXPIRED"})", "", "Expired"},
      {DE::Empty{}, R"({"code":"EMPTY"})", "", "Empty"},
      {DE::TooMany{}, R"({"code":"TOO_MANY"})", "", "TooMany"},
      {DE::Duplicate{"123"}, R"({"code":"DUPLICATE","id":"123"})", "",
       R"(Duplicate { id: "123" })"},
      {DE::Unreadable{"No such file or directory (os error 2)"},
       R"~({"code":"UNREADABLE","detail":"No such file or directory (os error 2)"})~", "",
       R"~(Unreadable { detail: "No such file or directory (os error 2)" })~"},
      {DE::StateUnavailable{"no accepted revision"},
       R"({"code":"STATE_UNAVAILABLE","detail":"no accepted revision"})", "",
       R"(StateUnavailable { detail: "no accepted revision" })"},
  });
}

// Plain enums are written as a bare string, unlike the two error types above, which are objects
// with a code member.
TEST(ErrorRecords, ProfileNameErrorTable) {
  check_json_table<ProfileNameError>({
      {ProfileNameError::Empty, R"("EMPTY")", "", "Empty"},
      {ProfileNameError::TooLong, R"("TOO_LONG")", "", "TooLong"},
      {ProfileNameError::BadCharacter, R"("BAD_CHARACTER")", "", "BadCharacter"},
  });
}

TEST(ErrorRecords, CrashCauseTable) {
  check_json_table<CrashCause>({
      {CrashCause::GraphicsDriver, R"("GRAPHICS_DRIVER")", "", "GraphicsDriver"},
      {CrashCause::OutOfMemory, R"("OUT_OF_MEMORY")", "", "OutOfMemory"},
  });
  // An absent cause is null in JSON, and a present one is wrapped in Some(...) in the log, so the
  // two cannot be confused.
  EXPECT_EQ(json::to_compact(std::optional<CrashCause>()), "null");
  EXPECT_EQ(log_form(std::optional<CrashCause>(CrashCause::GraphicsDriver)),
            "Some(GraphicsDriver)");
}

// Sorting has to reach the nested object as well: BelowMinimum{10, 2} declares min before got, yet
// the inner object lists got with 2 before min with 10. The outer keys code and error are already
// in order, so only the inner level shows the effect.
TEST(ErrorRecords, ValueFormsSortKeysAtEveryDepth) {
  const ConfigError error = CE::CatalogRejected{DE::BelowMinimum{10, 2}};
  EXPECT_EQ(json::to_text(config_error_to_value(error), json::Layout::Compact),
            R"({"code":"CATALOG_REJECTED","error":{"code":"BELOW_MINIMUM","got":2,"min":10}})");
  EXPECT_EQ(json::to_text(document_error_to_value(DE::Rollback{12, 9}), json::Layout::Compact),
            R"({"accepted":12,"code":"ROLLBACK","got":9})");
}

// Two errors are equal only if both the case and all fields match. Rollback{1, 2} and
// BelowMinimum{1, 2} carry the same numbers but differ in case, and the two CatalogRejected values
// differ only in the nested got, 9 against 8.
TEST(ErrorRecords, EqualityComparesCaseAndEveryField) {
  EXPECT_EQ(DocumentError(DE::Expired{}), DocumentError(DE::Expired{}));
  EXPECT_NE(DocumentError(DE::BadField{"schema"}), DocumentError(DE::BadField{"build"}));
  EXPECT_NE(DocumentError(DE::Rollback{1, 2}), DocumentError(DE::BelowMinimum{1, 2}));
  EXPECT_NE(ConfigError(CE::CatalogRejected{DE::Rollback{12, 9}}),
            ConfigError(CE::CatalogRejected{DE::Rollback{12, 8}}));
  EXPECT_NE(ConfigError(CE::BadId{"a"}), ConfigError(CE::DuplicateId{"a"}));
  EXPECT_NE(ConfigError(CE::Unreadable{"a", "b"}), ConfigError(CE::Invalid{"a", "b"}));
}

// The nested error must be copied in full. If both objects shared it, the change made through the
// copy would also show in the original's log form.
TEST(ErrorRecords, CopiesShareNothing) {
  const ConfigError original = CE::CatalogRejected{DE::BadField{"schema"}};
  ConfigError copy = original;
  // Reaches through both variants to the nested text. std::get throws if another case is held, so
  // the types named here must match the ones original was built from.
  std::get<DE::BadField>(std::get<CE::CatalogRejected>(copy.value).error.value).detail += "!";
  EXPECT_EQ(log_form(original), R"(CatalogRejected { error: BadField { detail: "schema" } })");
  EXPECT_NE(copy, original);
}

// A minimal error type whose only content is its text, used to show that unreadable_document_error
// accepts more than json::Error.
struct IoError {
  std::string text;
};

// The text is carried into detail unchanged, and an empty one still gives a detail member holding
// "".
TEST(ErrorRecords, UnreadableTakesTheErrorsDisplayText) {
  EXPECT_EQ(unreadable_document_error(IoError{"Access is denied. (os error 5)"}),
            DocumentError(DE::Unreadable{"Access is denied. (os error 5)"}));
  EXPECT_EQ(json::to_compact(unreadable_document_error(IoError{""})),
            R"({"code":"UNREADABLE","detail":""})");
  const json::Error read_failure{json::ErrorKind::Syntax, "trailing characters", true, 1, 5};
  EXPECT_EQ(unreadable_document_error(read_failure),
            DocumentError(DE::Unreadable{"trailing characters at line 1 column 5"}));
}

}  // namespace
}  // namespace kovra::core::testing
