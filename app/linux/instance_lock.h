#pragma once

// One launcher per user even where no session bus can tell a second start to hand over: the
// first launcher holds an exclusive lock on a file for as long as it runs.

#include <expected>
#include <filesystem>
#include <string>

namespace kovra::app {

enum class InstanceLock { Taken, HeldElsewhere };

// Takes the lock and keeps it until the process ends (the file stays open). A lock that cannot be
// tried at all (no folder, no file) is a failure text; the caller goes on without it.
[[nodiscard]] std::expected<InstanceLock, std::string> take_instance_lock(
    const std::filesystem::path& file);

// "<runtime folder>/com.halbrek.kovralauncher.lock".
[[nodiscard]] std::filesystem::path instance_lock_file();

}  // namespace kovra::app
