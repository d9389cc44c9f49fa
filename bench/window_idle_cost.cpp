// What the launcher's window costs the player's computer from its home view on: the program kovra
// as a user starts it (its own X server, session bus and data folders, no data host), pinned to one
// core as the start-up bench pins it (KOVRA_CORE), watched from the moment its home view has
// painted (the page's own mark): the entry, up to the home at rest (Play can be pressed, the page's
// mark), then each 10-s span of a whole cycle of the map's drift from there (KOVRA_CYCLE_SECONDS,
// 380 s; KOVRA_SPAN_SECONDS shortens the spans, the goals are for 10-s spans) with the cycle's
// average and its worst span, then at rest visible, unmapped (what hiding it to the tray or
// minimising it does to the window) from the moment it is hidden, over two stretches in a row,
// visible again, and on another workspace (the bench playing a window manager that keeps the
// window mapped) over two stretches; each stretch (KOVRA_IDLE_SECONDS) is also given in 10-s
// spans. Out of sight the launcher should spend under 0.5 % of a core.
// For each process of the launcher's tree (kovra, the web view's web and network processes) the
// rest figures give the processor time as a share of one core, the resident memory and the
// proportional share of it (shared pages split between the processes that map them), and the sums
// over the tree; below each process, the processor share of its threads by name, which tells its
// parts apart (the window's loop, the coordinator's workers, WebKit's own). Xvfb has no GPU, so the
// web view renders in software; what the X server itself spends drawing is given beside the tree.
// Run by hand; it asserts nothing.
//
//   build/bench/window_idle_cost
//   KOVRA_IDLE_SECONDS=30 KOVRA_CYCLE_SECONDS=120 KOVRA_CORE=none KOVRA_PROGRAM=/path/to/kovra \
//     build/bench/window_idle_cost

#include "bench/launcher_watch.h"

#include <X11/Xatom.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kovra;
using namespace std::chrono_literals;

std::chrono::seconds seconds_from(const char* variable, long fallback) {
  const char* value = std::getenv(variable);
  const long seconds = value != nullptr ? std::strtol(value, nullptr, 10) : 0;
  return std::chrono::seconds(seconds > 0 ? seconds : fallback);
}

struct Reading {
  std::string name;
  std::uint64_t cpu_ticks = 0;  // user and system, every thread
  std::uint64_t rss_kib = 0;
  std::uint64_t pss_kib = 0;
  // Per thread id: its name and processor ticks.
  std::map<pid_t, std::pair<std::string, std::uint64_t>> threads;
};

// The name, the parent and the processor ticks of a process or thread from its "stat" file.
std::optional<std::pair<pid_t, Reading>> read_stat(const std::filesystem::path& file) {
  const auto stat = bench::read_process_stat(file);
  if (!stat)
    return std::nullopt;
  Reading r;
  r.name = stat->name;
  r.cpu_ticks = stat->ticks;
  return std::pair{stat->parent, r};
}

// A "Name:   value kB" line of a /proc file.
std::uint64_t kib_value(const std::string& file, const std::string& name) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(name + ":"))
      return std::stoull(line.substr(name.size() + 1));
  return 0;
}

std::map<pid_t, Reading> read_tree(pid_t root) {
  std::map<pid_t, std::pair<pid_t, Reading>> all;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (auto s = read_stat(entry.path() / "stat"))
      all.emplace(pid, std::move(*s));
  }
  std::map<pid_t, Reading> tree;
  const auto below = [&](pid_t pid) {
    for (int depth = 0; depth < 16 && pid > 1; ++depth) {
      if (pid == root)
        return true;
      auto it = all.find(pid);
      if (it == all.end())
        return false;
      pid = it->second.first;
    }
    return false;
  };
  for (auto& [pid, entry] : all) {
    if (!below(pid))
      continue;
    Reading r = entry.second;
    const std::string proc = "/proc/" + std::to_string(pid);
    r.rss_kib = kib_value(proc + "/status", "VmRSS");
    r.pss_kib = kib_value(proc + "/smaps_rollup", "Pss");
    for (const auto& task : std::filesystem::directory_iterator(proc + "/task", ec))
      if (auto t = read_stat(task.path() / "stat"))
        r.threads.emplace(static_cast<pid_t>(std::stol(task.path().filename().string())),
                          std::pair{t->second.name, t->second.cpu_ticks});
    tree.emplace(pid, std::move(r));
  }
  return tree;
}

