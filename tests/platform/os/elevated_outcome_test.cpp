#include "platform/os/elevated_outcome.h"

#include <gtest/gtest.h>

namespace kovra::platform {
namespace {

class UnendedProcess final : public ElevatedProcess {
 public:
  void wait() override {}
};

// Wine's "runas" never shows a prompt and so never declines: the declined start is checked here,
// on the code the system gives for it (ERROR_CANCELLED).
TEST(ElevatedStartOutcomeTest, RecordedStartAnswers) {
  struct Case {
    bool started;
    std::uint32_t error;
    bool has_process;
    std::optional<ElevatedRun> outcome;
  };
  const Case cases[] = {
      {false, 1223, false, ElevatedRun{ElevatedRun::Declined{}}},
      {false, 2, false, ElevatedRun{ElevatedRun::NotStarted{2}}},
      {false, 3, false, ElevatedRun{ElevatedRun::NotStarted{3}}},
      {false, 5, false, ElevatedRun{ElevatedRun::NotStarted{5}}},
      {false, 1155, false, ElevatedRun{ElevatedRun::NotStarted{1155}}},
      {true, 0, false, ElevatedRun{ElevatedRun::NotStarted{0}}},
      {true, 0, true, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(elevated_start_outcome(c.started, c.error, c.has_process), c.outcome)
        << c.started << " " << c.error << " " << c.has_process;
}

TEST(ElevatedWaitOutcomeTest, RecordedWaitAnswers) {
  const auto process = std::make_shared<UnendedProcess>();
  EXPECT_EQ(elevated_wait_outcome(kWaitObject0, 0, 0U, 0, nullptr),
            ElevatedRun{ElevatedRun::Exited{0}});
  EXPECT_EQ(elevated_wait_outcome(kWaitObject0, 0, 4294967295U, 0, nullptr),
            ElevatedRun{ElevatedRun::Exited{4294967295U}});
  // The process ended but its code could not be read.
  EXPECT_EQ(elevated_wait_outcome(kWaitObject0, 0, std::nullopt, 6, nullptr),
            ElevatedRun{ElevatedRun::NotStarted{6}});

  const ElevatedRun timed_out = elevated_wait_outcome(kWaitTimeout, 0, std::nullopt, 0, process);
  ASSERT_TRUE(std::holds_alternative<ElevatedRun::TimedOut>(timed_out.value));
  EXPECT_EQ(std::get<ElevatedRun::TimedOut>(timed_out.value).process, process);

  const ElevatedRun failed = elevated_wait_outcome(kWaitFailed, 6, std::nullopt, 0, process);
  ASSERT_TRUE(std::holds_alternative<ElevatedRun::WaitFailed>(failed.value));
  EXPECT_EQ(std::get<ElevatedRun::WaitFailed>(failed.value).error, 6U);
  EXPECT_EQ(std::get<ElevatedRun::WaitFailed>(failed.value).process, process);
}

}  // namespace
}  // namespace kovra::platform
