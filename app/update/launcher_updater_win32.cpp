// The self-update's steps that touch the program file and start processes, on Windows. A running
// program's file cannot be replaced or deleted, but it can be renamed: the old one moves aside
// under its kept name, and the new version removes it once this process has ended.

#include "app/update/launcher_updater.h"

#include "app/update/after_update.h"
#include "app/update/program_files.h"
#include "platform/base/error_win32.h"
#include "platform/os/os_services.h"
#include "platform/base/win32/handle.h"

#include <windows.h>

#include <fmt/format.h>

#include <algorithm>

namespace kovra::app {
namespace {

using Failure = std::unexpected<std::string>;

bool folder_refused(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
}

std::string error_text(std::string_view what, DWORD error) {
  return fmt::format("{}: {}", what, platform::win32_error(error).text);
}

bool write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD wrote = 0;
    const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
    if (::WriteFile(file, bytes.data(), size, &wrote, nullptr) == FALSE || wrote == 0)
      return false;
    bytes.remove_prefix(wrote);
  }
  return true;
}

bool move_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
}

// The old program back in its place, over the new one if that is there; `failure` gains the
// roll-back's own failure, when it fails, after its own text.
std::string put_back(const std::filesystem::path& kept, const std::filesystem::path& program,
                     std::string failure) {
  if (::MoveFileExW(kept.c_str(), program.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == FALSE) {
    failure += "; " + error_text("the old version could not be put back", ::GetLastError());
  }
  return failure;
}

}  // namespace

std::string this_platform_name() {
  return "windows-x86_64";
}

std::expected<void, std::string> UpdaterOptions::start_detached(
    const std::filesystem::path& program) {
  // The new version waits for this process to end before it takes the single-instance guard.
  const platform::Command command{program, after_update_arguments(this_process_id()),
                                  program.parent_path()};
  if (auto started = platform::system_os_services()->programs->spawn_detached(command); !started)
    return Failure("the new version could not be started: " + started.error().text);
  return {};
}

std::expected<void, std::string> replace_program(
    const std::filesystem::path& program, std::string_view package,
    const std::function<std::expected<void, std::string>(const std::filesystem::path&)>& start) {
  const auto [fresh, kept] = program_files_beside(program);

  platform::Handle file(::CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const DWORD error = ::GetLastError();
    if (folder_refused(error))
      return Failure("the program folder cannot be written");
    return Failure(error_text("the new version could not be written", error));
  }
  const bool written = write_all(file.get(), package) && ::FlushFileBuffers(file.get()) != FALSE;
  const DWORD write_error = ::GetLastError();
  file.close();
  if (!written) {
    ::DeleteFileW(fresh.c_str());
    return Failure(error_text("the new version could not be written", write_error));
  }
  if (!move_file(program, kept)) {
    const DWORD error = ::GetLastError();
    ::DeleteFileW(fresh.c_str());
    return Failure(folder_refused(error) ? std::string("the program folder cannot be written")
                                         : error_text("the program could not be kept", error));
  }
  if (!move_file(fresh, program)) {
    const DWORD error = ::GetLastError();
    ::DeleteFileW(fresh.c_str());
    return Failure(put_back(kept, program, error_text("the program could not be replaced", error)));
  }
  if (auto started = start(program); !started) {
    // In one step, so that a failure leaves the new version in the program's place rather than
    // no program at all.
    return Failure(put_back(kept, program, std::move(started.error())));
  }
  return {};
}

}  // namespace kovra::app
