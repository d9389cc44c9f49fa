/*
 * Starts the launcher in an environment of its own and follows it from outside through /proc, X
 * events and a file of stamped lines. The constructor of LauncherStart subscribes to the display,
 * spawns the program and takes a first sample; watch_until then repeats rounds of sleeping,
 * sampling, draining X events and reading new lines until the awaited mark turns up. The three
 * sources add to one list of marks in the order they are noticed, which need not be the order of
 * their times. Process starts, counted in ticks since boot, are therefore converted to the Unix
 * nanoseconds of the other marks.
 */
#include "bench/launcher_watch.h"

#include "tests/support/launcher_window.h"

#include <sched.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace kovra::bench {

namespace {

using namespace std::chrono_literals;

// A pause between rounds, not a fixed period: the work of a round comes on top. With a walk in
// every tenth round, a new process may be found 100 ms or more after its start.
constexpr auto kSampleEvery = 10ms;
// Looking for new processes reads every process of the system; in between only the tree's own.
constexpr int kWalkEverySamples = 10;

// A process's start is counted in ticks of the clock since boot; the boot's own time in /proc/stat
// is cut to whole seconds, which would put every start up to a second early.
std::int64_t boot_unix_ns() {
  timespec real{};
  timespec since_boot{};
  ::clock_gettime(CLOCK_REALTIME, &real);
  ::clock_gettime(CLOCK_BOOTTIME, &since_boot);
  // The nanosecond difference may be negative and still adds up: 1000.2 s of real time less 10.5 s
  // since boot is 990 s minus 0.3 s, so 989.7 s.
  return (static_cast<std::int64_t>(real.tv_sec) - since_boot.tv_sec) * 1'000'000'000LL +
         (real.tv_nsec - since_boot.tv_nsec);
}

// A file that cannot be opened gives an empty string, which machine_load relies on where the
// kernel has no pressure figures.
std::string text_of(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

std::int64_t unix_now_ns() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

std::optional<ProcessStat> read_process_stat(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string stat;
  // Processes end between being listed and being read, so a missing file is an ordinary outcome.
  if (!std::getline(in, stat))
    return std::nullopt;
  // The name may hold spaces and brackets: it ends at the last ")".
  const auto open = stat.find('(');
  // For "42 (a) b) S 1" the name is "a) b"; stopping at the first bracket would shift the fields
  // after it.
  const auto close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open ||
      close + 2 > stat.size())
    return std::nullopt;
  // Skipping the bracket and the space makes the state fields[0], so field n of the line is
  // fields[n - 3]: utime, the 14th, is fields[11] and starttime, the 22nd, is fields[19].
  std::istringstream rest(stat.substr(close + 2));
  std::vector<std::string> fields;
  for (std::string f; rest >> f;)
    fields.push_back(f);
  // After the name: state (3rd field of the line), ppid (4th), utime and stime (14th, 15th),
  // cutime and cstime (16th, 17th), starttime (22nd).
  if (fields.size() < 20)
    return std::nullopt;
  ProcessStat p;
  p.name = stat.substr(open + 1, close - open - 1);
  p.parent = static_cast<pid_t>(std::stol(fields[1]));
  p.ticks = std::stoull(fields[11]) + std::stoull(fields[12]);
  p.children_ticks = std::stoull(fields[13]) + std::stoull(fields[14]);
  p.start_ticks = std::stoull(fields[19]);
  return p;
}

std::map<pid_t, ProcessStat> read_all_processes() {
  std::map<pid_t, ProcessStat> all;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    if (auto s = read_process_stat(entry.path() / "stat"))
      all.emplace(static_cast<pid_t>(std::stol(name)), std::move(*s));
  }
  return all;
}

// Climbs from each process through its parents until it meets the root. With 130 started by 120
// and 120 by the root 100, 130 matches at its third look. A climb ends without a match at process
// 1, at a parent absent from the snapshot, or after 16 looks, which also bounds it if the ids form
// a loop.
std::map<pid_t, ProcessStat> tree_of(const std::map<pid_t, ProcessStat>& all, pid_t root) {
  std::map<pid_t, ProcessStat> tree;
  for (const auto& [pid, process] : all) {
    pid_t at = pid;
    for (int depth = 0; depth < 16 && at > 1; ++depth) {
      if (at == root) {
        tree.emplace(pid, process);
        break;
      }
      auto it = all.find(at);
      if (it == all.end())
        break;
      at = it->second.parent;
    }
  }
  return tree;
}

