#include "tests/support/stand_in_programs.h"

namespace kovra::test {

namespace {

const platform::Programs& system_programs() {
  return *platform::system_os_services()->programs;
}

}  // namespace

std::expected<void, platform::PlatformError> StandInPrograms::spawn_detached(
    const platform::Command& command) const {
  return system_programs().spawn_detached(command);
}

std::expected<void, platform::PlatformError> StandInPrograms::open_with(
    const platform::Command& handler, std::chrono::milliseconds wait) const {
  return system_programs().open_with(handler, wait);
}

std::expected<platform::ToolRun, platform::PlatformError> StandInPrograms::run_hidden(
    const platform::Command& command) const {
  return system_programs().run_hidden(command);
}

std::expected<platform::PipedChild, platform::PlatformError> StandInPrograms::start_piped(
    const platform::Command& command, std::span<const platform::EnvironmentEntry> env) const {
  return system_programs().start_piped(command, env);
}

std::expected<std::filesystem::path, platform::PlatformError> StandInPrograms::this_code_path()
    const {
  return program_;
}

}  // namespace kovra::test
