#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "platform/base/detached_thread.h"
#include "platform/os/missing_services.h"
#include "platform/os/os_services.h"
#include "platform/os/process_walk.h"

extern char** environ;

namespace kovra::platform {

namespace fs = std::filesystem;

namespace {

// The file `name` in the folder `at`, read up to and including the first `stop` byte (the rest is
// never asked of the kernel: a command line's first argument costs one read, not the whole line),
// else to its end, and at most a little past 64 KiB; none when it cannot be opened.
std::optional<std::string> read_proc_file(int at, const char* name, char stop) {
  const int fd = ::openat(at, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  std::string out;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    const std::string_view piece(buffer, static_cast<std::size_t>(got));
    out.append(piece);
    if (piece.find(stop) != std::string_view::npos || out.size() > 65536)
      break;
  }
  ::close(fd);
  return out;
}

// The name a process runs under: the file name of its first argument, which for a Windows program
// run through a compatibility layer is its Windows path, else the kernel's short name. `proc` is
// the open /proc folder.
std::optional<std::string> process_image(int proc, std::uint32_t pid) {
  // "<pid>/" and the file's name by hand: a formatted print cost about as much as the reads.
  char path[32];
  char* const file = std::to_chars(path, path + 10, pid).ptr;
  *file = '/';
  std::memcpy(file + 1, "cmdline", sizeof "cmdline");
  if (auto cmdline = read_proc_file(proc, path, '\0')) {
    const std::string_view first = std::string_view(*cmdline).substr(0, cmdline->find('\0'));
    const std::size_t slash = first.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? first : first.substr(slash + 1);
    if (!name.empty())
      return std::string(name);
  }
  std::memcpy(file + 1, "comm", sizeof "comm");
  if (auto comm = read_proc_file(proc, path, '\n')) {
    while (!comm->empty() && comm->back() == '\n')
      comm->pop_back();
    if (!comm->empty())
      return *comm;
  }
  return std::nullopt;
}

// A folder name in /proc that is a process id: digits only, within 32 bits.
std::optional<std::uint32_t> process_id(const char* name) {
  if (*name == '\0')
    return std::nullopt;
  std::uint64_t pid = 0;
  for (; *name != '\0'; ++name) {
    if (*name < '0' || *name > '9')
      return std::nullopt;
    pid = pid * 10 + static_cast<std::uint64_t>(*name - '0');
    if (pid > UINT32_MAX)
      return std::nullopt;
  }
  return static_cast<std::uint32_t>(pid);
}

// The processes in the open /proc folder with the inode number of each one's folder there, which
// the kernel gives anew when an id is reused by another process; `out` keeps its room between
// walks.
void list_proc(DIR* proc, std::vector<ListedProcess>& out) {
  out.clear();
  while (const dirent* entry = ::readdir(proc)) {
    // The system's own entries come first and are not folders named by digits.
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
      continue;
    if (const auto pid = process_id(entry->d_name))
      out.push_back({*pid, static_cast<std::uint64_t>(entry->d_ino)});
  }
}

struct CloseFolder {
  void operator()(DIR* folder) const { ::closedir(folder); }
};

class LinuxProcesses final : public Processes {
 public:
  std::optional<std::vector<std::string>> running_images() const override {
    return image_names(snapshot());
  }

  std::optional<std::vector<ProcessEntry>> snapshot() const override {
    const std::unique_ptr<DIR, CloseFolder> proc(::opendir("/proc"));
    if (!proc)
      return std::nullopt;
    std::lock_guard lock(mutex_);
    list_proc(proc.get(), listed_);
    // A process that ends during the walk simply drops out. The names are read through the folder
    // already open.
    return walk_.walk(
        listed_, ProcessWalk::Clock::now(),
        [at = ::dirfd(proc.get())](std::uint32_t pid) { return process_image(at, pid); });
  }

  // No window list of that kind here.
  std::vector<WindowEntry> top_level_windows() const override { return {}; }

