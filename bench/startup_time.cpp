// How long the launcher takes to show its home view and to let Play be pressed (its home at rest
// after the entry), and what its start costs the computer: the
// program kovra as a user starts it (its own X server, session bus and data folders, no data host;
// Xvfb has no GPU, so the web view renders in software), pinned to one core, started
// KOVRA_STARTUP_RUNS times (5) on a fresh data folder and as many times on a warm one (the folder a
// first start left, closed as its close button does). For each step of the start it prints the wall
// time since the program was started and the processor time its process tree (the launcher and its
// web processes) had spent by then: the median of the runs with the least and the most.
//
// The steps come from the X server (the window mapped), the process list (the web processes'
// starts) and the lines that the launcher stamps when KOVRA_START_MARKS names a file: its own steps
// and, once the home view has painted, the page's timeline (the document's navigation steps, the
// first contentful paint and the page's own marks), then the page's mark of its home at rest. Run
// by hand; it asserts nothing.
//
//   build/bench/startup_time
//   KOVRA_CORE=3 KOVRA_STARTUP_RUNS=3 KOVRA_STARTUP_WARM=0 KOVRA_PROGRAM=/path/to/kovra \
//     build/bench/startup_time

#include "bench/launcher_watch.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kovra;
using namespace std::chrono_literals;

struct Step {
  std::string_view mark;
  std::string_view label;
};

// In the order a start usually takes them.
constexpr Step kSteps[] = {
    {"program-start", "program start (its main)"},
    {"window-loop", "page load begun (window built, its loop runs)"},
    {"window-mapped", "window mapped"},
    {"network-process-started", "network process up"},
    {"web-process-started", "web process up"},
    {"page:navigation-start", "navigation start (page's time origin)"},
    {"load-committed", "document committed"},
    {"page:responseEnd", "document received"},
    {"page:domInteractive", "document parsed"},
    {"page:domContentLoadedEventStart", "boot script done (DOMContentLoaded)"},
    {"page:script", "page script running"},
    {"page:mounted", "page mounted"},
    {"page-first-message", "page's first message"},
    {"page:snapshot", "first snapshot received"},
    {"page:first-contentful-paint", "first paint (first contentful paint)"},
    {"page:first-frame", "first frame painted"},
    {"page:loadEventStart", "load event"},
    {"page:home", "home view's first frame painted"},
    {"page:play", "Play can be pressed (home at rest)"},
};

struct RunFigures {
  // Per mark: seconds since the program was started, and the tree's processor seconds by then.
  std::map<std::string, std::pair<double, double>> at;
  std::map<std::string, double> process_cpu;  // by process name, when Play can be pressed
  double x_server_cpu = 0;                    // Xvfb's, from the start to then
};

// The X server this program started: its child named Xvfb.
std::uint64_t x_server_ticks() {
  const pid_t self = ::getpid();
  for (const auto& [pid, process] : bench::read_all_processes())
    if (process.parent == self && process.name == "Xvfb")
      return process.ticks;
  return 0;
}

std::optional<RunFigures> run_once(const std::string& program,
                                   const bench::LauncherFolders& folders, std::optional<int> core,
                                   bool close_after, std::chrono::seconds limit) {
  const test::XServer x(1920, 1080);
  const test::SessionBus bus;
  const std::uint64_t x_from = x_server_ticks();
  bench::LauncherStart start(program, x.display(), bus.address(), folders, core);
  if (!start.watch_until("page:play", limit)) {
    std::fprintf(stderr, "the launcher's home did not come to rest within %lld s:\n%s\n",
                 static_cast<long long>(limit.count()), start.output().c_str());
    return std::nullopt;
  }
  RunFigures f;
  f.x_server_cpu = bench::ticks_to_seconds(x_server_ticks() - x_from);
  for (const auto& m : start.marks())
    f.at.try_emplace(m.name, static_cast<double>(m.unix_ns - start.spawned_ns()) / 1e9,
                     start.cpu().at(m.unix_ns));
  for (const auto& [pid, process] : start.last_tree())
    f.process_cpu[process.name] += bench::ticks_to_seconds(process.ticks + process.children_ticks);
  if (close_after)
    start.close(30s);
  return f;
}

double median(std::vector<double> v) {
  std::ranges::sort(v);
  return v[v.size() / 2];
}

std::string spread(const std::vector<double>& v) {
  const auto [low, high] = std::ranges::minmax(v);
  char text[64];
  std::snprintf(text, sizeof text, "%6.2f (%5.2f-%5.2f)", median(v), low, high);
  return text;
}

void print_run(const RunFigures& f) {
  std::vector<std::pair<std::string, std::pair<double, double>>> ordered(f.at.begin(), f.at.end());
  std::ranges::sort(ordered, {}, [](const auto& e) { return e.second.first; });
  for (const auto& [name, figures] : ordered)
    std::printf("    %-34s %7.2f s  cpu %6.2f s\n", name.c_str(), figures.first, figures.second);
}