// The tree's resident memory with every shared page counted once: the private pages of each
// process, and of each shared mapping (a library, shared memory) the most any process of the tree
// has resident. The sum of the processes' resident sizes counts a library once per process.
std::uint64_t tree_resident_kib(const std::map<pid_t, Reading>& tree) {
  std::uint64_t own = 0;
  std::map<std::string, std::uint64_t> shared;
  for (const auto& [pid, r] : tree) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
    std::string mapping;
    std::map<std::string, std::uint64_t> per_file;
    for (std::string line; std::getline(in, line);) {
      const auto colon = line.find(':');
      const bool field =
          colon != std::string::npos && line.find(' ') > colon && line.find('-') > colon;
      if (!field) {
        // A mapping's first line: "start-end perms offset dev inode [path]".
        std::istringstream head(line);
        std::string range, perms, offset, dev, inode, path;
        head >> range >> perms >> offset >> dev >> inode;
        std::getline(head >> std::ws, path);
        mapping = path;
        continue;
      }
      const std::string key = line.substr(0, colon);
      const std::uint64_t kib = std::strtoull(line.c_str() + colon + 1, nullptr, 10);
      if (key == "Private_Clean" || key == "Private_Dirty")
        own += kib;
      else if (key == "Shared_Clean" || key == "Shared_Dirty")
        per_file[mapping.empty() ? "[anon " + std::to_string(pid) + "]" : mapping] += kib;
    }
    for (const auto& [file, kib] : per_file)
      shared[file] = std::max(shared[file], kib);
  }
  std::uint64_t sum = own;
  for (const auto& [file, kib] : shared)
    sum += kib;
  return sum;
}

double mib(std::uint64_t kib) {
  return static_cast<double>(kib) / 1024.0;
}

// Processor share of one core over the span, and memory at its end, per process and in all.
void report(const char* title, const std::map<pid_t, Reading>& from,
            const std::map<pid_t, Reading>& to, std::chrono::duration<double> span) {
  const double ticks_per_second = static_cast<double>(::sysconf(_SC_CLK_TCK));
  std::printf("%s, over %.0f s:\n", title, span.count());
  std::printf("  %-18s %8s %10s %10s\n", "process", "cpu %", "rss MiB", "pss MiB");
  double cpu_sum = 0;
  std::uint64_t rss_sum = 0, pss_sum = 0;
  for (const auto& [pid, r] : to) {
    auto before = from.find(pid);
    const std::uint64_t spent =
        before == from.end() ? r.cpu_ticks : r.cpu_ticks - before->second.cpu_ticks;
    const double cpu = 100.0 * static_cast<double>(spent) / ticks_per_second / span.count();
    cpu_sum += cpu;
    rss_sum += r.rss_kib;
    pss_sum += r.pss_kib;
    std::printf("  %-18s %8.2f %10.1f %10.1f\n", r.name.c_str(), cpu, mib(r.rss_kib),
                mib(r.pss_kib));
    // The threads that spent time, by name: which part of the process ran.
    std::map<std::string, std::uint64_t> by_name;
    for (const auto& [tid, thread] : r.threads) {
      std::uint64_t was = 0;
      if (before != from.end())
        if (auto it = before->second.threads.find(tid); it != before->second.threads.end())
          was = it->second.second;
      by_name[thread.first] += thread.second - std::min(was, thread.second);
    }
    for (const auto& [thread, ticks] : by_name)
      if (ticks > 0)
        std::printf("    %-16s %8.2f\n", thread.c_str(),
                    100.0 * static_cast<double>(ticks) / ticks_per_second / span.count());
  }
  std::printf("  %-18s %8.2f %10.1f %10.1f\n", "whole tree", cpu_sum, mib(rss_sum), mib(pss_sum));
  std::printf("  whole tree resident, shared pages once: %.1f MiB\n", mib(tree_resident_kib(to)));
}