 private:
  mutable std::mutex mutex_;
  mutable std::vector<ListedProcess> listed_;
  mutable ProcessWalk walk_;
};

class SpawnActions {
 public:
  SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

class SpawnAttributes {
 public:
  SpawnAttributes() { ::posix_spawnattr_init(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attr_); }
  posix_spawnattr_t* get() { return &attr_; }

 private:
  posix_spawnattr_t attr_{};
};

// The child gets the default signal handling and no blocked signals whatever the launcher set.
void reset_signals(posix_spawnattr_t* attr, short extra_flags) {
  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  ::posix_spawnattr_setsigdefault(attr, &all);
  ::posix_spawnattr_setsigmask(attr, &none);
  ::posix_spawnattr_setflags(
      attr, static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | extra_flags));
}

std::vector<char*> argv_of(const Command& command, std::vector<std::string>& storage) {
  storage.clear();
  storage.push_back(command.program.string());
  storage.insert(storage.end(), command.args.begin(), command.args.end());
  std::vector<char*> argv;
  for (auto& arg : storage)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

std::expected<pid_t, PlatformError> spawn(const Command& command, SpawnActions& actions,
                                          SpawnAttributes& attributes, char* const* envp) {
  if (command.working_dir)
    ::posix_spawn_file_actions_addchdir_np(actions.get(), command.working_dir->c_str());
  // Only the three standard streams reach the child: files and sockets that the launcher or a
  // library opened without close-on-exec would otherwise stay open in programs that outlive it.
  ::posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
  std::vector<std::string> storage;
  std::vector<char*> argv = argv_of(command, storage);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, command.program.c_str(), actions.get(), attributes.get(),
                               argv.data(), envp);
  if (rc != 0)
    return std::unexpected(PlatformError::from_errno(rc));
  return pid;
}

void wait_for(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// A start that outlives the launcher: every standard stream on the null device, and a session of
// its own, so that the launcher's terminal or process group ending does not end it.
std::expected<pid_t, PlatformError> spawn_on_its_own(const Command& command) {
  SpawnActions actions;
  for (int fd = 0; fd <= 2; ++fd)
    ::posix_spawn_file_actions_addopen(actions.get(), fd, "/dev/null",
                                       fd == 0 ? O_RDONLY : O_WRONLY, 0);
  SpawnAttributes attributes;
  reset_signals(attributes.get(), POSIX_SPAWN_SETSID);
  return spawn(command, actions, attributes, environ);
}

// How a child ended, once its reaper has seen it: the wait status.
struct ChildEnd {
  std::mutex mutex;
  std::condition_variable ended;
  std::optional<int> status;
};

// The handler's end as the caller of open_with sees it: its exit code 0 is the only success.
std::expected<void, PlatformError> handler_answer(const Command& handler, int status) {
  const std::string name = handler.program.filename().string();
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0)
      return {};
    return std::unexpected(PlatformError::other(
        fmt::format("{} opened nothing (exit code {})", name, WEXITSTATUS(status))));
  }
  return std::unexpected(PlatformError::other(
      fmt::format("{} opened nothing (ended by signal {})", name, WTERMSIG(status))));
}

class Pipe {
 public:
  Pipe() = default;
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    close_read();
    close_write();
  }
  [[nodiscard]] bool open() { return ::pipe2(fds_, O_CLOEXEC) == 0; }
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  int release_read() { return std::exchange(fds_[0], -1); }
  int release_write() { return std::exchange(fds_[1], -1); }
  void close_read() {
    if (fds_[0] >= 0)
      ::close(std::exchange(fds_[0], -1));
  }
  void close_write() {
    if (fds_[1] >= 0)
      ::close(std::exchange(fds_[1], -1));
  }

 private:
  int fds_[2] = {-1, -1};
};

class FdOutput final : public ChildOutput {
 public:
  explicit FdOutput(int fd) : fd_(fd) {}
  FdOutput(const FdOutput&) = delete;
  FdOutput& operator=(const FdOutput&) = delete;
  ~FdOutput() override { ::close(fd_); }
  std::optional<std::size_t> read(std::span<char> buffer) override {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
      if (got >= 0)
        return static_cast<std::size_t>(got);
      if (errno != EINTR)
        return std::nullopt;
    }
  }

 private:
  int fd_;
};

