/*
 * Checks that PassportChecks keeps its answers, refusals included, by document and context
 * together, and that the number it keeps stays bounded.
 */
#include "runtime/coordinator/state/passport_checks.h"

#include "tests/core/crypto/test_signer.h"

#include <gtest/gtest.h>

#include <string>

namespace kovra::runtime {
namespace {

using core::DocumentError;

// Each kept answer is found only with the document and the context it was made of, and no more
// than the last few are kept.
TEST(PassportChecks, AnswersForTheDocumentInItsContextAndKeepsTheLastFew) {
  const core::testing::TestSigner signer;
  const std::string body =
      R"({"schema":1,"server":"eu-1","build":"1.26.7","revision":7,"mods":[{"id":"1001","manifest":"71"}]})";
  // The signature covers exactly this text, whose revision is 7. The first context accepts from 2
  // and the raised one from 8, so one signed document passes and fails depending on the context
  // alone.
  const platform::SignedFile document{body, signer.sign(body)};
  const core::PassportContext context{.server_id = "eu-1",
                                      .passport_key = signer.key_text(),
                                      .min_revision = 2,
                                      .accepted_revision = std::nullopt};
  core::PassportContext raised = context;
  raised.min_revision = 8;
  platform::SignedFile unsigned_copy = document;
  unsigned_copy.sig.reset();

  PassportChecks checks;
  struct Case {
    const char* what;
    const platform::SignedFile& document;
    const core::PassportContext& context;
    bool accepted;
  };
  const Case cases[] = {
      {"the passport", document, context, true},
      {"the minimum raised", document, raised, false},
      {"the signature missing", unsigned_copy, context, false},
      {"the passport again", document, context, true},
  };
  for (const Case& c : cases) {
    const auto answer = checks.accept(c.document, c.context);
    EXPECT_EQ(answer.has_value(), c.accepted) << c.what;
  }
  // Four calls leave three answers, since the last row repeats the document and context of the
  // first.
  EXPECT_EQ(checks.size(), 3u);

  // Each accepted_revision makes another context, so this adds kKept new answers and pushes the
  // earlier ones out. The raised context below must be worked out again and give the same refusal:
  // minimum 8, revision 7.
  for (std::uint64_t revision = 3; revision < 3 + PassportChecks::kKept; ++revision) {
    core::PassportContext recorded = context;
    recorded.accepted_revision = revision;
    ASSERT_TRUE(checks.accept(document, recorded).has_value());
  }
  EXPECT_EQ(checks.size(), PassportChecks::kKept);
  const auto below = checks.accept(document, raised);
  ASSERT_FALSE(below.has_value());
  const DocumentError expected{DocumentError::BelowMinimum{8, 7}};
  EXPECT_EQ(below.error(), expected);
}

}  // namespace
}  // namespace kovra::runtime
