#pragma once

// The seam between the launcher's platform rules and the operating system's facilities that exist
// only on Windows (registry, window list, Steam's client library, the shell's address handler) or
// that differ between systems (process list, program starts). The rules take an `OsServices`
// bundle; the Linux build gives the real answer where Linux has the thing and the "facility
// missing" answer otherwise, and the tests hand in a scripted fake.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/error.h"
#include "platform/os/machine_services.h"

namespace kovra::platform {

// A program to start: its absolute path, its arguments in order and optionally a working folder.
// The environment is inherited.
struct Command {
  std::filesystem::path program;
  std::vector<std::string> args;
  std::optional<std::filesystem::path> working_dir;

  friend bool operator==(const Command&, const Command&) = default;
};

// ---- registry (read only) -----------------------------------------------------------------------

enum class RegistryRoot : std::uint8_t { CurrentUser, ClassesRoot, LocalMachine };

// Registry value types as the registry numbers them.
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegDwordBigEndian = 5;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegQword = 11;

struct RegistryValue {
  std::uint32_t type = 0;
  std::string bytes;  // the value's raw data

  friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

class Registry {
 public:
  virtual ~Registry() = default;
  // None when the key or the value cannot be read.
  [[nodiscard]] virtual std::optional<RegistryValue> read_value(RegistryRoot root,
                                                                std::string_view key,
                                                                std::string_view name) const = 0;
  // Whether the key can be opened for reading.
  [[nodiscard]] virtual bool key_exists(RegistryRoot root, std::string_view key) const = 0;
};

// ---- processes and windows ----------------------------------------------------------------------

struct ProcessEntry {
  std::uint32_t pid = 0;
  std::string image;  // the executable's file name as the system lists it, in its own letter case

  friend bool operator==(const ProcessEntry&, const ProcessEntry&) = default;
};

struct WindowEntry {
  std::uint32_t pid = 0;  // the owning process
  bool visible = false;
  bool hung = false;  // the window does not respond

  friend bool operator==(const WindowEntry&, const WindowEntry&) = default;
};

class Processes {
 public:
  virtual ~Processes() = default;
  // The image names of the running processes in the order the system lists them; none when the
  // system gives no list.
  [[nodiscard]] virtual std::optional<std::vector<std::string>> running_images() const = 0;
  // Every process with its id; none when no snapshot could be taken.
  [[nodiscard]] virtual std::optional<std::vector<ProcessEntry>> snapshot() const = 0;
  // Every top-level window; empty where the system has no window list of that kind.
  [[nodiscard]] virtual std::vector<WindowEntry> top_level_windows() const = 0;
};

// ---- program starts -----------------------------------------------------------------------------

// The output of a hidden tool run that ended.
struct ToolRun {
  int exit_code = 0;
  std::string output;  // standard output, whole

