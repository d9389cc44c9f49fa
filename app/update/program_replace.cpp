// The self-update's steps that touch the program file and start the new version. The file steps
// are the platform's (files.h), the start is every detached start's; only how a system's failure
// reads differs (system_failure_text).

#include "app/update/after_update.h"
#include "app/update/launcher_updater.h"
#include "app/update/program_files.h"
#include "platform/os/process_ids.h"
#include "platform/os/programs.h"
#include "platform/storage/files.h"

#include <fmt/format.h>

namespace kovra::app {
namespace {

using Failure = std::unexpected<std::string>;

constexpr std::string_view kFolderRefused = "the program folder cannot be written";

std::string failure_text(std::string_view what, const platform::PlatformError& error) {
  return fmt::format("{}: {}", what, system_failure_text(error));
}

// The old program back in its place, over the new one; `failure` gains the roll-back's own
// failure, when it fails, after its own text.
std::string put_back(const std::filesystem::path& kept, const std::filesystem::path& program,
                     std::string failure) {
  if (auto restored = platform::put_back_kept_file(kept, program); !restored)
    failure += "; " + file_failure_text("the old version could not be put back", restored.error());
  return failure;
}

}  // namespace

std::expected<void, std::string> UpdaterOptions::start_detached(
    const std::filesystem::path& program) {
  // The new version waits for this process to end before it takes the single-instance guard.
  const auto self = static_cast<ProcessId>(platform::this_process_id());
  const platform::Command command{program, after_update_arguments(self), program.parent_path()};
  if (auto started = platform::spawn_detached(*platform::system_os_services(), command); !started)
    return Failure(failure_text("the new version could not be started", started.error()));
  return {};
}

std::expected<void, std::string> replace_program(
    const std::filesystem::path& program, const platform::HeldFile& package,
    const std::function<std::expected<void, std::string>(const std::filesystem::path&)>& start) {
  const auto [fresh, kept] = program_files_beside(program);

  const platform::NewFile program_file{platform::FileAccess::Program};
  if (auto written = platform::copy_to_new_file(package, fresh, program_file); !written) {
    if (platform::write_refused(written.error()))
      return Failure(std::string(kFolderRefused));
    return Failure(file_failure_text("the new version could not be written", written.error()));
  }
  if (auto replaced = platform::replace_keeping_old(fresh, program, kept); !replaced) {
    (void)platform::remove_file_if_exists(fresh);
    const platform::KeepFailure& failure = replaced.error();
    if (failure.step == platform::KeepStep::Keep)
      return Failure(platform::write_refused(failure.error)
                         ? std::string(kFolderRefused)
                         : file_failure_text("the program could not be kept", failure.error));
    std::string text = file_failure_text("the program could not be replaced", failure.error);
    if (failure.put_back)
      text += "; " + file_failure_text("the old version could not be put back", *failure.put_back);
    return Failure(std::move(text));
  }
  if (auto started = start(program); !started) {
    // In one step, so that a failure leaves the new version in the program's place rather than
    // no program at all.
    return Failure(put_back(kept, program, std::move(started.error())));
  }
  platform::drop_kept_file(kept);
  return {};
}

}  // namespace kovra::app
