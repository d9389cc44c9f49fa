#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/clock.h"
#include "platform/base/error.h"

namespace kovra::platform {

inline constexpr std::string_view kLogFileName = "launcher.log";
// The current file is moved aside to ".1" once it holds at least this many bytes.
inline constexpr std::uint64_t kLogRotateLimit = 524288;
// How much of the log the diagnostics report takes.
inline constexpr std::uint64_t kLogTailBytes = 65536;

// "<stamp> <message>", the line as it is queued.
[[nodiscard]] std::string stamped_log_line(std::chrono::system_clock::time_point now,
                                           std::string_view message);

struct LogQueue;

// Where the log's lines go now: to its file, to a log of this process in the user's temporary
// folder while the file cannot take them (`elsewhere`), or to no place that lasts (`lost`: standard
// error only).
struct LogPlace {
  std::optional<std::filesystem::path> elsewhere;
  bool lost = false;
  friend bool operator==(const LogPlace&, const LogPlace&) = default;
};

// Seams for tests of the order in which watchers hear of the place. `before_telling` runs on the
// writer's thread once a move of the place is recorded and before the watcher hears of it, where
// no watch_place can come between; `waiting` runs on the thread of a watch_place that has to wait
// for such a telling to end.
struct LogTellingSeams {
  std::function<void()> before_telling;
  std::function<void()> waiting;
};

// The sending end of the one log writer thread; copies share it, and the thread ends once every
// copy is gone and the queue is written out. Any thread may log.
class LogWriter {
 public:
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  // Stamps the message and queues it; never fails, never waits for the disk.
  void line(std::string_view message) const;

  // Waits until every line queued before the call has been written or given up on. Logging never
  // needs it; tests and an orderly exit do.
  void wait_idle() const;

  [[nodiscard]] LogPlace place() const;
  // Calls `watcher` with the place at once (on the caller's thread), then on the writer's thread
  // each time the place changes, once the line that moved it is written; one at a time, so the
  // last place told is the one that holds. One watcher, which replaces any before it; it must not
  // call watch_place.
  void watch_place(std::function<void(const LogPlace&)> watcher) const;
  // Tests only.
  void set_telling_seams(LogTellingSeams seams) const;

 private:
  friend std::expected<LogWriter, PlatformError> open_log_writer(
      const std::filesystem::path& logs_folder, std::shared_ptr<const WallClock> wall,
      std::optional<std::filesystem::path> fallback_folder);
  struct Sender;
  LogWriter(std::shared_ptr<Sender> sender, std::filesystem::path path,
            std::shared_ptr<const WallClock> wall);

  std::shared_ptr<Sender> sender_;
  std::filesystem::path path_;
  std::shared_ptr<const WallClock> wall_;
};

// The user's temporary folder, where the log goes while its file cannot take its lines; none when
// the system names none.
[[nodiscard]] std::optional<std::filesystem::path> log_fallback_folder();

// Starts the writer thread for "launcher.log" in `logs_folder`; lines are stamped with `wall`.
// Creates no folder and writes nothing yet; fails only when the thread cannot be started. A line
// the file cannot take goes to a log of this process in `fallback_folder`
// ("kovra-launcher.<pid>.<n>.log", made only by its own creation and readable by its owner only),
// or, without one, to standard error; the first line in either place says why. Every line tries
// the file first.
[[nodiscard]] std::expected<LogWriter, PlatformError> open_log_writer(
    const std::filesystem::path& logs_folder,
    std::shared_ptr<const WallClock> wall = system_wall_clock(),
    std::optional<std::filesystem::path> fallback_folder = log_fallback_folder());

inline void log_line(const LogWriter& writer, std::string_view message) {
  writer.line(message);
}

[[nodiscard]] std::filesystem::path rotated_log_path(const std::filesystem::path& log_path);

// The line as the file holds it: every line break (CR, LF, U+2028, U+2029) turned into one space,
// so that one message is one line, and one line feed added.
[[nodiscard]] std::string log_file_text(std::string_view line);

// Appends one line (as log_file_text gives it), first moving a file of at least `limit` bytes
// aside to rotated_log_path. Opens and closes the file for every line so other programs may move
// it at will. A link under the name is neither followed nor moved (log_is_link).
[[nodiscard]] std::expected<void, PlatformError> append_log_line(
    const std::filesystem::path& log_path, std::string_view line, std::uint64_t limit);

// The failure of append_log_line when a link stands under the log's name: it is never followed.
[[nodiscard]] PlatformError log_is_link(const std::filesystem::path& log_path);

// The system's step under append_log_line: appends the bytes at the end of the file, made when
// missing; the name itself is opened, and a link under it fails as log_is_link.
[[nodiscard]] std::expected<void, PlatformError> append_to_log_file(
    const std::filesystem::path& log_path, std::string_view bytes);

// The last n bytes of a file; empty when it cannot be read.
[[nodiscard]] std::string read_file_tail(const std::filesystem::path& path, std::uint64_t n);

// read_file_tail decoded as UTF-8 with replacement characters.
[[nodiscard]] std::string read_text_tail(const std::filesystem::path& path, std::uint64_t n);

// The last n bytes across the previous and the current log file, starting at a line start when cut.
[[nodiscard]] std::string read_log_tail(const std::filesystem::path& log_path, std::uint64_t n);
[[nodiscard]] inline std::string read_log_tail(const LogWriter& writer, std::uint64_t n) {
  return read_log_tail(writer.path(), n);
}

}  // namespace kovra::platform