class FdInput final : public ChildInput {
 public:
  explicit FdInput(int fd) : fd_(fd) {}
  FdInput(const FdInput&) = delete;
  FdInput& operator=(const FdInput&) = delete;
  ~FdInput() override { ::close(fd_); }

 private:
  int fd_;
};

class LinuxChild final : public ChildProcess {
 public:
  explicit LinuxChild(pid_t pid) : pid_(pid) {}
  LinuxChild(const LinuxChild&) = delete;
  LinuxChild& operator=(const LinuxChild&) = delete;
  ~LinuxChild() override {
    // Reaps a child that already ended; a running one is left alone.
    if (!reaped_)
      (void)has_exited();
  }

  std::optional<bool> has_exited() override {
    if (reaped_)
      return true;
    int status = 0;
    const pid_t got = ::waitpid(pid_, &status, WNOHANG);
    if (got == 0)
      return false;
    if (got == pid_) {
      reaped_ = true;
      return true;
    }
    return std::nullopt;
  }

  void terminate_and_wait() override {
    if (reaped_)
      return;
    ::kill(pid_, SIGKILL);
    wait_for(pid_);
    reaped_ = true;
  }

 private:
  pid_t pid_;
  bool reaped_ = false;
};

std::vector<std::string> environment_with(std::span<const EnvironmentEntry> extra) {
  std::vector<std::string> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    bool replaced = false;
    for (const auto& added : extra) {
      if (text.starts_with(added.name) && text.size() > added.name.size() &&
          text[added.name.size()] == '=')
        replaced = true;
    }
    if (!replaced)
      env.emplace_back(text);
  }
  for (const auto& added : extra)
    env.push_back(added.name + "=" + added.value);
  return env;
}

class LinuxPrograms final : public Programs {
 public:
  std::expected<void, PlatformError> spawn_detached(const Command& command) const override {
    auto pid = spawn_on_its_own(command);
    if (!pid)
      return std::unexpected(pid.error());
    // The reaper keeps no ended child around. Should no thread be available, the child still runs
    // and is reaped when the launcher ends.
    try {
      start_detached_thread([child = *pid] { wait_for(child); });
    } catch (const std::system_error&) {
    }
    return {};
  }

  std::expected<void, PlatformError> open_with(const Command& handler,
                                               std::chrono::milliseconds wait) const override {
    auto pid = spawn_on_its_own(handler);
    if (!pid)
      return std::unexpected(pid.error());
    // The reaper outlives the wait when the handler runs on (a browser started in its place).
    const auto end = std::make_shared<ChildEnd>();
    try {
      start_detached_thread([child = *pid, end] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        {
          const std::lock_guard lock(end->mutex);
          end->status = status;
        }
        end->ended.notify_all();
      });
    } catch (const std::system_error&) {
      return {};  // its end cannot be seen: it started, which is all that can be told
    }
    std::unique_lock lock(end->mutex);
    if (!end->ended.wait_for(lock, wait, [&end] { return end->status.has_value(); }))
      return {};
    return handler_answer(handler, *end->status);
  }

  std::expected<ToolRun, PlatformError> run_hidden(const Command& command) const override {
    Pipe out;
    if (!out.open())
      return std::unexpected(PlatformError::from_errno(errno, "pipe"));
    SpawnActions actions;
    ::posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(actions.get(), out.write_end(), 1);
    ::posix_spawn_file_actions_addopen(actions.get(), 2, "/dev/null", O_WRONLY, 0);
    SpawnAttributes attributes;
    reset_signals(attributes.get(), 0);
    auto pid = spawn(command, actions, attributes, environ);
    out.close_write();
    if (!pid)
      return std::unexpected(pid.error());
    FdOutput reader(out.release_read());
    ToolRun run;
    char buffer[8192];
    while (auto got = reader.read(buffer)) {
      if (*got == 0)
        break;
      run.output.append(buffer, *got);
    }
    int status = 0;
    while (::waitpid(*pid, &status, 0) < 0) {
      if (errno != EINTR)
        return std::unexpected(PlatformError::from_errno(errno, "wait"));
    }
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

  std::expected<PipedChild, PlatformError> start_piped(
      const Command& command, std::span<const EnvironmentEntry> extra_env) const override {
    Pipe in;
    Pipe out;
    if (!in.open() || !out.open())
      return std::unexpected(PlatformError::from_errno(errno));
    SpawnActions actions;
    ::posix_spawn_file_actions_adddup2(actions.get(), in.read_end(), 0);
    ::posix_spawn_file_actions_adddup2(actions.get(), out.write_end(), 1);
    ::posix_spawn_file_actions_addopen(actions.get(), 2, "/dev/null", O_WRONLY, 0);
    SpawnAttributes attributes;
    reset_signals(attributes.get(), 0);
    std::vector<std::string> env = environment_with(extra_env);
    std::vector<char*> envp;
    for (auto& entry : env)
      envp.push_back(entry.data());
    envp.push_back(nullptr);
    auto pid = spawn(command, actions, attributes, envp.data());
    in.close_read();
    out.close_write();
    if (!pid)
      return std::unexpected(pid.error());
    PipedChild child;
    child.process = std::make_unique<LinuxChild>(*pid);
    child.input = std::make_unique<FdInput>(in.release_write());
    child.output = std::make_unique<FdOutput>(out.release_read());
    return child;
  }

  // The kernel's name for the running file, not the path it was started from: a program started
  // through it runs this very code even after an update replaced the file on disk.
  std::expected<fs::path, PlatformError> this_code_path() const override {
    return fs::path("/proc/self/exe");
  }
};

