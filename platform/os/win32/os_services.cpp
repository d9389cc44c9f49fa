// The system's services on Windows: program starts, the program's own path and the system places
// here; each other facility in a file of its own (facilities.h).

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <chrono>
#include <cwctype>

#include <fmt/format.h>

#include "platform/base/error_win32.h"
#include "platform/base/path_text.h"
#include "platform/base/win32/handle.h"
#include "platform/base/win32/utf16.h"
#include "platform/base/win32/wait_bound.h"
#include "platform/os/command_line.h"
#include "platform/os/programs.h"
#include "platform/os/win32/facilities.h"
#include "platform/os/win32/own_variables.h"
#include "platform/os/windows_calls.h"

namespace kovra::platform {

namespace fs = std::filesystem;

static_assert(kDetachedProcess == DETACHED_PROCESS);
static_assert(kCreateNewProcessGroup == CREATE_NEW_PROCESS_GROUP);
static_assert(kCreateUnicodeEnvironment == CREATE_UNICODE_ENVIRONMENT);
static_assert(kExtendedStartupInfoPresent == EXTENDED_STARTUPINFO_PRESENT);
static_assert(kCreateNoWindow == CREATE_NO_WINDOW);

namespace {

// A scheme (a letter, then letters, digits, "+", "-" or "."; two characters at least, so that no
// drive letter passes), "://" and a rest without blanks, control characters or double quotes.
bool is_plain_address(std::string_view target) {
  const std::size_t separator = target.find("://");
  if (separator == std::string_view::npos || separator < 2)
    return false;
  const auto is_ascii_letter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  };
  if (!is_ascii_letter(target[0]))
    return false;
  for (const char c : target.substr(1, separator - 1)) {
    if (!is_ascii_letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
      return false;
  }
  return std::ranges::none_of(target, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F || c == '"';
  });
}

// "C:\…" (either slash after the drive) or a share, "\\host\…"; never a text that starts with
// "/", which Notepad would read as one of its options.
bool is_full_path(std::wstring_view path) {
  if (path.size() < 3)
    return false;
  const bool drive = (path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z');
  if (drive && path[1] == L':')
    return path[2] == L'\\' || path[2] == L'/';
  return path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\' && path[2] != L'/';
}

bool same_name(std::wstring_view a, std::wstring_view b) {
  return std::ranges::equal(a, b, [](wchar_t x, wchar_t y) {
    return std::towupper(static_cast<wint_t>(x)) == std::towupper(static_cast<wint_t>(y));
  });
}

// The launcher's environment as a program it starts gets it: without the launcher's own variables,
// and with the extra entries in place of any of the same name (Windows' names ignore letter case),
// as a block of "name=value" texts ending in an empty one.
std::wstring environment_block(std::span<const EnvironmentEntry> extra) {
  std::wstring block;
  wchar_t* own = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = own; entry != nullptr && *entry != L'\0';) {
    const std::wstring_view text(entry);
    entry += text.size() + 1;
    // Names may start with "=" (a drive's current folder, "=C:=C:\\Games").
    const std::wstring_view name = text.substr(0, text.find(L'=', 1));
    if (is_own_variable(name) || std::ranges::any_of(extra, [&](const EnvironmentEntry& added) {
          return same_name(name, to_utf16(added.name));
        })) {
      continue;
    }
    block.append(text);
    block += L'\0';
  }
  if (own != nullptr)
    ::FreeEnvironmentStringsW(own);
  for (const EnvironmentEntry& added : extra) {
    block += to_utf16(added.name + "=" + added.value);
    block += L'\0';
  }
  block += L'\0';
  return block;
}

// The null device, inheritable, for a child's unused standard streams.
Handle null_device(bool for_writing) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return Handle(::CreateFileW(L"NUL", for_writing ? GENERIC_WRITE : GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                              nullptr));
}

struct PipeEnds {
  Handle read;
  Handle write;
};

// A pipe whose one end, the child's, is inheritable.
std::optional<PipeEnds> child_pipe(bool child_reads) {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (::CreatePipe(&read, &write, nullptr, 0) == FALSE)
    return std::nullopt;
  PipeEnds ends{Handle(read), Handle(write)};
  const HANDLE child_end = child_reads ? read : write;
  if (::SetHandleInformation(child_end, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) == FALSE)
    return std::nullopt;
  return ends;
}

struct StandardHandles {
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  HANDLE error = nullptr;
};

