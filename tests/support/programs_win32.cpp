#include <windows.h>

#include "platform/base/win32/handle.h"
#include "platform/base/win32/utf16.h"
#include "platform/os/command_line.h"
#include "platform/storage/files.h"
#include "tests/support/programs.h"

#include <cwctype>
#include <filesystem>
#include <map>
#include <stdexcept>

namespace kovra::test {

namespace {

// The environment of this process with the changes, as the block CreateProcessW takes; names
// compare in upper case, as Windows compares them.
std::wstring environment_with(const EnvChanges& changes) {
  std::map<std::wstring, std::wstring> entries;
  const auto upper = [](std::wstring text) {
    for (auto& c : text)
      c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return text;
  };
  wchar_t* own = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = own; entry != nullptr && *entry != L'\0';) {
    const std::wstring text(entry);
    entry += text.size() + 1;
    const auto equals = text.find(L'=', 1);
    entries[upper(text.substr(0, equals))] = text;
  }
  ::FreeEnvironmentStringsW(own);
  for (const auto& [name, value] : changes) {
    const std::wstring wide = platform::to_utf16(name);
    if (value)
      entries[upper(wide)] = wide + L"=" + platform::to_utf16(*value);
    else
      entries.erase(upper(wide));
  }
  std::wstring block;
  for (const auto& [name, text] : entries) {
    block += text;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

}  // namespace

Program::Program(const std::vector<std::string>& argv, const EnvChanges& env,
                 std::filesystem::path output_file, int, std::optional<int> show,
                 const std::string& desktop)
    : first_argument_(argv.at(0)), output_file_(std::move(output_file)) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const platform::Handle out(::CreateFileW(output_file_.c_str(), GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  const platform::Handle null(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ, &inheritable,
                                            OPEN_EXISTING, 0, nullptr));
  if (!out || !null)
    throw std::runtime_error("cannot open " + output_file_.string());
  // The arguments are UTF-8, which a path made straight from the text would not read as such.
  const platform::Command command{
      platform::text_path(argv.at(0)), {argv.begin() + 1, argv.end()}, std::nullopt};
  std::wstring line = platform::to_utf16(platform::windows_command_line(command));
  std::wstring environment = environment_with(env);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  if (show) {
    startup.dwFlags |= STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(*show);
  }
  startup.hStdInput = null.get();
  startup.hStdOutput = out.get();
  startup.hStdError = out.get();
  std::wstring place = platform::to_utf16(desktop);
  if (!place.empty())
    startup.lpDesktop = place.data();
  PROCESS_INFORMATION started{};
  if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr,
                       &startup, &started) == FALSE)
    throw std::runtime_error("cannot start " + argv.at(0));
  ::CloseHandle(started.hThread);
  handle_ = started.hProcess;
  pid_ = static_cast<pid_t>(started.dwProcessId);
}

Program::~Program() {
  if (!code_)
    ::TerminateProcess(handle_, 137);
  ::WaitForSingleObject(handle_, INFINITE);
  ::CloseHandle(handle_);
}

// A process runs its own program from its creation on.
bool Program::wait_for_start(std::chrono::milliseconds) const {
  return true;
}

std::optional<int> Program::wait(std::chrono::milliseconds limit) {
  if (code_)
    return code_;
  if (::WaitForSingleObject(handle_, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0)
    return std::nullopt;
  DWORD code = 0;
  ::GetExitCodeProcess(handle_, &code);
  code_ = static_cast<int>(code);
  return code_;
}

ProgramEnd run_program(const std::vector<std::string>& argv, const EnvChanges& env,
                       std::chrono::milliseconds limit, std::optional<int> show) {
  wchar_t name[MAX_PATH];
  const auto folder = std::filesystem::temp_directory_path();
  if (::GetTempFileNameW(folder.c_str(), L"kov", 0, name) == 0)
    throw std::runtime_error("no temporary file");
  ProgramEnd f;
  {
    Program p(argv, env, name, -1, show);
    f.code = p.wait(limit);
    f.output = p.output();
  }
  ::DeleteFileW(name);
  return f;
}

}  // namespace kovra::test
