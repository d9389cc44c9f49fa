// The launcher's start on Windows as the single-instance and self-update tests see it. It takes
// the entry's steps: after an update, the wait for the old version and the removal of its file;
// then the single-instance guard, and as the first start the receiver on its window thread. It
// reports each step as a line "<process id> <event>" on its standard output and, when
// KOVRA_INSTANCE_REPORT names a file, appended there as well: a version that an update started
// has no output of its own.
//
//   KOVRA_INSTANCE_APP_ID    the guard's application id (each test's own)
//   KOVRA_INSTANCE_LIMIT_MS  the hand-over's overall bound (the guard's own without it)
//
// Events: "started"; "waiting <old id>" and "log <line>" after an update; "first", "handed-over",
// "no-answer" or "unguarded <why>"; as the first, "second-instance" for each hand-over taken, and
// "replaced" or "replace-failed <why>" after the command "update".
// Commands on standard input, as the first: "update" installs a copy of its own program over it as
// the self-update does, starting the copy with this process's id; "exit" ends it with 0. At the
// end of its input it keeps running.
// Exit codes: 0 after "exit", 10 handed over, 11 no answer, 12 unguarded, 13 no receiver, 2 no
// application id.
//
// Started as "hold FILE", it opens the file without letting anyone delete or rename it, reports
// "held", and keeps it so until "exit".

#include <windows.h>

#include <shellapi.h>

#include "app/update/after_update.h"
#include "app/update/launcher_updater.h"
#include "app/win32/single_instance.h"
#include "platform/base/detached_thread.h"
#include "platform/base/win32/handle.h"
#include "platform/base/win32/utf16.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using kovra::platform::to_utf16;
using kovra::platform::to_utf8;

std::optional<std::wstring> environment(const wchar_t* name) {
  wchar_t value[32768];
  const DWORD length = ::GetEnvironmentVariableW(name, value, 32768);
  if (length == 0 || length >= 32768)
    return std::nullopt;
  return std::wstring(value, length);
}

void report(std::string_view event) {
  const std::string line =
      std::to_string(::GetCurrentProcessId()) + " " + std::string(event) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  if (auto file = environment(L"KOVRA_INSTANCE_REPORT")) {
    const kovra::platform::Handle out(::CreateFileW(
        file->c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD wrote = 0;
    if (out)
      ::WriteFile(out.get(), line.data(), static_cast<DWORD>(line.size()), &wrote, nullptr);
  }
}

std::vector<std::string> arguments() {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  for (int i = 0; wide != nullptr && i < count; ++i)
    args.push_back(to_utf8(wide[i]));
  ::LocalFree(static_cast<HLOCAL>(wide));
  return args;
}

// The lines of standard input, one at a time; none at its end.
std::optional<std::string> input_line() {
  std::string line;
  char c = 0;
  DWORD got = 0;
  while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr) != FALSE && got == 1) {
    if (c == '\n')
      return line;
    if (c != '\r')
      line.push_back(c);
  }
  if (!line.empty())
    return line;
  return std::nullopt;
}

void install_copy_of_itself() {
  const auto program = kovra::app::running_program();
  if (!program) {
    report("replace-failed " + program.error());
    return;
  }
  // The package as a download leaves it: a file of its own, away from the program's.
  const std::filesystem::path copy =
      std::filesystem::temp_directory_path() /
      ("kovra-package-" + std::to_string(::GetCurrentProcessId()) + ".exe");
  std::error_code copied;
  std::filesystem::copy_file(*program, copy, std::filesystem::copy_options::overwrite_existing,
                             copied);
  auto package = kovra::platform::HeldFile::open(copy);
  if (copied || !package || !*package) {
    report("replace-failed the package could not be copied");
    return;
  }
  const auto replaced =
      kovra::app::replace_program(*program, **package, kovra::app::UpdaterOptions::start_detached);
  package->reset();
  std::filesystem::remove(copy, copied);
  report(replaced ? std::string("replaced") : "replace-failed " + replaced.error());
}

// Follows the commands of standard input on a thread of its own; "exit" ends the window thread's
// loop.
void follow_commands(DWORD window_thread) {
  kovra::platform::start_detached_thread([window_thread] {
    while (auto line = input_line()) {
      if (*line == "update")
        install_copy_of_itself();
      else if (*line == "exit")
        ::PostThreadMessageW(window_thread, WM_QUIT, 0, 0);
    }
  });
}

int run_message_loop() {
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return 0;
}

int hold(const std::string& file) {
  const kovra::platform::Handle held(::CreateFileW(to_utf16(file).c_str(), GENERIC_READ,
                                                   FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!held)
    return 3;
  report("held");
  while (auto line = input_line()) {
    if (*line == "exit")
      return 0;
  }
  return 0;
}

}  // namespace

int main() {
  const std::vector<std::string> args = arguments();
  if (args.size() == 3 && args[1] == "hold")
    return hold(args[2]);
  const auto app_id = environment(L"KOVRA_INSTANCE_APP_ID");
  if (!app_id)
    return 2;
  report("started");

  const std::vector<std::string_view> views(args.begin(), args.end());
  if (auto old = kovra::app::updated_from(views)) {
    report("waiting " + std::to_string(*old));
    const auto program = kovra::app::running_program();
    kovra::app::settle_after_update(
        views, program.value_or(std::filesystem::path()),
        [](std::string_view line) { report("log " + std::string(line)); });
  }

  kovra::app::HandOverLimits limits;
  if (auto limit = environment(L"KOVRA_INSTANCE_LIMIT_MS"))
    limits.overall = std::chrono::milliseconds(std::wcstol(limit->c_str(), nullptr, 10));
  auto start = kovra::app::take_or_hand_over(to_utf8(*app_id), limits);
  switch (start.instance) {
    case kovra::app::Instance::HandedOver:
      report("handed-over");
      return 10;
    case kovra::app::Instance::NoAnswer:
      report("no-answer");
      return 11;
    case kovra::app::Instance::Unguarded:
      report("unguarded " + start.detail);
      return 12;
    case kovra::app::Instance::First:
      break;
  }
  auto receiver =
      kovra::app::InstanceReceiver::create(start.names, [] { report("second-instance"); });
  if (!receiver) {
    report("no-receiver " + receiver.error());
    return 13;
  }
  report("first");
  follow_commands(::GetCurrentThreadId());
  return run_message_loop();
}
