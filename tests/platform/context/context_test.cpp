#include "platform/context/context.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/file_links.h"
#include "tests/support/manual_clock.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

using test::TempDir;

TEST(PlatformContext, LogsIntoTheDataDirectoryAndBuildsTheClient) {
  TempDir dir;
  auto wall = std::make_shared<test::ManualWallClock>();
  wall->set_unix_seconds(1'700'000'000);
  auto context = init_logs_and_http(dir.path(), {}, wall);
  ASSERT_TRUE(context);
  EXPECT_EQ((*context)->data_dir(), dir.path());
  EXPECT_EQ((*context)->log_file_path(), dir / "logs/launcher.log");
  EXPECT_TRUE((*context)->http());

  (*context)->log_line("context: started");
  wall->set_unix_seconds(1'700'000'061);
  (*context)->log_line("context: a minute on");
  (*context)->log().wait_idle();
  // Lines carry the time of the clock handed in, read when each is logged.
  EXPECT_EQ((*context)->read_log_tail(),
            "2023-11-14T22:13:20Z context: started\n"
            "2023-11-14T22:14:21Z context: a minute on\n");
}

TEST(PlatformContext, ClientThatFailedToBuildFailsEveryRequestWithItsText) {
  TempDir dir;
  HttpClientOptions options;
  options.extra_ca_pem = {"not a certificate"};
  auto context = init_logs_and_http(dir.path(), options);
  ASSERT_TRUE(context) << "only the log writer may stop the launcher from starting";
  ASSERT_FALSE((*context)->http());
  EXPECT_EQ((*context)->http().error(), "TLS setup: bad CA certificate");

  const HttpOutcome outcome = (*context)->http_request(
      HttpRequest{"https://127.0.0.1:1/", false, {}, {}, 100}, std::stop_token{});
  ASSERT_TRUE(std::holds_alternative<HttpFailed>(outcome));
  EXPECT_EQ(std::get<HttpFailed>(outcome).text, "TLS setup: bad CA certificate");

  (*context)->log_line("still logging");
  (*context)->log().wait_idle();
  EXPECT_TRUE((*context)->read_log_tail().ends_with(" still logging\n"));
}

// Saves killed midway leave temporary files behind; the next start removes those of processes that
// are gone, in every folder the launcher writes, and nothing else.
TEST(PlatformContext, CreationRemovesTemporaryFilesOfProcessesThatAreGone) {
  TempDir dir;
  const std::string dead = std::to_string(test::dead_process_id());
  const std::string alive = std::to_string(::getpid());
  const std::vector<std::string> stale = {
      "settings.json." + dead + ".0.tmp",
      "state/revisions.json." + dead + ".1.tmp",
      "state/passports/main.json.sig." + dead + ".2.tmp",
      "state/news/news.json." + dead + ".3.tmp",
      "state/news/covers/abc." + dead + ".4.tmp",
  };
  for (const auto& name : stale)
    dir.write(name, "cut");
  dir.write("settings.json." + alive + ".5.tmp", "being written");
  dir.write("passports/main.json." + dead + ".6.tmp", "a folder the launcher never writes");

  auto context = init_logs_and_http(dir.path());
  ASSERT_TRUE(context);
  for (const auto& name : stale)
    EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
  EXPECT_TRUE(std::filesystem::exists(dir / ("settings.json." + alive + ".5.tmp")));
  EXPECT_TRUE(std::filesystem::exists(dir / ("passports/main.json." + dead + ".6.tmp")));
  (*context)->log().wait_idle();
  EXPECT_TRUE((*context)->read_log_tail().ends_with(
      " data directory: 5 left-over temporary files removed\n"))
      << (*context)->read_log_tail();
}

// A folder the launcher writes that is a link out of the data directory: the start's clean-up does
// not go through it, and its log names the link once (not once for each folder below it).
TEST(PlatformContext, CreationNamesEachLinkItDoesNotCleanThroughOnce) {
  TempDir dir;
  const std::string stale =
      "elsewhere/news/read.json." + std::to_string(test::dead_process_id()) + ".0.tmp";
  dir.write(stale, "not the launcher's to remove");
  std::filesystem::create_directories(dir / "data");
  if (!test::make_folder_junction(dir / "elsewhere", dir / "data/state"))
    GTEST_SKIP() << "this system makes no folder link that shows as one";
  auto context = init_logs_and_http(dir / "data");
  ASSERT_TRUE(context);
  (*context)->log().wait_idle();
  EXPECT_EQ(dir.read(stale), "not the launcher's to remove");
  auto link = dir / "data/state";
  const std::string tail = (*context)->read_log_tail();
  EXPECT_TRUE(tail.ends_with(" data directory: " + path_text(link.make_preferred()) +
                             " is a link: left-over temporary files are not looked for through "
                             "it\n"))
      << tail;
  EXPECT_EQ(std::ranges::count(tail, '\n'), 1) << tail;
}

TEST(UserProfileDir, UnsetEmptyOrNotUnicodeIsNone) {
  EXPECT_EQ(profile_dir_from(nullptr), std::nullopt);
  EXPECT_EQ(profile_dir_from(""), std::nullopt);
  EXPECT_EQ(profile_dir_from("/home/\xFF"), std::nullopt);
  EXPECT_EQ(profile_dir_from("/home/player"), std::filesystem::path("/home/player"));
}

#ifndef _WIN32
// Sets an environment value for the scope and puts the previous one back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name))
      previous_ = old;
    if (value == nullptr)
      ::unsetenv(name);
    else
      ::setenv(name, value, 1);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    if (previous_)
      ::setenv(name_, previous_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

TEST(UserDataBaseDir, XdgDataHomeElseTheHomesLocalShare) {
  struct Case {
    const char* xdg_data_home;
    const char* home;
    std::filesystem::path expected;
  };
  const Case cases[] = {
      {"/data/xdg", "/home/player", "/data/xdg"},
      {"", "/home/player", "/home/player/.local/share"},
      {nullptr, "/home/player", "/home/player/.local/share"},
  };
  for (const Case& c : cases) {
    const ScopedEnv xdg("XDG_DATA_HOME", c.xdg_data_home);
    const ScopedEnv home("HOME", c.home);
    EXPECT_EQ(user_data_base_dir(), c.expected) << (c.xdg_data_home ? c.xdg_data_home : "unset");
  }
  // Without HOME the account's own home folder stands in, as GLib takes it.
  const ScopedEnv xdg("XDG_DATA_HOME", nullptr);
  const ScopedEnv home("HOME", nullptr);
  const auto base = user_data_base_dir();
  ASSERT_TRUE(base);
  EXPECT_TRUE(base->is_absolute()) << *base;
  EXPECT_EQ(base->filename(), "share");
}
#else
TEST(UserDataBaseDir, TheRoamingApplicationData) {
  const auto base = user_data_base_dir();
  ASSERT_TRUE(base);
  EXPECT_TRUE(base->is_absolute());
  EXPECT_TRUE(std::filesystem::is_directory(*base));
  const auto profile = user_profile_dir();
  ASSERT_TRUE(profile);
  EXPECT_TRUE(std::filesystem::is_directory(*profile));
}
#endif

}  // namespace
}  // namespace kovra::platform