// The tree's processor ticks and, apart, the X server's (a child of this program named Xvfb).
struct Ticks {
  std::map<std::string, std::uint64_t> by_process;  // by name, the tree's processes
  std::uint64_t tree = 0;
  std::uint64_t x_server = 0;
};

Ticks read_ticks(pid_t root) {
  Ticks t;
  const auto all = bench::read_all_processes();
  for (const auto& [pid, process] : bench::tree_of(all, root)) {
    t.by_process[process.name] += process.ticks + process.children_ticks;
    t.tree += process.ticks + process.children_ticks;
  }
  for (const auto& [pid, process] : all)
    if (process.parent == ::getpid() && process.name == "Xvfb")
      t.x_server = process.ticks;
  return t;
}

double share(std::uint64_t from, std::uint64_t to, std::chrono::duration<double> span) {
  return 100.0 * bench::ticks_to_seconds(to - std::min(from, to)) / span.count();
}

// The tree's share of one core in each `span` from now until `length` has passed (the last span
// may be shorter).
std::vector<double> span_shares(pid_t root, std::chrono::seconds length,
                                std::chrono::seconds span) {
  std::vector<double> shares;
  Ticks from = read_ticks(root);
  auto from_at = std::chrono::steady_clock::now();
  const auto end = from_at + length;
  while (from_at < end) {
    std::this_thread::sleep_until(std::min(from_at + span, end));
    const Ticks to = read_ticks(root);
    const auto now = std::chrono::steady_clock::now();
    shares.push_back(share(from.tree, to.tree, now - from_at));
    from = to;
    from_at = now;
  }
  return shares;
}

void print_shares(const std::vector<double>& shares, std::chrono::seconds span) {
  std::printf("  each %lld-s span, whole tree:", static_cast<long long>(span.count()));
  for (const double s : shares)
    std::printf(" %.2f", s);
  std::printf(" %%\n");
}

// The figures of a stretch of `length`: per process and thread over the whole, and the tree's
// share in each 10-s span of it.
std::map<pid_t, Reading> measure(const char* title, pid_t root, std::chrono::seconds length) {
  const auto from = read_tree(root);
  const auto start = std::chrono::steady_clock::now();
  const auto shares = span_shares(root, length, 10s);
  const auto to = read_tree(root);
  report(title, from, to, std::chrono::steady_clock::now() - start);
  print_shares(shares, 10s);
  return to;
}

// The entry, from the home view's first frame until Play can be pressed, and then each span of a
// whole cycle of the drift: one line each, the tree's share of a core, its processes', the X
// server's; then the cycle's average and its worst span.
void drift_cycle(const bench::LauncherStart& start, std::int64_t home_ns, std::int64_t play_ns,
                 std::chrono::seconds cycle, std::chrono::seconds span) {
  const double entry_s = static_cast<double>(play_ns - home_ns) / 1e9;
  std::printf("the entry, from the home view's first frame to Play: %.2f s, %.1f %% of a core\n",
              entry_s, 100.0 * (start.cpu().at(play_ns) - start.cpu().at(home_ns)) / entry_s);
  std::printf(
      "from Play on, a whole cycle of the drift, each %lld-s span (share of one core, %%):\n",
      static_cast<long long>(span.count()));
  const auto play = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::nanoseconds(play_ns)));
  // The first span starts at the mark: the tree's time then comes from the start's own samples.
  Ticks from = read_ticks(start.root());
  auto from_at = std::chrono::system_clock::now();
  const double cycle_from_s = start.cpu().at(play_ns);
  double tree_from_s = cycle_from_s;
  auto span_from = play;
  std::vector<double> shares;
  for (auto end = play + span; end <= play + cycle; end += span) {
    std::this_thread::sleep_until(end);
    const Ticks to = read_ticks(start.root());
    const auto now = std::chrono::system_clock::now();
    const double tree = 100.0 * (bench::ticks_to_seconds(to.tree) - tree_from_s) /
                        std::chrono::duration<double>(now - span_from).count();
    shares.push_back(tree);
    std::printf("  %3lld-%3lld s: tree %6.1f  (", static_cast<long long>((end - play - span) / 1s),
                static_cast<long long>((end - play) / 1s), tree);
    for (const auto& [name, ticks] : to.by_process) {
      auto was = from.by_process.find(name);
      std::printf(" %s %.1f", name.c_str(),
                  share(was == from.by_process.end() ? 0 : was->second, ticks, now - from_at));
    }
    std::printf(" )  Xvfb %.1f\n", share(from.x_server, to.x_server, now - from_at));
    from = to;
    from_at = now;
    span_from = now;
    tree_from_s = bench::ticks_to_seconds(to.tree);
  }
  if (shares.empty())
    return;
  const double average = 100.0 * (tree_from_s - cycle_from_s) /
                         std::chrono::duration<double>(span_from - play).count();
  std::printf("  the cycle: average %.1f %% (goal under 12 %%), the most in one span %.1f %%%s\n",
              average, *std::ranges::max_element(shares),
              span == std::chrono::seconds(10) ? " (goal under 25 %)" : "");
}