double ticks_to_seconds(std::uint64_t ticks) {
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::int64_t process_start_ns(const ProcessStat& process) {
  // Read once, so that all starts are placed against the same boot moment even if the system clock
  // is adjusted later.
  static const std::int64_t boot = boot_unix_ns();
  return boot + static_cast<std::int64_t>(ticks_to_seconds(process.start_ticks) * 1e9);
}

long setting(const char* name, long fallback) {
  const char* value = std::getenv(name);
  const long given = value != nullptr ? std::strtol(value, nullptr, 10) : 0;
  return given > 0 ? given : fallback;
}

std::optional<int> launcher_core() {
  if (const char* core = std::getenv("KOVRA_CORE")) {
    if (std::string_view(core) == "none")
      return std::nullopt;
    return static_cast<int>(std::strtol(core, nullptr, 10));
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof(set), &set) != 0)
    return std::nullopt;
  // Searches from the highest number down: a program allowed on cores 0 to 3 gets 3.
  for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu)
    if (CPU_ISSET(cpu, &set))
      return cpu;
  return std::nullopt;
}

std::string machine_load() {
  std::istringstream loadavg(text_of("/proc/loadavg"));
  std::string one, five, fifteen;
  loadavg >> one >> five >> fifteen;
  std::string out = "load average " + one + " " + five + " " + fifteen + " on " +
                    std::to_string(std::thread::hardware_concurrency()) + " processors";
  // "some avg10=1.23 avg60=4.56 avg300=… total=…": the share of time some runnable task waited.
  std::istringstream pressure(text_of("/proc/pressure/cpu"));
  // Stops at the first avg60, since a "full" line with the same keys may follow the "some" line.
  for (std::string word; pressure >> word;) {
    if (word.starts_with("avg10="))
      out += ", runnable tasks waiting " + word.substr(6) + " % of the last 10 s";
    else if (word.starts_with("avg60=")) {
      out += " and " + word.substr(6) + " % of the last 60 s";
      break;
    }
  }
  return out;
}

// Opens the file anew at each call and continues from the bytes already taken. An unfinished last
// line waits in partial_: after "100 a\n200 b" the call returns only the mark a, and a later "c\n"
// completes the other as "bc".
std::vector<Mark> MarkFile::read_new() {
  std::vector<Mark> marks;
  std::ifstream in(path_, std::ios::binary);
  // Until the launcher writes its first mark there may be no file; that counts as nothing new.
  if (!in)
    return marks;
  in.seekg(static_cast<std::streamoff>(offset_));
  std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  offset_ += chunk.size();
  partial_ += chunk;
  std::size_t start = 0;
  for (std::size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = partial_.substr(start, end - start);
    const auto space = line.find(' ');
    if (space == std::string::npos)
      continue;
    marks.push_back({.unix_ns = std::stoll(line.substr(0, space)), .name = line.substr(space + 1)});
  }
  partial_.erase(0, start);
  return marks;
}

void CpuTimeline::add(std::int64_t unix_ns, double seconds) {
  samples_.emplace_back(unix_ns, seconds);
}

// Needs the samples in order of time. Between 1.0 s at 100 and 3.0 s at 200, the moment 150 gives
// 2.0 s; moments outside the samples take the nearest end's value, and no samples give 0.
double CpuTimeline::at(std::int64_t unix_ns) const {
  if (samples_.empty())
    return 0;
  if (unix_ns <= samples_.front().first)
    return samples_.front().second;
  for (std::size_t i = 1; i < samples_.size(); ++i) {
    const auto& [t1, v1] = samples_[i];
    if (unix_ns > t1)
      continue;
    const auto& [t0, v0] = samples_[i - 1];
    const double share =
        t1 == t0 ? 1.0 : static_cast<double>(unix_ns - t0) / static_cast<double>(t1 - t0);
    return v0 + share * (v1 - v0);
  }
  return samples_.back().second;
}

LauncherFolders::LauncherFolders() {
  for (const char* sub : {"data", "cache", "config"})
    std::filesystem::create_directories(dir / sub);
  ::mkdir((dir / "run").c_str(), 0700);
}

namespace {

// A warm start shares its folders with earlier ones, and their old marks must not be read as its
// own: with marks-0 present it gets marks-1.
std::filesystem::path fresh_mark_file(const LauncherFolders& folders) {
  for (int n = 0;; ++n) {
    auto path = folders.dir / ("marks-" + std::to_string(n));
    if (!std::filesystem::exists(path))
      return path;
  }
}

std::vector<std::string> command(const std::string& program, std::optional<int> core) {
  if (!core)
    return {program};
  // taskset replaces itself with the program, so the process id stays the same, and the processes
  // started from it inherit the core.
  return {"taskset", "-c", std::to_string(*core), program};
}

}  // namespace