// Starts the program with exactly these standard handles and no other inherited handle, so that
// files and sockets of the launcher never stay open in a child that outlives it, and with the
// environment of environment_block.
std::expected<PROCESS_INFORMATION, PlatformError> create_process(
    const Command& command, const StandardHandles& streams, StartKind kind,
    std::span<const EnvironmentEntry> extra_env = {}) {
  std::wstring environment = environment_block(extra_env);
  HANDLE inherited[3] = {streams.input, streams.output, streams.error};
  std::size_t count = 3;
  // The same handle listed twice is refused.
  if (inherited[2] == inherited[1])
    --count;
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (::InitializeProcThreadAttributeList(attributes, 1, 0, &size) == FALSE)
    return std::unexpected(last_win32_error());
  const bool listed =
      ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                  count * sizeof(HANDLE), nullptr, nullptr) != FALSE;
  if (!listed) {
    PlatformError error = last_win32_error();
    ::DeleteProcThreadAttributeList(attributes);
    return std::unexpected(std::move(error));
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = streams.input;
  startup.StartupInfo.hStdOutput = streams.output;
  startup.StartupInfo.hStdError = streams.error;
  startup.lpAttributeList = attributes;
  std::wstring line = to_utf16(windows_command_line(command));
  const std::wstring program = command.program.wstring();
  const std::wstring folder = command.working_dir ? command.working_dir->wstring() : L"";
  PROCESS_INFORMATION started{};
  const BOOL created =
      ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, creation_flags(kind),
                       environment.data(), command.working_dir ? folder.c_str() : nullptr,
                       &startup.StartupInfo, &started);
  const DWORD code = ::GetLastError();
  ::DeleteProcThreadAttributeList(attributes);
  if (created == FALSE)
    return std::unexpected(win32_error(code));
  ::CloseHandle(started.hThread);
  return started;
}

class PipeOutput final : public ChildOutput {
 public:
  explicit PipeOutput(Handle pipe) : pipe_(std::move(pipe)) {}
  std::optional<std::size_t> read(std::span<char> buffer) override {
    DWORD got = 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), MAXDWORD));
    if (::ReadFile(pipe_.get(), buffer.data(), size, &got, nullptr) != FALSE)
      return got;
    // The child's end closed: the end of its output.
    if (::GetLastError() == ERROR_BROKEN_PIPE)
      return 0;
    return std::nullopt;
  }

 private:
  Handle pipe_;
};

class PipeInput final : public ChildInput {
 public:
  explicit PipeInput(Handle pipe) : pipe_(std::move(pipe)) {}

 private:
  Handle pipe_;
};

class Win32Child final : public ChildProcess {
 public:
  explicit Win32Child(Handle process) : process_(std::move(process)) {}
  std::optional<bool> has_exited() override {
    switch (::WaitForSingleObject(process_.get(), 0)) {
      case WAIT_OBJECT_0:
        return true;
      case WAIT_TIMEOUT:
        return false;
      default:
        return std::nullopt;
    }
  }
  void terminate_and_wait() override {
    ::TerminateProcess(process_.get(), 1);
    ::WaitForSingleObject(process_.get(), INFINITE);
  }

 private:
  Handle process_;
};

// No console and every standard stream on the null device, and a process group of its own so that
// the launcher's console events never reach it.
std::expected<PROCESS_INFORMATION, PlatformError> start_detached(const Command& command) {
  Handle input = null_device(false);
  Handle output = null_device(true);
  if (!input || !output)
    return std::unexpected(last_win32_error("open", "NUL"));
  return create_process(command, {input.get(), output.get(), output.get()}, StartKind::Detached);
}

class Win32Programs final : public Programs {
 public:
  std::expected<void, PlatformError> spawn_detached(const Command& command) const override {
    auto started = start_detached(command);
    if (!started)
      return std::unexpected(started.error());
    ::CloseHandle(started->hProcess);
    return {};
  }

  std::expected<void, PlatformError> open_with(const Command& handler,
                                               std::chrono::milliseconds wait) const override {
    // rundll32 ends with 0 whatever became of the address: the shell's own open call answers.
    if (handler.args.size() == 2 && handler.args[0] == kFileProtocolHandler)
      return shell_open_address(handler.args[1], wait);
    auto started = start_detached(handler);
    if (!started)
      return std::unexpected(started.error());
    const Handle process(started->hProcess);
    DWORD code = 0;
    if (::WaitForSingleObject(process.get(), wait_bound(wait)) != WAIT_OBJECT_0 ||
        ::GetExitCodeProcess(process.get(), &code) == FALSE || code == 0)
      return {};
    return std::unexpected(PlatformError::other(fmt::format(
        "{} opened nothing (exit code {})", path_text(handler.program.filename()), code)));
  }

  std::expected<ToolRun, PlatformError> run_hidden(const Command& command) const override {
    Handle input = null_device(false);
    Handle error = null_device(true);
    if (!input || !error)
      return std::unexpected(last_win32_error("open", "NUL"));
    auto out = child_pipe(false);
    if (!out)
      return std::unexpected(last_win32_error("CreatePipe"));
    auto started =
        create_process(command, {input.get(), out->write.get(), error.get()}, StartKind::Hidden);
    out->write.close();
    if (!started)
      return std::unexpected(started.error());
    const Handle process(started->hProcess);
    PipeOutput reader(std::move(out->read));
    ToolRun run;
    char buffer[8192];
    while (auto got = reader.read(buffer)) {
      if (*got == 0)
        break;
      run.output.append(buffer, *got);
    }
    DWORD code = 0;
    if (::WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0 ||
        ::GetExitCodeProcess(process.get(), &code) == FALSE) {
      return std::unexpected(last_win32_error("wait"));
    }
    run.exit_code = static_cast<int>(code);
    return run;
  }

