#include <windows.h>

#include "platform/base/win32/handle.h"
#include "platform/base/win32/utf16.h"
#include "platform/os/command_line.h"
#include "tests/support/piped_program.h"

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace kovra::test {

using platform::Handle;

// Windows has no wait on a pipe with a time limit: a thread reads the output into a buffer that
// line() waits on.
struct PipedProgram::Os {
  Handle process;
  Handle to;
  Handle from;
  std::mutex mutex;
  std::condition_variable arrived;
  std::string received;
  bool ended = false;
  std::thread reader;
};

namespace {

struct Pipe {
  Handle read;
  Handle write;
};

// A pipe whose end on the child's side (its read end for `child_reads`) is inheritable.
Pipe child_pipe(bool child_reads) {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (::CreatePipe(&read, &write, nullptr, 0) == FALSE)
    throw std::runtime_error("pipe");
  Pipe pipe{Handle(read), Handle(write)};
  if (::SetHandleInformation(child_reads ? read : write, HANDLE_FLAG_INHERIT,
                             HANDLE_FLAG_INHERIT) == FALSE)
    throw std::runtime_error("pipe");
  return pipe;
}

}  // namespace

PipedProgram::PipedProgram(const std::vector<std::string>& argv) : os_(std::make_unique<Os>()) {
  Pipe in = child_pipe(true);
  Pipe out = child_pipe(false);
  HANDLE error = nullptr;
  if (::DuplicateHandle(::GetCurrentProcess(), ::GetStdHandle(STD_ERROR_HANDLE),
                        ::GetCurrentProcess(), &error, 0, TRUE, DUPLICATE_SAME_ACCESS) == FALSE)
    error = nullptr;
  const Handle error_copy(error);

  platform::Command command{argv.at(0), {argv.begin() + 1, argv.end()}, std::nullopt};
  std::wstring line = platform::to_utf16(platform::windows_command_line(command));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.read.get();
  startup.hStdOutput = out.write.get();
  startup.hStdError = error;
  PROCESS_INFORMATION started{};
  // Without a console: Wine starts a console host for a console program, which takes the pipe's
  // end with it, and one left behind by a child killed while it started kept the output open, so
  // that its end never came. Under load Wine's loader now and then fails a start with an internal
  // error, which a second start does not meet.
  BOOL made = FALSE;
  DWORD error_code = 0;
  for (int attempt = 0; attempt < 3 && made == FALSE; ++attempt) {
    made = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                            nullptr, &startup, &started);
    error_code = made != FALSE ? 0 : ::GetLastError();
    if (error_code != ERROR_INTERNAL_ERROR)
      break;
  }
  if (made == FALSE)
    throw std::runtime_error("cannot start " + argv.at(0) + ": error " +
                             std::to_string(error_code));
  ::CloseHandle(started.hThread);
  os_->process = Handle(started.hProcess);
  os_->to = std::move(in.write);
  os_->from = std::move(out.read);
  // The child's ends close here, so the output ends when the child does.
  os_->reader = std::thread([os = os_.get()] {
    char chunk[4096];
    DWORD got = 0;
    while (::ReadFile(os->from.get(), chunk, sizeof chunk, &got, nullptr) != FALSE && got > 0) {
      std::lock_guard lock(os->mutex);
      os->received.append(chunk, got);
      os->arrived.notify_all();
    }
    std::lock_guard lock(os->mutex);
    os->ended = true;
    os->arrived.notify_all();
  });
}

PipedProgram::~PipedProgram() {
  if (!code_)
    (void)kill();
  os_->reader.join();
}

void PipedProgram::send(const std::string& line) const {
  const std::string whole = line + "\n";
  std::string_view bytes = whole;
  while (!bytes.empty()) {
    DWORD wrote = 0;
    if (::WriteFile(os_->to.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &wrote,
                    nullptr) == FALSE ||
        wrote == 0)
      return;
    bytes.remove_prefix(wrote);
  }
}

void PipedProgram::close_input() {
  os_->to.close();
}

std::optional<std::string> PipedProgram::line(std::chrono::milliseconds limit) {
  std::unique_lock lock(os_->mutex);
  const auto whole_line = [&] { return os_->received.find('\n') != std::string::npos; };
  os_->arrived.wait_for(lock, limit, [&] { return whole_line() || os_->ended; });
  const auto end = os_->received.find('\n');
  if (end == std::string::npos)
    return std::nullopt;
  std::string out = os_->received.substr(0, end);
  os_->received.erase(0, end + 1);
  if (out.ends_with('\r'))
    out.pop_back();
  return out;
}

std::chrono::system_clock::time_point PipedProgram::kill() {
  ::TerminateProcess(os_->process.get(), 137);
  (void)wait_end();
  return std::chrono::system_clock::now();
}

int PipedProgram::wait_end() {
  if (!code_) {
    ::WaitForSingleObject(os_->process.get(), INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(os_->process.get(), &code);
    code_ = static_cast<int>(code);
  }
  return *code_;
}

}  // namespace kovra::test