class LinuxPlaces final : public SystemPlaces {
 public:
  explicit LinuxPlaces(fs::path hosts) : hosts_(std::move(hosts)) {}

  fs::path hosts_file() const override { return hosts_; }

  std::optional<fs::path> system_tool(std::string_view name) const override {
    if (name.empty() || name.find('/') != std::string_view::npos)
      return std::nullopt;
    for (const char* folder : {"/usr/bin", "/bin"}) {
      fs::path candidate = fs::path(folder) / name;
      struct stat st{};
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0)
        return candidate;
    }
    return std::nullopt;
  }

  std::optional<Command> open_with_handler(std::string_view target) const override {
    auto opener = system_tool("xdg-open");
    if (!opener)
      return std::nullopt;
    return Command{*opener, {std::string(target)}, std::nullopt};
  }

  std::optional<Command> open_in_text_editor(const fs::path& file) const override {
    return open_with_handler(file.string());
  }

  fs::path default_steam_dir() const override {
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : "/") / ".local/share/Steam";
  }

  std::expected<void, PlatformError> fill_random(std::span<std::uint8_t> buffer) const override {
    std::size_t done = 0;
    while (done < buffer.size()) {
      const ssize_t got = ::getrandom(buffer.data() + done, buffer.size() - done, 0);
      if (got < 0) {
        if (errno == EINTR)
          continue;
        return std::unexpected(PlatformError::from_errno(errno));
      }
      done += static_cast<std::size_t>(got);
    }
    return {};
  }

 private:
  fs::path hosts_;
};

}  // namespace

// The network, service, event log, elevation and machine facilities (machine_services.cpp).
void add_machine_services(OsServices& os);

std::shared_ptr<const OsServices> system_os_services_with_hosts_file(fs::path hosts_file) {
  auto os = std::make_shared<OsServices>();
  // Linux keeps no registry, and Steam's client library for Linux is another file with another
  // interface.
  os->registry = std::make_shared<MissingRegistry>();
  os->processes = std::make_shared<LinuxProcesses>();
  os->programs = std::make_shared<LinuxPrograms>();
  os->places = std::make_shared<LinuxPlaces>(std::move(hosts_file));
  os->steam_library = std::make_shared<MissingLibraryLoader>();
  add_machine_services(*os);
  return os;
}

std::shared_ptr<const OsServices> system_os_services() {
  static const std::shared_ptr<const OsServices> services =
      system_os_services_with_hosts_file("/etc/hosts");
  return services;
}

}  // namespace kovra::platform
