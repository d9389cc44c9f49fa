#include "platform/storage/log.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/encoding/utf8.h"
#include "platform/base/clock.h"
#include "platform/base/detached_thread.h"
#include "platform/base/path_text.h"
#include "platform/storage/files.h"

namespace kovra::platform {

namespace fs = std::filesystem;

struct LogQueue {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::deque<std::string> lines;
  std::uint64_t queued = 0;
  std::uint64_t done = 0;
  bool senders_gone = false;
  bool receiver_gone = false;
  LogPlace place;
  std::function<void(const LogPlace&)> watcher;
  LogTellingSeams seams;
  // Held over each telling of the place (taken before `mutex`), so that the watcher hears the
  // places one at a time and in order: the last it hears is the place that holds.
  std::mutex telling;
};

struct LogWriter::Sender {
  explicit Sender(std::shared_ptr<LogQueue> q) : queue(std::move(q)) {}
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;
  ~Sender() {
    {
      const std::lock_guard lock(queue->mutex);
      queue->senders_gone = true;
    }
    queue->wake.notify_one();
  }
  std::shared_ptr<LogQueue> queue;
};

namespace {

void to_standard_error(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// The log of this process in the fallback folder, opened at its first need and kept open.
class FallbackLog {
 public:
  explicit FallbackLog(std::optional<fs::path> folder) : folder_(std::move(folder)) {}
  FallbackLog(const FallbackLog&) = delete;
  FallbackLog& operator=(const FallbackLog&) = delete;
  ~FallbackLog() {
    if (file_ != -1)
      (void)finish_new_file(file_, path_);
  }

  // Where the text went: its path, or none when it could not be written there.
  std::optional<fs::path> write(std::string_view text) {
    if (file_ == -1 && !open())
      return std::nullopt;
    if (!write_all(file_, text)) {
      // No second try: a folder that failed once is not trusted with later lines.
      (void)finish_new_file(std::exchange(file_, -1), path_);
      folder_.reset();
      return std::nullopt;
    }
    return path_;
  }

 private:
  bool open() {
    if (!folder_)
      return false;
    // A shared temporary folder: the name is made only by this creation, never taken over.
    constexpr int kNamesTried = 100;
    for (int n = 0; n < kNamesTried; ++n) {
      fs::path path = *folder_ / fmt::format("kovra-launcher.{}.{}.log", this_process_id(), n);
      auto opened = open_new_file(path, NewFile{FileAccess::OwnerOnly});
      if (opened) {
        file_ = *opened;
        path_ = std::move(path);
        return true;
      }
      if (opened.error().kind != ErrorKind::AlreadyExists)
        break;
    }
    folder_.reset();
    return false;
  }

  std::optional<fs::path> folder_;
  NativeFile file_ = -1;
  fs::path path_;
};

void run_writer(const std::shared_ptr<LogQueue>& queue, const fs::path& log_path,
                std::optional<fs::path> fallback_folder) {
  // A data folder that cannot be written must not make the log vanish: its lines go to the
  // fallback log, or to standard error, each place's first line saying why.
  FallbackLog fallback(std::move(fallback_folder));
  std::unique_lock lock(queue->mutex);
  while (true) {
    queue->wake.wait(lock, [&] { return !queue->lines.empty() || queue->senders_gone; });
    if (queue->lines.empty())
      break;
    std::string line = std::move(queue->lines.front());
    queue->lines.pop_front();
    const LogPlace was = queue->place;
    lock.unlock();
    // Every line tries the file again from the start.
    LogPlace now;
    if (auto appended = append_log_line(log_path, line, kLogRotateLimit); !appended) {
      const std::string why = appended.error().describe();
      std::string text = log_file_text(line);
      if (was.elsewhere)
        now.elsewhere = fallback.write(text);
      if (!now.elsewhere) {
        // A new place: its first line says why.
        const auto moved = fallback.write(
            log_file_text(fmt::format("log: {}: its lines go to this file", why)) + text);
        now.elsewhere = moved;
      }
      if (!now.elsewhere) {
        now.lost = true;
        if (!was.lost)
          to_standard_error(
              log_file_text(fmt::format("log: {}: its lines go to standard error", why)));
        to_standard_error(text);
      }
    }
    if (now != was) {
      const std::lock_guard telling(queue->telling);
      std::function<void(const LogPlace&)> watcher;
      std::function<void()> before_telling;
      lock.lock();
      queue->place = now;
      watcher = queue->watcher;
      before_telling = queue->seams.before_telling;
      lock.unlock();
      if (before_telling)
        before_telling();
      if (watcher)
        watcher(now);
    }
    lock.lock();
    ++queue->done;
    queue->idle.notify_all();
  }
  queue->receiver_gone = true;
  queue->idle.notify_all();
}

}  // namespace

std::string stamped_log_line(std::chrono::system_clock::time_point now, std::string_view message) {
  std::string line = format_utc_stamp(unix_seconds(now));
  line.push_back(' ');
  line.append(message);
  return line;
}

LogWriter::LogWriter(std::shared_ptr<Sender> sender, fs::path path,
                     std::shared_ptr<const WallClock> wall)
    : sender_(std::move(sender)), path_(std::move(path)), wall_(std::move(wall)) {}

void LogWriter::line(std::string_view message) const {
  std::string text = stamped_log_line(wall_->now(), message);
  LogQueue& queue = *sender_->queue;
  {
    const std::lock_guard lock(queue.mutex);
    if (queue.receiver_gone)
      return;
    queue.lines.push_back(std::move(text));
    ++queue.queued;
  }
  queue.wake.notify_one();
}

void LogWriter::wait_idle() const {
  LogQueue& queue = *sender_->queue;
  std::unique_lock lock(queue.mutex);
  const std::uint64_t target = queue.queued;
  queue.idle.wait(lock, [&] { return queue.done >= target || queue.receiver_gone; });
}

LogPlace LogWriter::place() const {
  LogQueue& queue = *sender_->queue;
  const std::lock_guard lock(queue.mutex);
  return queue.place;
}

void LogWriter::watch_place(std::function<void(const LogPlace&)> watcher) const {
  LogQueue& queue = *sender_->queue;
  // A move made before the watcher came is told too: the lines queued before it may well have been
  // written already.
  std::unique_lock telling(queue.telling, std::try_to_lock);
  if (!telling.owns_lock()) {
    std::function<void()> waiting;
    {
      const std::lock_guard lock(queue.mutex);
      waiting = queue.seams.waiting;
    }
    if (waiting)
      waiting();
    telling.lock();
  }
  LogPlace place;
  {
    const std::lock_guard lock(queue.mutex);
    queue.watcher = watcher;
    place = queue.place;
  }
  if (watcher)
    watcher(place);
}

void LogWriter::set_telling_seams(LogTellingSeams seams) const {
  LogQueue& queue = *sender_->queue;
  const std::lock_guard lock(queue.mutex);
  queue.seams = std::move(seams);
}

std::optional<fs::path> log_fallback_folder() {
  std::error_code error;
  fs::path folder = fs::temp_directory_path(error);
  if (error || folder.empty())
    return std::nullopt;
  return folder;
}

std::expected<LogWriter, PlatformError> open_log_writer(const fs::path& logs_folder,
                                                        std::shared_ptr<const WallClock> wall,
                                                        std::optional<fs::path> fallback_folder) {
  auto queue = std::make_shared<LogQueue>();
  fs::path log_path = logs_folder / kLogFileName;
  try {
    start_detached_thread([queue, log_path, fallback = std::move(fallback_folder)] {
      run_writer(queue, log_path, fallback);
    });
  } catch (const std::system_error& error) {
    return std::unexpected(PlatformError::from_error_code(error.code(), "start the log writer"));
  }
  return LogWriter(std::make_shared<LogWriter::Sender>(std::move(queue)), std::move(log_path),
                   std::move(wall));
}

std::string log_file_text(std::string_view line) {
  // U+2028 and U+2029 end a line in many viewers, so a message holding one could pass its second
  // half off as a line of its own.
  constexpr std::string_view kLineSeparator = "\xe2\x80\xa8";
  constexpr std::string_view kParagraphSeparator = "\xe2\x80\xa9";
  std::string text;
  text.reserve(line.size() + 1);
  std::size_t i = 0;
  while (i < line.size()) {
    const std::string_view rest = line.substr(i);
    if (rest.starts_with(kLineSeparator) || rest.starts_with(kParagraphSeparator)) {
      text.push_back(' ');
      i += kLineSeparator.size();
      continue;
    }
    const char c = line[i++];
    text.push_back(c == '\r' || c == '\n' ? ' ' : c);
  }
  text.push_back('\n');
  return text;
}

PlatformError log_is_link(const fs::path& log_path) {
  PlatformError error = PlatformError::other("a link stands there, which the log does not follow");
  error.operation = "open";
  error.path = path_text(log_path);
  return error;
}

std::expected<void, PlatformError> append_log_line(const fs::path& log_path, std::string_view line,
                                                   std::uint64_t limit) {
  if (auto made = create_folders(log_path.parent_path()); !made)
    return made;
  // A size that cannot be read leaves the file where it is; a link is neither measured nor moved.
  const auto info = entry_info(log_path);
  if (info && *info && (*info)->kind == EntryKind::File && (*info)->size >= limit) {
    if (auto moved = rename_file(log_path, rotated_log_path(log_path)); !moved)
      return moved;
  }
  return append_to_log_file(log_path, log_file_text(line));
}

fs::path rotated_log_path(const fs::path& log_path) {
  fs::path out = log_path;
  out += ".1";
  return out;
}

std::string read_file_tail(const fs::path& path, std::uint64_t n) {
  const auto opened = HeldFile::open(path);
  if (!opened || !*opened)
    return {};
  const HeldFile& file = **opened;
  // A size that cannot be read starts at the beginning.
  const auto size = file.size();
  auto bytes = file.read_from(size && *size > n ? *size - n : 0, n);
  return bytes ? std::move(*bytes) : std::string();
}

std::string read_text_tail(const fs::path& path, std::uint64_t n) {
  return core::utf8_lossy(read_file_tail(path, n));
}

std::string read_log_tail(const fs::path& log_path, std::uint64_t n) {
  std::string text = read_file_tail(log_path, n);
  if (text.size() < n) {
    text.insert(0, read_file_tail(rotated_log_path(log_path), n - text.size()));
  }
  if (text.size() == n) {
    // The tail may begin inside a line: start at the next whole one.
    if (const auto feed = text.find('\n'); feed != std::string::npos)
      text.erase(0, feed + 1);
  }
  return core::utf8_lossy(text);
}

}  // namespace kovra::platform