LauncherStart::LauncherStart(const std::string& program, const std::string& display,
                             const std::string& bus, const LauncherFolders& folders,
                             std::optional<int> core)
    : instance_(std::filesystem::path(program).filename().string()),
      mark_file_(fresh_mark_file(folders)) {
  const test::EnvChanges env{
      {"DISPLAY", display},
      {"WAYLAND_DISPLAY", std::nullopt},
      {"GDK_BACKEND", "x11"},
      {"DBUS_SESSION_BUS_ADDRESS", bus},
      {"NO_AT_BRIDGE", "1"},
      {"XDG_DATA_HOME", (folders.dir / "data").string()},
      {"XDG_CACHE_HOME", (folders.dir / "cache").string()},
      {"XDG_CONFIG_HOME", (folders.dir / "config").string()},
      {"XDG_RUNTIME_DIR", (folders.dir / "run").string()},
      {"KOVRA_START_MARKS", mark_file_.path().string()},
  };
  // Windows come and go while the launcher starts: a look at one that is gone is no failure.
  XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
  display_ = XOpenDisplay(display.c_str());
  if (display_ != nullptr) {
    // Asks for the mapping of the root's child windows. The subscription is synced to the server
    // before the program is spawned, so even a very early window is reported.
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
  }
  // Taken before the spawn, so that times measured from it include the creation of the process.
  spawned_ns_ = unix_now_ns();
  program_ = std::make_unique<test::Program>(command(program, core), env,
                                             mark_file_.path().string() + ".out");
  sample(true);
}

LauncherStart::~LauncherStart() {
  program_.reset();
  if (display_ != nullptr)
    XCloseDisplay(display_);
}

std::optional<std::int64_t> LauncherStart::mark(std::string_view name) const {
  for (const auto& m : marks_)
    if (m.name == name)
      return m.unix_ns;
  return std::nullopt;
}

void LauncherStart::sample(bool walk) {
  const std::int64_t now = unix_now_ns();
  if (walk) {
    // Only a walk can add processes to the tree or drop ended ones; the branch below just
    // refreshes those already known.
    tree_ = tree_of(read_all_processes(), root());
  } else {
    for (auto& [pid, process] : tree_) {
      // A process that went keeps the time it had; its parent's count of waited children takes it
      // over at the next walk.
      if (auto fresh = read_process_stat("/proc/" + std::to_string(pid) + "/stat"))
        process = std::move(*fresh);
    }
  }
  std::uint64_t ticks = 0;
  for (const auto& [pid, process] : tree_) {
    ticks += process.ticks + process.children_ticks;
    // The kernel cuts process names to 15 characters, hence the clipped spellings. Only the first
    // process of each kind gets a mark, dated by its own start and not by this sample.
    const bool web = process.name.starts_with("WebKitWebProces");
    const bool network = process.name.starts_with("WebKitNetworkPr");
    if ((web && !web_seen_) || (network && !network_seen_)) {
      (web ? web_seen_ : network_seen_) = true;
      marks_.push_back({.unix_ns = process_start_ns(process),
                        .name = web ? "web-process-started" : "network-process-started"});
    }
  }
  cpu_.add(now, ticks_to_seconds(ticks));
}

void LauncherStart::look_at_display() {
  if (display_ == nullptr)
    return;
  // XNextEvent would block on an empty queue, so XPending is asked first. Once the main window is
  // known, later events are still drained but ignored.
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type != MapNotify || !windows_.empty())
      continue;
    // Read before the window search, whose own time would otherwise be added to the mark.
    const std::int64_t now = unix_now_ns();
    windows_ = test::launcher_main_windows(display_, instance_);
    if (!windows_.empty())
      marks_.push_back({.unix_ns = now, .name = "window-mapped"});
  }
}

bool LauncherStart::watch_until(std::string_view name, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // Counts from 1 because the constructor has already walked; the first walk here comes in round
  // 10.
  for (int n = 1; std::chrono::steady_clock::now() < end; ++n) {
    std::this_thread::sleep_for(kSampleEvery);
    sample(n % kWalkEverySamples == 0);
    look_at_display();
    for (auto& m : mark_file_.read_new())
      marks_.push_back(std::move(m));
    // Checked before the program's end, so a mark written just before it exits still counts. A
    // mark from an earlier call also satisfies this, after one round.
    if (mark(name))
      return true;
    if (program_->wait(0ms))
      return false;
  }
  return false;
}

void LauncherStart::close(std::chrono::seconds limit) {
  if (display_ != nullptr) {
    const Atom protocols = XInternAtom(display_, "WM_PROTOCOLS", False);
    const Atom remove = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    for (const Window window : test::launcher_main_windows(display_, instance_)) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.message_type = protocols;
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(remove);
      event.xclient.data.l[1] = CurrentTime;
      // With an empty event mask the server delivers the message to the client that created the
      // window.
      XSendEvent(display_, window, False, NoEventMask, &event);
    }
    // Waiting for the program sends nothing to the X server, so the requests must leave the buffer
    // first.
    XFlush(display_);
  }
  // A launcher that outlasts the limit is only reported here; the call returns with it still
  // running.
  if (!program_->wait(limit))
    std::fprintf(stderr, "the launcher did not end within %lld s of its window's closing\n",
                 static_cast<long long>(limit.count()));
}

}  // namespace kovra::bench
