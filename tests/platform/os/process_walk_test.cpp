#include "platform/os/process_walk.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kovra::platform {
namespace {

using std::chrono::seconds;
using Clock = ProcessWalk::Clock;

// The system as the walk sees it: each id's identity and current name, and which names it read.
struct FakeSystem {
  std::map<std::uint32_t, std::pair<std::uint64_t, std::string>> processes;
  std::vector<std::uint32_t> read;

  std::vector<ProcessEntry> walk(ProcessWalk& walker, Clock::time_point now) {
    std::vector<ListedProcess> listed;
    for (const auto& [pid, process] : processes)
      listed.push_back({pid, process.first});
    read.clear();
    return walker.walk(listed, now, [&](std::uint32_t pid) -> std::optional<std::string> {
      read.push_back(pid);
      const auto& image = processes.at(pid).second;
      if (image.empty())
        return std::nullopt;  // ended meanwhile
      return image;
    });
  }
};

std::vector<std::string> names(const std::vector<ProcessEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& entry : entries)
    out.push_back(std::to_string(entry.pid) + " " + entry.image);
  return out;
}

TEST(ProcessWalk, ReadsOnlyWhatIsNewOnceTheProcessesHaveSettled) {
  ProcessWalk walker;
  FakeSystem system;
  system.processes = {{1, {11, "init"}}, {7, {17, "steam.exe"}}};
  const Clock::time_point start{};

  EXPECT_EQ(names(system.walk(walker, start)), (std::vector<std::string>{"1 init", "7 steam.exe"}));
  EXPECT_EQ(system.read, (std::vector<std::uint32_t>{1, 7}));

  // Young processes are read every time: an exec right after the start shows.
  system.processes[7].second = "dayz_x64.exe";
  EXPECT_EQ(names(system.walk(walker, start + seconds(3))),
            (std::vector<std::string>{"1 init", "7 dayz_x64.exe"}));
  EXPECT_EQ(system.read, (std::vector<std::uint32_t>{1, 7}));

  // Settled: the names are kept, and only a new process is read.
  system.processes[9] = {19, "dayz_be.exe"};
  EXPECT_EQ(names(system.walk(walker, start + ProcessWalk::kYoung)),
            (std::vector<std::string>{"1 init", "7 dayz_x64.exe", "9 dayz_be.exe"}));
  EXPECT_EQ(system.read, (std::vector<std::uint32_t>{9}));
}

TEST(ProcessWalk, AnIdGivenToAnotherProcessIsReadAgain) {
  ProcessWalk walker;
  FakeSystem system;
  system.processes = {{7, {17, "steam.exe"}}, {8, {0, "identity unknown"}}};
  const Clock::time_point start{};
  (void)system.walk(walker, start);
  (void)system.walk(walker, start + seconds(5));
  const auto settled = start + ProcessWalk::kYoung + seconds(1);
  (void)system.walk(walker, settled);
  EXPECT_EQ(system.read, (std::vector<std::uint32_t>{8}));

  // Steam ended and the game started under the same id: another identity.
  system.processes[7] = {23, "dayz_x64.exe"};
  EXPECT_EQ(names(system.walk(walker, settled + seconds(3))),
            (std::vector<std::string>{"7 dayz_x64.exe", "8 identity unknown"}));
  EXPECT_EQ(system.read, (std::vector<std::uint32_t>{7, 8}));
}

TEST(ProcessWalk, ASettledNameIsReadAgainAfterAWhileAndEndedProcessesDropOut) {
  ProcessWalk walker;
  FakeSystem system;
  system.processes = {{7, {17, "launcher.sh"}}, {8, {18, "sleep"}}};
  const Clock::time_point start{};
  (void)system.walk(walker, start);
  const auto last_young = start + ProcessWalk::kYoung - seconds(1);
  (void)system.walk(walker, last_young);
  EXPECT_EQ(system.read, (std::vector<std::uint32_t>{7, 8}));

  // A late exec: kept for a while, then read again.
  system.processes[7].second = "dayz_x64.exe";
  EXPECT_EQ(names(system.walk(walker, last_young + seconds(3))),
            (std::vector<std::string>{"7 launcher.sh", "8 sleep"}));
  EXPECT_TRUE(system.read.empty());
  system.processes[8].second.clear();  // its name cannot be read: it has ended
  const auto refresh = last_young + ProcessWalk::kRefresh;
  EXPECT_EQ(names(system.walk(walker, refresh)), (std::vector<std::string>{"7 dayz_x64.exe"}));

  // An id no longer listed is forgotten: listed again, it is read again.
  system.processes.erase(8);
  (void)system.walk(walker, refresh + seconds(1));
  system.processes[8] = {18, "sleep"};
  (void)system.walk(walker, refresh + seconds(2));
  EXPECT_EQ(system.read, (std::vector<std::uint32_t>{8}));
}

}  // namespace
}  // namespace kovra::platform