  std::expected<PipedChild, PlatformError> start_piped(
      const Command& command, std::span<const EnvironmentEntry> extra_env) const override {
    auto in = child_pipe(true);
    auto out = child_pipe(false);
    if (!in || !out)
      return std::unexpected(last_win32_error("CreatePipe"));
    Handle error = null_device(true);
    if (!error)
      return std::unexpected(last_win32_error("open", "NUL"));
    auto started = create_process(command, {in->read.get(), out->write.get(), error.get()},
                                  StartKind::Piped, extra_env);
    in->read.close();
    out->write.close();
    if (!started)
      return std::unexpected(started.error());
    PipedChild child;
    child.process = std::make_unique<Win32Child>(Handle(started->hProcess));
    child.input = std::make_unique<PipeInput>(std::move(in->write));
    child.output = std::make_unique<PipeOutput>(std::move(out->read));
    return child;
  }

  std::expected<fs::path, PlatformError> this_code_path() const override {
    return running_program_file();
  }
};

class Win32Places final : public SystemPlaces {
 public:
  explicit Win32Places(fs::path hosts) : hosts_(std::move(hosts)) {}

  fs::path hosts_file() const override { return hosts_; }

  // The tool's program in the system folder ("tasklist" → System32\tasklist.exe).
  std::optional<fs::path> system_tool(std::string_view name) const override {
    if (name.empty() || name.find_first_of("/\\:") != std::string_view::npos)
      return std::nullopt;
    auto folder = windows_system_folder();
    if (!folder)
      return std::nullopt;
    fs::path candidate = *folder / to_utf16(std::string(name) + ".exe");
    std::error_code error;
    if (!fs::is_regular_file(candidate, error))
      return std::nullopt;
    return candidate;
  }

  // rundll32 hands url.dll the rest of its command line as it stands, unparsed: only an address
  // that needs no quoting stays the one argument it is, and only an address (a scheme of two or
  // more characters, then "://") is handed over, never a path the handler would run.
  std::optional<Command> open_with_handler(std::string_view target) const override {
    if (!is_plain_address(target))
      return std::nullopt;
    auto rundll = system_tool("rundll32");
    if (!rundll)
      return std::nullopt;
    return Command{*rundll, {"url.dll,FileProtocolHandler", std::string(target)}, std::nullopt};
  }

  // Notepad reads a leading "/" as one of its options ("/p" prints): only a full path, which
  // starts with a drive or a share, goes to it.
  std::optional<Command> open_in_text_editor(const fs::path& file) const override {
    if (!is_full_path(file.native()))
      return std::nullopt;
    auto notepad = system_tool("notepad");
    if (!notepad)
      return std::nullopt;
    return Command{*notepad, {to_utf8(file.native())}, std::nullopt};
  }

  fs::path default_steam_dir() const override {
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"ProgramFiles(x86)", buffer, MAX_PATH + 1);
    const fs::path base = length > 0 && length <= MAX_PATH ? fs::path(std::wstring(buffer, length))
                                                           : fs::path(L"C:\\Program Files (x86)");
    return base / L"Steam";
  }

  std::expected<void, PlatformError> fill_random(std::span<std::uint8_t> buffer) const override {
    std::span<std::uint8_t> left = buffer;
    while (!left.empty()) {
      const std::size_t piece = std::min<std::size_t>(left.size(), ULONG_MAX);
      const NTSTATUS status = ::BCryptGenRandom(nullptr, left.data(), static_cast<ULONG>(piece),
                                                BCRYPT_USE_SYSTEM_PREFERRED_RNG);
      if (status != 0) {
        return std::unexpected(PlatformError::of(
            ErrorKind::Other,
            "BCryptGenRandom failed with status " + std::to_string(static_cast<long>(status))));
      }
      left = left.subspan(piece);
    }
    return {};
  }

 private:
  fs::path hosts_;
};

fs::path system_hosts_file() {
  const auto folder = windows_system_folder();
  return folder.value_or(fs::path(L"C:\\Windows\\System32")) / L"drivers" / L"etc" / L"hosts";
}

}  // namespace

// GetSystemDirectoryW's answer: System32 of the Windows folder.
std::optional<fs::path> windows_system_folder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH)
    return std::nullopt;
  return fs::path(std::wstring(buffer, length));
}

std::shared_ptr<const OsServices> system_os_services_with_hosts_file(fs::path hosts_file) {
  auto os = std::make_shared<OsServices>();
  os->registry = win32_registry();
  os->registry_lists = win32_registry_lists();
  os->processes = win32_processes();
  os->programs = std::make_shared<Win32Programs>();
  os->places = std::make_shared<Win32Places>(std::move(hosts_file));
  os->steam_library = win32_library_loader();
  add_machine_services(*os);
  return os;
}

std::shared_ptr<const OsServices> system_os_services() {
  static const std::shared_ptr<const OsServices> services =
      system_os_services_with_hosts_file(system_hosts_file());
  return services;
}

}  // namespace kovra::platform