  friend bool operator==(const ToolRun&, const ToolRun&) = default;
};

// A child started with pipes. Each part is used by one party at a time: the output by its reader
// thread, the input and the process by their owner under their own locks.
class ChildOutput {
 public:
  virtual ~ChildOutput() = default;
  // Blocks until some bytes arrive: their count, 0 at the end of the output, none on failure.
  [[nodiscard]] virtual std::optional<std::size_t> read(std::span<char> buffer) = 0;
};

class ChildInput {
 public:
  virtual ~ChildInput() = default;  // closing tells the child to stop
};

class ChildProcess {
 public:
  virtual ~ChildProcess() = default;  // never waits and never ends the child
  // Without waiting: true when it has exited, false while it runs, none when it cannot be asked.
  [[nodiscard]] virtual std::optional<bool> has_exited() = 0;
  // Ends the child at once and waits for it; errors are ignored.
  virtual void terminate_and_wait() = 0;
};

struct PipedChild {
  std::unique_ptr<ChildProcess> process;
  std::unique_ptr<ChildInput> input;
  std::unique_ptr<ChildOutput> output;  // none when the child has no output pipe
};

struct EnvironmentEntry {
  std::string name;
  std::string value;
};

class Programs {
 public:
  virtual ~Programs() = default;
  // Starts the program with no console and every standard stream on the null device; it outlives
  // the launcher and its handles are released once it ends.
  [[nodiscard]] virtual std::expected<void, PlatformError> spawn_detached(
      const Command& command) const = 0;
  // Hands an address to the system's handler (the command of SystemPlaces::open_with_handler),
  // started as spawn_detached does, and waits at most `wait` for its answer: an error when it says
  // it opened nothing. A handler still running when the wait ends counts as having opened it (a
  // browser that runs in its place).
  [[nodiscard]] virtual std::expected<void, PlatformError> open_with(
      const Command& handler, std::chrono::milliseconds wait) const = 0;
  // Runs a tool without a window and waits for it: the system's error when it could not be started
  // or its end could not be seen.
  [[nodiscard]] virtual std::expected<ToolRun, PlatformError> run_hidden(
      const Command& command) const = 0;
  // Starts a child with piped standard input and output and discarded standard error, the
  // launcher's environment plus `extra_env`.
  [[nodiscard]] virtual std::expected<PipedChild, PlatformError> start_piped(
      const Command& command, std::span<const EnvironmentEntry> extra_env) const = 0;
  // The path that starts this very code, for the launcher's own child processes: the kernel's
  // name for the running file here, which an update that replaced the file on disk does not
  // change; on Windows the program's file (running_program_file in programs.h). Not a file to
  // replace or to name in texts.
  [[nodiscard]] virtual std::expected<std::filesystem::path, PlatformError> this_code_path()
      const = 0;
};

// ---- where the system keeps things --------------------------------------------------------------

class SystemPlaces {
 public:
  virtual ~SystemPlaces() = default;
  // A system tool by its bare name ("tasklist", "curl") as an absolute path in the system's own
  // program folder, never looked up in the current folder or the search path; none when absent.
  [[nodiscard]] virtual std::optional<std::filesystem::path> system_tool(
      std::string_view name) const = 0;
  // The command that hands an address or a file to the system's registered handler.
  [[nodiscard]] virtual std::optional<Command> open_with_handler(std::string_view target) const = 0;
  // The command that opens a text file in the system's plain text editor.
  [[nodiscard]] virtual std::optional<Command> open_in_text_editor(
      const std::filesystem::path& file) const = 0;
  // The system's hosts file.
  [[nodiscard]] virtual std::filesystem::path hosts_file() const = 0;
  // Where Steam is installed when nothing else says so.
  [[nodiscard]] virtual std::filesystem::path default_steam_dir() const = 0;
  // Fills the buffer from the system's secure random source.
  [[nodiscard]] virtual std::expected<void, PlatformError> fill_random(
      std::span<std::uint8_t> buffer) const = 0;
};

// ---- Steam's client library ---------------------------------------------------------------------

class LoadedLibrary {
 public:
  virtual ~LoadedLibrary() = default;
  // The exported entry point, or null.
  [[nodiscard]] virtual void* symbol(const char* name) const = 0;
};

class LibraryLoader {
 public:
  virtual ~LibraryLoader() = default;
  // Whether this system can load Steam's client library at all; when not, the helper reports the
  // facility as missing before it looks for the file.
  [[nodiscard]] virtual bool supported() const = 0;
  // Loads the library at the absolute path, its own dependencies taken only from its folder and the
  // system folder. The library stays loaded for the life of the process.
  [[nodiscard]] virtual std::expected<std::shared_ptr<LoadedLibrary>, PlatformError> load(
      const std::filesystem::path& path) const = 0;
};

// ---- the bundle ---------------------------------------------------------------------------------

struct OsServices {
  std::shared_ptr<const Registry> registry;
  std::shared_ptr<const Processes> processes;
  std::shared_ptr<const Programs> programs;
  std::shared_ptr<const SystemPlaces> places;
  std::shared_ptr<const LibraryLoader> steam_library;
  std::shared_ptr<const IpHelper> ip_helper;
  std::shared_ptr<const IcmpEcho> icmp;
  std::shared_ptr<const Wlan> wlan;
  std::shared_ptr<const ServiceControl> services;
  std::shared_ptr<const EventLog> event_log;
  std::shared_ptr<const Elevation> elevation;
  std::shared_ptr<const Machine> machine;
  std::shared_ptr<const RegistryLists> registry_lists;
};

// The services of the system the launcher runs on.
[[nodiscard]] std::shared_ptr<const OsServices> system_os_services();

// The same with the hosts file at another path (a test's copy, say).
[[nodiscard]] std::shared_ptr<const OsServices> system_os_services_with_hosts_file(
    std::filesystem::path hosts_file);

}  // namespace kovra::platform