// Sets a number of the window manager's desktop properties, as a window manager does.
void set_desktop(Display* display, Window window, const char* property, long value) {
  XChangeProperty(display, window, XInternAtom(display, property, False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
}

}  // namespace

int main() {
  const auto length = seconds_from("KOVRA_IDLE_SECONDS", 30);
  // 2π minutes, the drift's period, in whole spans.
  const auto cycle = seconds_from("KOVRA_CYCLE_SECONDS", 380);
  const auto span = seconds_from("KOVRA_SPAN_SECONDS", 10);
  const char* program_override = std::getenv("KOVRA_PROGRAM");
  const std::string program = program_override != nullptr ? program_override : KOVRA_PROGRAM;
  const auto core = bench::launcher_core();

  const test::XServer x(1920, 1080);
  const test::SessionBus bus;
  const bench::LauncherFolders folders;
  std::printf("%s on an X server without a GPU, %s\n", program.c_str(),
              core ? ("pinned to processor " + std::to_string(*core)).c_str() : "not pinned");
  std::printf("machine before: %s\n", bench::machine_load().c_str());
  bench::LauncherStart start(program, x.display(), bus.address(), folders, core);
  if (!start.watch_until("page:play", 180s)) {
    std::fprintf(stderr, "the launcher's home did not come to rest:\n%s\n", start.output().c_str());
    return 1;
  }
  const std::int64_t home_ns = *start.mark("page:home");
  const std::int64_t play_ns = *start.mark("page:play");
  std::printf("home view shown %.2f s after the start, the tree had spent %.2f s of processor\n",
              static_cast<double>(home_ns - start.spawned_ns()) / 1e9, start.cpu().at(home_ns));
  drift_cycle(start, home_ns, play_ns, cycle, span);
  measure("visible, on the home view at rest", start.root(), length);

  Display* display = XOpenDisplay(x.display().c_str());
  if (display == nullptr) {
    std::fputs("the X server does not answer\n", stderr);
    return 1;
  }
  for (const Window window : start.windows())
    XUnmapWindow(display, window);
  XFlush(display);
  // From the moment it is hidden: the page is told that it can no longer be seen and stops its
  // frame loop, and the web view does what it does once after that (a collection, memory handed
  // back); the second stretch is the cost of staying hidden.
  measure("unmapped (hidden or minimised)", start.root(), length);
  measure("unmapped, a span later", start.root(), length);

  for (const Window window : start.windows())
    XMapWindow(display, window);
  XFlush(display);
  std::this_thread::sleep_for(3s);
  measure("mapped again, visible", start.root(), length);

  // The X server has no window manager: this one acts as a minimal one with two workspaces, the
  // window on the first, and then shows the second. The window stays mapped, as under a
  // compositing manager.
  set_desktop(display, DefaultRootWindow(display), "_NET_NUMBER_OF_DESKTOPS", 2);
  set_desktop(display, DefaultRootWindow(display), "_NET_CURRENT_DESKTOP", 0);
  for (const Window window : start.windows())
    set_desktop(display, window, "_NET_WM_DESKTOP", 0);
  set_desktop(display, DefaultRootWindow(display), "_NET_CURRENT_DESKTOP", 1);
  XFlush(display);
  measure("on another workspace", start.root(), length);
  measure("on another workspace, a span later", start.root(), length);
  XCloseDisplay(display);
  std::printf("machine after: %s\n", bench::machine_load().c_str());
  return 0;
}
