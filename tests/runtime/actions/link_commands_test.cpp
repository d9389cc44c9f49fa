/*
 * Drives the commands that open the server list, the log and the community page, with a fake
 * program starter that records what would be launched. The file commands first make sure that the
 * file exists, without touching one that is already there, and then start a program with its path.
 * The community command picks between an app link and a web link by looking at the registry. The
 * last tests cover a start that fails and one that hangs, both answered and logged under the
 * command's own action.
 */
#include "runtime/actions/link_commands.h"

#include "tests/runtime/actions/command_driver.h"
#include "tests/support/coordinator_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;
using core::Problem;

// The exact text open_config writes when the list is missing, compared byte for byte with the
// file.
constexpr std::string_view kEmptyList = "{\n  \"servers\": []\n}\n";

class LinkCommands : public ::testing::Test {
 protected:
  // Arguments of the latest start, or an empty list when nothing was started, so a missing start
  // fails the comparison instead of reading past the end.
  std::vector<std::string> started_args() {
    const auto spawned = f.os.programs->spawned();
    return spawned.empty() ? std::vector<std::string>{} : spawned.back().args;
  }

  test::CoordinatorFixture f;
};

TEST_F(LinkCommands, OpenConfigCreatesTheEmptyListInAFreshFolderThenKeepsTheUsersEdits) {
  f.create();
  const auto path = f.data_dir() / "servers.json";
  // Removed after create(), so the file found below can only come from the command.
  std::filesystem::remove(path);
  EXPECT_TRUE(test::run_to_end(f, open_config(f.shared())));
  EXPECT_EQ(test::whole_file(path), kEmptyList);
  EXPECT_EQ(started_args(), std::vector<std::string>{path.string()});

  const std::string edited = R"({"servers": [{"id": "mine", "name": "Mine", "host": "h"}]})";
  // Differs from the empty list, so a second open that wrote the default again would be noticed.
  f.write("servers.json", edited);
  EXPECT_TRUE(test::run_to_end(f, open_config(f.shared())));
  EXPECT_EQ(test::whole_file(path), edited);
  EXPECT_EQ(f.os.programs->spawned().size(), 2u);
}

TEST_F(LinkCommands, OpenConfigLeavesNoTemporaryFileBehind) {
  f.create();
  std::filesystem::remove(f.data_dir() / "servers.json");
  ASSERT_TRUE(test::run_to_end(f, open_config(f.shared())));
  for (const auto& entry : std::filesystem::directory_iterator(f.data_dir())) {
    const auto name = entry.path().filename().string();
    // Directories aside, only .json names may remain, so a temporary file with another ending
    // fails here.
    EXPECT_TRUE(entry.is_directory() || name.ends_with(".json")) << name;
  }
}

TEST_F(LinkCommands, OpenLogCreatesADeletedLogAndNeverCutsOne) {
  f.create();
  const auto log = f.coordinator().context().log_file_path();
  // Waits for pending log writes first; otherwise one of them could bring the file back or still
  // be using it while its folder is removed.
  f.coordinator().context().log().wait_idle();
  std::filesystem::remove_all(log.parent_path());
  EXPECT_TRUE(test::run_to_end(f, open_log(f.shared())));
  EXPECT_TRUE(std::filesystem::is_regular_file(log));
  EXPECT_EQ(started_args(), std::vector<std::string>{log.string()});

  {
    // Appends, so what the log already holds stays, and adds a line that must survive the next
    // open.
    std::ofstream out(log, std::ios::binary | std::ios::app);
    out << "kept line\n";
  }
  EXPECT_TRUE(test::run_to_end(f, open_log(f.shared())));
  // Searches for the line instead of comparing the whole file, because the log may hold other
  // lines as well.
  EXPECT_NE(test::whole_file(log).find("kept line\n"), std::string::npos);
}

TEST_F(LinkCommands, OpenCommunityTakesTheAppLinkOnlyWhenItsSchemeIsRegistered) {
  struct Case {
    core::Discord place;
    bool registered;
    std::string opened;
  };
  const Case cases[] = {
      {core::Discord::Support, false,
       "https://discord.com/channels/1102937466781630504/1102937467377225850"},
      {core::Discord::Support, true,
       "discord://-/channels/1102937466781630504/1102937467377225850"},
      {core::Discord::Invite, false, "https://discord.gg/kovra"},
      {core::Discord::Invite, true, "discord://-/invite/kovra"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opened);
    test::CoordinatorFixture fresh;
    // The key is added before create(). With it the link starts with discord:, without it the same
    // place opens as an https address.
    if (c.registered) {
      fresh.os.registry->add_key(platform::RegistryRoot::ClassesRoot,
                                 "discord\\shell\\open\\command");
    }
    fresh.create();
    EXPECT_TRUE(test::run_to_end(fresh, open_community(fresh.shared(), c.place)));
    const auto spawned = fresh.os.programs->spawned();
    ASSERT_EQ(spawned.size(), 1u);
    // The link must arrive as one separate argument after the handler's entry point.
    EXPECT_EQ(spawned[0].args, (std::vector<std::string>{"url.dll,FileProtocolHandler", c.opened}));
  }
}

// One failing start is met by three commands, and each reports it under its own action, in the
// answer and in the log.
TEST_F(LinkCommands, AStartErrorIsAnsweredAndLoggedUnderTheCommandsAction) {
  test::starts_fail(f, "access denied");
  f.create();
  (void)f.new_log_lines();
  EXPECT_EQ(
      test::run_to_end(f, open_config(f.shared())),
      std::unexpected(Problem{Problem::ActionFailed{core::Action::OpenConfig, "access denied"}}));
  EXPECT_EQ(
      test::run_to_end(f, open_log(f.shared())),
      std::unexpected(Problem{Problem::ActionFailed{core::Action::OpenLog, "access denied"}}));
  EXPECT_EQ(test::run_to_end(f, open_community(f.shared(), core::Discord::Invite)),
            std::unexpected(
                Problem{Problem::ActionFailed{core::Action::OpenCommunity, "access denied"}}));
  EXPECT_EQ(f.new_log_lines(), (std::vector<std::string>{"OpenConfig failed: access denied",
                                                         "OpenLog failed: access denied",
                                                         "OpenCommunity failed: access denied"}));
}

TEST_F(LinkCommands, AHangingStartTimesOutAfterTwentySecondsAndIsNeverRepeated) {
  f.create();
  (void)f.new_log_lines();
  auto run = f.rt.start(open_community(f.shared(), core::Discord::Support));
  f.rt.drain();
  // At 19 seconds the command is still waiting; the next second reaches the limit of 20.
  f.rt.advance(19s);
  EXPECT_FALSE(run->done());
  f.rt.advance(1s);
  ASSERT_TRUE(run->done());
  EXPECT_EQ(
      *run->value,
      std::unexpected(Problem{Problem::ActionFailed{core::Action::OpenCommunity, "timed out"}}));
  EXPECT_EQ(f.new_log_lines(), std::vector<std::string>{"OpenCommunity failed: timed out"});
  // Runs whatever start is still held. It may launch once, late, or not at all, but a second
  // launch would mean that the timeout had been retried.
  f.rt.pool.run_all();
  f.rt.drain();
  EXPECT_LE(f.os.programs->spawned().size(), 1u);
}

}  // namespace
}  // namespace kovra::runtime
