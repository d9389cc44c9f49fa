#include "app/update/after_update.h"

#include "platform/base/path_text.h"
#include "platform/context/context.h"
#include "platform/os/process_ids.h"
#include "platform/os/programs.h"
#include "platform/storage/files.h"
#include "platform/storage/log.h"

#include <fmt/format.h>

#include <charconv>
#include <mutex>
#include <set>
#include <system_error>

namespace kovra::app {

std::vector<std::string> after_update_arguments(ProcessId old_process) {
  return {std::string(kAfterUpdateSwitch), std::to_string(old_process)};
}

std::optional<ProcessId> updated_from(std::span<const std::string_view> args) {
  if (args.size() != 3 || args[1] != kAfterUpdateSwitch)
    return std::nullopt;
  const std::string_view digits = args[2];
  if (digits.empty() || digits.front() == '0')
    return std::nullopt;
  ProcessId id = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (error != std::errc() || end != digits.data() + digits.size())
    return std::nullopt;
  return id;
}

std::expected<bool, std::string> wait_for_process_end(ProcessId process,
                                                      std::chrono::milliseconds limit) {
  auto ended = platform::process_ended(process, limit);
  if (!ended)
    return std::unexpected(std::move(ended.error().text));
  return *ended;
}

bool is_left_aside_name(std::string_view name, std::string_view program_name) {
  constexpr std::string_view kMiddle = ".old-";
  constexpr std::size_t kDigits = 16;
  if (program_name.empty() || name.size() < 1 + kMiddle.size() + kDigits || name.front() != '.')
    return false;
  const std::string_view digits = name.substr(name.size() - kDigits);
  const std::string_view rest = name.substr(0, name.size() - kDigits);
  if (!rest.ends_with(kMiddle))
    return false;
  for (const char c : digits) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return false;
  }
  // The program's own name as the system compares names: a launcher started as "KOVRA.EXE" is
  // the program an install kept as ".kovra.exe.old-…".
  const std::string_view kept_program = rest.substr(1, rest.size() - 1 - kMiddle.size());
  return platform::same_file_name(kept_program, program_name);
}

std::vector<std::string> remove_left_aside(const std::filesystem::path& program) {
  std::vector<std::string> failures;
  const std::string program_name = platform::path_text(program.filename());
  std::error_code error;
  std::filesystem::directory_iterator entries(program.parent_path(), error);
  if (error) {
    failures.push_back(fmt::format("the program folder cannot be read: {}", error.message()));
    return failures;
  }
  for (const auto& entry : entries) {
    const std::string name = platform::path_text(entry.path().filename());
    if (!is_left_aside_name(name, program_name))
      continue;
    std::error_code kind_error;
    if (entry.symlink_status(kind_error).type() != std::filesystem::file_type::regular)
      continue;
    std::error_code removed;
    std::filesystem::remove(entry.path(), removed);
    if (removed)
      failures.push_back(fmt::format("the old version's file {} could not be removed: {}", name,
                                     removed.message()));
  }
  return failures;
}

void settle_after_update(std::span<const std::string_view> args,
                         const std::filesystem::path& program,
                         const std::function<void(std::string_view)>& log,
                         std::chrono::milliseconds limit) {
  const auto old = updated_from(args);
  if (!old)
    return;
  const auto ended = wait_for_process_end(*old, limit);
  if (!ended) {
    log(fmt::format("launcher update: the old version (process {}) cannot be watched: {}", *old,
                    ended.error()));
    return;
  }
  if (!*ended) {
    log(
        fmt::format("launcher update: the old version (process {}) is still running; its file "
                    "stays beside the program",
                    *old));
    return;
  }
  if (program.empty())
    return;
  for (const auto& failure : remove_left_aside(program))
    log("launcher update: " + failure);
}

namespace {

// The log writer of the data folder starts later, with the launcher; these few lines go to the
// same file directly, before it. Each line goes there once a start: a kept file that a scanner
// holds fails both at the start after an update and again once the guard is taken.
std::function<void(std::string_view)> start_log(std::string_view app_id) {
  std::optional<std::filesystem::path> log_file;
  if (auto base = platform::user_data_base_dir())
    log_file = *base / platform::text_path(app_id) / "logs" / platform::kLogFileName;
  return [log_file](std::string_view line) {
    static std::mutex mutex;
    static std::set<std::string, std::less<>> told;
    {
      const std::scoped_lock lock(mutex);
      if (!told.emplace(line).second)
        return;
    }
    if (!log_file)
      return;
    std::error_code ignored;
    std::filesystem::create_directories(log_file->parent_path(), ignored);
    (void)platform::append_log_line(
        *log_file, platform::stamped_log_line(std::chrono::system_clock::now(), line),
        platform::kLogRotateLimit);
  };
}

}  // namespace

void settle_after_update(std::span<const std::string_view> args, std::string_view app_id) {
  if (!updated_from(args))
    return;
  const auto log = start_log(app_id);
  auto program = running_program();
  if (!program)
    log("launcher update: the running program is unknown: " + program.error());
  settle_after_update(args, program.value_or(std::filesystem::path()), log);
}

void remove_kept_programs(std::string_view app_id) {
  auto program = running_program();
  if (!program)
    return;
  const auto failures = remove_left_aside(*program);
  if (failures.empty())
    return;
  const auto log = start_log(app_id);
  for (const auto& failure : failures)
    log("launcher update: " + failure);
}

std::expected<std::filesystem::path, std::string> running_program() {
  auto program = platform::running_program_file();
  if (!program)
    return std::unexpected(program.error().text);
  return *program;
}

}  // namespace kovra::app
