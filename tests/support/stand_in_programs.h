#pragma once

// The system's own program starts with another program standing in for the running one, for the
// tests that start "this program" again (the download helper).

#include <filesystem>

#include "platform/os/os_services.h"

namespace kovra::test {

class StandInPrograms : public platform::Programs {
 public:
  explicit StandInPrograms(std::filesystem::path program) : program_(std::move(program)) {}

  std::expected<void, platform::PlatformError> spawn_detached(
      const platform::Command& command) const override;
  std::expected<void, platform::PlatformError> open_with(
      const platform::Command& handler, std::chrono::milliseconds wait) const override;
  std::expected<platform::ToolRun, platform::PlatformError> run_hidden(
      const platform::Command& command) const override;
  std::expected<platform::PipedChild, platform::PlatformError> start_piped(
      const platform::Command& command,
      std::span<const platform::EnvironmentEntry> env) const override;
  std::expected<std::filesystem::path, platform::PlatformError> this_code_path() const override;

 private:
  std::filesystem::path program_;
};

}  // namespace kovra::test
