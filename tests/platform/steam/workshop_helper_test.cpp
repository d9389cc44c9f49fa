#include "platform/steam/workshop_helper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/fake_os_services.h"
#include "tests/support/programs.h"
#include "tests/support/stand_in_programs.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

using core::HelperMessage;
using test::TempDir;

class WorkshopHelperTest : public ::testing::Test {
 protected:
  WorkshopHelperTest() {
    auto services = std::make_shared<OsServices>(*system_os_services());
    services->programs =
        std::make_shared<test::StandInPrograms>(std::filesystem::path(KOVRA_SCRIPTED_CHILD));
    os = std::move(services);
  }

  std::unique_ptr<WorkshopHelper> start(std::string_view script,
                                        const std::vector<std::string>& ids = {"1"},
                                        StopPause pause = {}) {
    dir.write("script.txt", script);
    auto helper = start_workshop_helper(*os, dir.path(), ids, std::move(pause));
    EXPECT_TRUE(helper) << (helper ? "" : helper.error().text);
    return helper ? std::move(*helper) : nullptr;
  }

  // Polls until the child's "ready" line has come, far beyond a slow start under Wine; whether it
  // came. The messages polled meanwhile are dropped.
  [[nodiscard]] static bool wait_until_ready(WorkshopHelper& helper) {
    bool ready = false;
    return test::wait_until(
        [&] {
          for (const auto& message : helper.poll().messages)
            ready = ready || message == HelperMessage{HelperMessage::Ready{}};
          return ready;
        },
        std::chrono::minutes(2));
  }

  // Every message up to the end of the child's output, in one poll.
  static HelperPoll drain(WorkshopHelper& helper) {
    helper.wait_for_output_end();
    return helper.poll();
  }

  TempDir dir;
  std::shared_ptr<const OsServices> os;
};

TEST_F(WorkshopHelperTest, StartsTheProgramWithValidIdsEnvironmentAndFolder) {
  auto helper = start("record\n", {"1", "x", "0042", "2"});
  ASSERT_TRUE(helper);
  drain(*helper);
  helper->stop();
  EXPECT_EQ(dir.read("seen.txt"), "--workshop-helper\n" + dir.path().string() +
                                      "\n1\n42\n2\nSteamAppId=221100\nSteamGameId=221100\n"
                                      "cwd=" +
                                      dir.path().string() + "\n");
}

TEST_F(WorkshopHelperTest, OnlyInvalidIdsStartNothing) {
  dir.write("script.txt", "record\n");
  const std::vector<std::string> ids = {"x", "", "-1"};
  auto helper = start_workshop_helper(*os, dir.path(), ids);
  ASSERT_FALSE(helper);
  EXPECT_EQ(helper.error().text, "no mods");
  EXPECT_EQ(helper.error().kind, ErrorKind::InvalidInput);
  EXPECT_EQ(dir.read("seen.txt"), "");
}

TEST(HelperIds, FirstThe256ValidOnesInCanonicalForm) {
  std::vector<std::string> ids;
  for (int i = 1; i <= 300; ++i)
    ids.push_back(std::to_string(i));
  ids.insert(ids.begin(), "000");
  const auto kept = helper_ids(ids);
  ASSERT_EQ(kept.size(), 256u);
  EXPECT_EQ(kept[0], (std::pair<std::string, std::string>{"0", "000"}));
  EXPECT_EQ(kept.back().first, "255");
}

TEST_F(WorkshopHelperTest, ItemsAreKeptOncePerIdWithTheLatestState) {
  auto helper = start(
      "out \\x1edzl ready\\n\n"
      "out \\x1edzl item 42 1 10 100\\n\n"
      "out \\x1edzl item 7 1 0 0\\n\n"
      "out \\x1edzl item 42 17 50 100\\n\n"
      "out \\x1edzl error 42 9\\n\n"
      "out \\x1edzl done\\n\n",
      {"0042", "7"});
  ASSERT_TRUE(helper);
  const HelperPoll poll = drain(*helper);
  const std::vector<HelperMessage> want = {
      HelperMessage::Item{"0042", 50, 100, 17},
      HelperMessage::Item{"7", 0, 0, 1},
      HelperMessage::Ready{},
      HelperMessage::Error{"0042", 9},
      HelperMessage::Done{},
  };
  EXPECT_EQ(poll.messages, want);
  EXPECT_TRUE(helper->poll().messages.empty()) << "nothing new since the last poll";
}

