#pragma once

// What the window benches share: the program kovra started as a user starts it (its own X server,
// session bus and data folders, no data host), optionally pinned to one core, and watched from
// outside while it starts: the processor time of its process tree sampled every few milliseconds,
// its window's mapping on the X server, its web processes' starts, and the stamped lines that the
// launcher and its page write when asked to (KOVRA_START_MARKS).

#include "tests/support/programs.h"
#include "tests/support/temp_dir.h"

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kovra::bench {

// CLOCK_REALTIME in nanoseconds: the clock of the stamped lines.
[[nodiscard]] std::int64_t unix_now_ns();

// A process as its "stat" file tells it.
struct ProcessStat {
  std::string name;
  pid_t parent = 0;
  std::uint64_t ticks = 0;           // user and system time of its threads, live and ended
  std::uint64_t children_ticks = 0;  // of its children that ended and were waited for
  std::uint64_t start_ticks = 0;     // after the system's boot
};

[[nodiscard]] std::optional<ProcessStat> read_process_stat(const std::filesystem::path& file);
// Every process of the system, by process id.
[[nodiscard]] std::map<pid_t, ProcessStat> read_all_processes();
// The root and every process below it.
[[nodiscard]] std::map<pid_t, ProcessStat> tree_of(const std::map<pid_t, ProcessStat>& all,
                                                   pid_t root);
// A process's start in Unix nanoseconds, from its start after the boot (a tick's resolution).
[[nodiscard]] std::int64_t process_start_ns(const ProcessStat& process);
[[nodiscard]] double ticks_to_seconds(std::uint64_t ticks);

// A positive number from the environment, else `fallback`.
[[nodiscard]] long setting(const char* name, long fallback);

// Where the launcher runs: one core (KOVRA_CORE, by default the last one this program may use), or
// anywhere when KOVRA_CORE is "none".
[[nodiscard]] std::optional<int> launcher_core();

// How busy the machine is: the load averages and, where the kernel keeps them, the share of time
// that runnable tasks waited for a processor (the last 10 and 60 s).
[[nodiscard]] std::string machine_load();

struct Mark {
  std::int64_t unix_ns = 0;
  std::string name;
};

// Stamped lines of a file that another process appends to, read as they come.
class MarkFile {
 public:
  explicit MarkFile(std::filesystem::path path) : path_(std::move(path)) {}
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // The whole lines added since the last call.
  [[nodiscard]] std::vector<Mark> read_new();

 private:
  std::filesystem::path path_;
  std::uint64_t offset_ = 0;
  std::string partial_;
};

// The tree's processor time at moments in between its samples, by straight lines between them.
class CpuTimeline {
 public:
  void add(std::int64_t unix_ns, double seconds);
  [[nodiscard]] double at(std::int64_t unix_ns) const;
  [[nodiscard]] bool empty() const { return samples_.empty(); }

 private:
  std::vector<std::pair<std::int64_t, double>> samples_;
};

// The folders and the environment of one start. A warm start reuses the folders of an earlier one.
struct LauncherFolders {
  test::TempDir dir;
  LauncherFolders();
};

// One start of the launcher, watched.
class LauncherStart {
 public:
  // `display` and `bus` are the X server's and the session bus's; the program is pinned to `core`.
  LauncherStart(const std::string& program, const std::string& display, const std::string& bus,
                const LauncherFolders& folders, std::optional<int> core);
  LauncherStart(const LauncherStart&) = delete;
  LauncherStart& operator=(const LauncherStart&) = delete;
  ~LauncherStart();

  [[nodiscard]] pid_t root() const { return program_->pid(); }
  [[nodiscard]] std::int64_t spawned_ns() const { return spawned_ns_; }
  [[nodiscard]] const std::vector<Mark>& marks() const { return marks_; }
  [[nodiscard]] const CpuTimeline& cpu() const { return cpu_; }
  [[nodiscard]] std::optional<std::int64_t> mark(std::string_view name) const;
  // The processes of the tree at the last sample, by process id.
  [[nodiscard]] const std::map<pid_t, ProcessStat>& last_tree() const { return tree_; }
  [[nodiscard]] std::string output() const { return program_->output(); }
  [[nodiscard]] const std::vector<Window>& windows() const { return windows_; }

  // Samples and watches until the mark `name` is stamped (true) or `limit` passes, or the program
  // ends (false).
  [[nodiscard]] bool watch_until(std::string_view name, std::chrono::seconds limit);
  // Asks the window to close as its close button does, and waits for the program to end, at most
  // `limit` (the page's storage is written by the web view's processes as they end).
  void close(std::chrono::seconds limit);

 private:
  void sample(bool walk);
  void look_at_display();

  std::string instance_;
  Display* display_ = nullptr;
  std::unique_ptr<test::Program> program_;
  std::int64_t spawned_ns_ = 0;
  MarkFile mark_file_;
  std::vector<Mark> marks_;
  CpuTimeline cpu_;
  std::map<pid_t, ProcessStat> tree_;
  std::vector<Window> windows_;
  bool web_seen_ = false;
  bool network_seen_ = false;
};

}  // namespace kovra::bench