void print_summary(const char* title, const std::vector<RunFigures>& runs) {
  std::printf("\n%s, median of %zu (least-most):\n", title, runs.size());
  std::printf("  %-46s %-22s %s\n", "step", "wall s since start", "tree cpu s by then");
  std::vector<std::pair<double, std::string>> lines;
  for (const Step& step : kSteps) {
    std::vector<double> wall, cpu;
    for (const auto& run : runs)
      if (auto it = run.at.find(std::string(step.mark)); it != run.at.end()) {
        wall.push_back(it->second.first);
        cpu.push_back(it->second.second);
      }
    if (wall.empty())
      continue;
    char line[160];
    std::snprintf(line, sizeof line, "  %-46s %-22s %s", std::string(step.label).c_str(),
                  spread(wall).c_str(), spread(cpu).c_str());
    lines.emplace_back(median(wall), line);
  }
  std::ranges::sort(lines);
  for (const auto& [at, line] : lines)
    std::printf("%s\n", line.c_str());

  // From the mark `from` (the program's start when empty) to the mark `to`.
  const auto between = [&](std::string_view from, std::string_view to, bool cpu) {
    std::vector<double> v;
    for (const auto& run : runs) {
      auto a = run.at.find(std::string(from));
      auto b = run.at.find(std::string(to));
      if (b == run.at.end() || (!from.empty() && a == run.at.end()))
        continue;
      const auto [wall_from, cpu_from] = from.empty() ? std::pair{0.0, 0.0} : a->second;
      v.push_back(cpu ? b->second.second - cpu_from : b->second.first - wall_from);
    }
    return v.empty() ? std::string("-") : spread(v);
  };
  std::printf("  goals:\n");
  std::printf("    web process up to the page's first message: wall %s s, cpu %s s (goal 1.5 s)\n",
              between("web-process-started", "page-first-message", false).c_str(),
              between("web-process-started", "page-first-message", true).c_str());
  std::printf("    home view's first frame: wall %s s, tree cpu %s s (goal 2 s of processor)\n",
              between("", "page:home", false).c_str(), between("", "page:home", true).c_str());
  std::printf("    Play can be pressed: wall %s s, tree cpu %s s\n",
              between("", "page:play", false).c_str(), between("", "page:play", true).c_str());
  std::printf(
      "    from the first frame to Play: wall %s s (goal: the entry's scene length, on a first "
      "start 4.9 s when no server answers)\n",
      between("page:home", "page:play", false).c_str());
  std::map<std::string, std::vector<double>> by_process;
  std::vector<double> x_server;
  for (const auto& run : runs) {
    for (const auto& [name, cpu] : run.process_cpu)
      by_process[name].push_back(cpu);
    x_server.push_back(run.x_server_cpu);
  }
  std::printf("  processor time by the moment Play can be pressed, per process:\n");
  for (const auto& [name, cpu] : by_process)
    std::printf("    %-20s %s s\n", name.c_str(), spread(cpu).c_str());
  std::printf("    %-20s %s s (outside the tree: the X server drawing what the view sends)\n",
              "Xvfb", spread(x_server).c_str());
}

}  // namespace

int main() {
  const long runs = bench::setting("KOVRA_STARTUP_RUNS", 5);
  const char* warm_setting = std::getenv("KOVRA_STARTUP_WARM");
  const bool warm = warm_setting == nullptr || std::string_view(warm_setting) != "0";
  const auto limit = std::chrono::seconds(bench::setting("KOVRA_STARTUP_LIMIT", 180));
  const char* program_override = std::getenv("KOVRA_PROGRAM");
  const std::string program = program_override != nullptr ? program_override : KOVRA_PROGRAM;
  const auto core = bench::launcher_core();

  std::printf("%s under its own X server (no GPU: software rendering), %s\n", program.c_str(),
              core ? ("pinned to processor " + std::to_string(*core)).c_str() : "not pinned");
  std::printf("machine before: %s\n", bench::machine_load().c_str());

  // One start over `folders`, printed and kept; false when it failed.
  const auto start = [&](const bench::LauncherFolders& folders, bool on_warm, long i,
                         std::vector<RunFigures>& into) {
    auto f = run_once(program, folders, core, on_warm, limit);
    if (!f)
      return false;
    std::printf("  %s data folder, start %ld:\n", on_warm ? "warm" : "fresh", i + 1);
    print_run(*f);
    into.push_back(std::move(*f));
    return true;
  };
  std::vector<RunFigures> fresh;
  for (long i = 0; i < runs; ++i)
    if (!start(bench::LauncherFolders{}, false, i, fresh))
      return 1;
  std::vector<RunFigures> warmed;
  if (warm) {
    const bench::LauncherFolders folders;
    // The first start leaves the folder as a player's first start does.
    if (!run_once(program, folders, core, true, limit))
      return 1;
    for (long i = 0; i < runs; ++i)
      if (!start(folders, true, i, warmed))
        return 1;
  }
  print_summary("fresh data folder", fresh);
  if (!warmed.empty())
    print_summary("warm data folder", warmed);
  std::printf("\nmachine after: %s\n", bench::machine_load().c_str());
  return 0;
}