TEST_F(WorkshopHelperTest, LinesAreCutAtTheLastMarker) {
  auto helper = start(
      "out steam says hello \\x1edzl done\\n\n"
      "out noise \\x1edzl ready\\x1edzl item 5 1 2 3\\r\\n\n"
      "out \\x1ed\n"
      "out zl ready\\n\n"
      "out no marker at all\\n\n"
      "out \\x1edzl item 6 1 2 3 extra\\n\n"
      "out \\x1edzl item 8 1 0 0\n");
  ASSERT_TRUE(helper);
  const std::vector<HelperMessage> want = {
      HelperMessage::Item{"5", 2, 3, 1},
      HelperMessage::Done{},
      HelperMessage::Ready{},
  };
  EXPECT_EQ(drain(*helper).messages, want) << "the unfinished last line is dropped";
}

TEST_F(WorkshopHelperTest, LongAndNonUtf8LinesAreDropped) {
  const std::string long_line = "out \\x1edzl ready" + std::string(600, ' ') + "\\n\n";
  auto helper = start(long_line + "out \\x1edzl done \\xff\\n\n" + "out " + std::string(5000, 'x') +
                      "\\x1edzl done\\n\n");
  ASSERT_TRUE(helper);
  EXPECT_EQ(drain(*helper).messages, std::vector<HelperMessage>{HelperMessage::Done{}});
}

TEST_F(WorkshopHelperTest, FloodsAreBounded) {
  auto helper = start("items 300\nrepeat 1500 \\x1edzl ready\\n\n");
  ASSERT_TRUE(helper);
  const HelperPoll poll = drain(*helper);
  ASSERT_EQ(poll.messages.size(), kHelperItemTable + kHelperEventQueue);
  EXPECT_EQ(poll.messages[255], (HelperMessage{HelperMessage::Item{"256", 0, 0, 1}}));
}

TEST_F(WorkshopHelperTest, SilentChildThatEndedIsFinished) {
  auto helper = start("exit 0\n");
  ASSERT_TRUE(helper);
  helper->wait_for_output_end();
  HelperPoll poll = helper->poll();
  while (!poll.finished) {
    // The output closes just before the process is reaped.
    std::this_thread::yield();
    poll = helper->poll();
  }
  EXPECT_TRUE(poll.messages.empty());
}

TEST_F(WorkshopHelperTest, StopClosesTheInputOfAListeningChild) {
  std::vector<std::chrono::milliseconds> pauses;
  auto helper = start("out \\x1edzl ready\\n\nwait-eof\nout \\x1edzl done\\n\nexit 1\n", {"1"},
                      [&](std::chrono::milliseconds pause) {
                        pauses.push_back(pause);
                        std::this_thread::sleep_for(pause);
                      });
  ASSERT_TRUE(helper);
  helper->stop();
  const HelperPoll poll = drain(*helper);
  EXPECT_TRUE(poll.finished);
  EXPECT_EQ(poll.messages.back(), HelperMessage{HelperMessage::Done{}})
      << "it ended on its own after its input closed";
  EXPECT_LT(pauses.size(), 20u);
}

TEST_F(WorkshopHelperTest, StopEndsAChildThatIgnoresItsInput) {
  int pauses = 0;
  auto helper = start("out \\x1edzl ready\\n\nhang\n", {"1"}, [&](std::chrono::milliseconds pause) {
    EXPECT_EQ(pause, std::chrono::milliseconds(100));
    ++pauses;
  });
  ASSERT_TRUE(helper);
  // The pauses here take no time: the child is ended only once it runs. Wine keeps the handles of
  // a process ended while it is still starting open, its output among them, for good.
  ASSERT_TRUE(wait_until_ready(*helper));
  helper->stop();
  EXPECT_EQ(pauses, 20);
  const HelperPoll poll = drain(*helper);
  EXPECT_TRUE(poll.finished);
  helper->stop();
  EXPECT_EQ(pauses, 20) << "a second stop does nothing";
}

// The play flow stops the helper before it starts the game, possibly while the mods request's own
// stop still waits: that second stop must not return while the child runs.
TEST_F(WorkshopHelperTest, StopDuringAnotherStopReturnsOnlyOnceTheChildIsGone) {
  std::promise<void> first_pause;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> pauses{0};
  auto helper = start("pid\nout \\x1edzl ready\\n\nhang\n", {"1"}, [&](std::chrono::milliseconds) {
    if (pauses.fetch_add(1) == 0) {
      first_pause.set_value();
      released.wait();
    }
  });
  ASSERT_TRUE(helper);
  ASSERT_TRUE(wait_until_ready(*helper));
  const pid_t child = std::stoi(dir.read("pid.txt"));

  std::thread first([&] { helper->stop(); });
  first_pause.get_future().wait();
  helper->stop();
  const bool still_running = test::process_running(child);
  release.set_value();
  first.join();
  EXPECT_FALSE(still_running);
}

}  // namespace
}  // namespace kovra::platform
