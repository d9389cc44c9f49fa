#include "platform/storage/log.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/path_text.h"
#include "platform/storage/files.h"
#include "tests/support/file_failures.h"
#include "tests/support/file_links.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(UtcStamp, GregorianCalendarWithPaddedFields) {
  struct Case {
    std::uint64_t seconds;
    const char* stamp;
  };
  const Case cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {1767596589, "2026-01-05T07:03:09Z"},
      {951868799, "2000-02-29T23:59:59Z"},
      {4107542400, "2100-03-01T00:00:00Z"},
      {253402300799, "9999-12-31T23:59:59Z"},
      {253402300800, "10000-01-01T00:00:00Z"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(format_utc_stamp(c.seconds), c.stamp) << c.seconds;
}

TEST(UtcStamp, ClockBefore1970CountsAsZero) {
  const auto in_1969 = std::chrono::system_clock::time_point{} - std::chrono::hours(24 * 100);
  EXPECT_EQ(unix_seconds(in_1969), 0U);
  EXPECT_EQ(stamped_log_line(in_1969, "boot: hello"), "1970-01-01T00:00:00Z boot: hello");
  const auto half_second_early =
      std::chrono::system_clock::time_point{} - std::chrono::milliseconds(500);
  EXPECT_EQ(unix_seconds(half_second_early), 0U);
}

TEST(AppendLogLine, LineBreaksBecomeSpaces) {
  TempDir dir;
  const fs::path log = dir / "logs/launcher.log";
  ASSERT_TRUE(append_log_line(log, "first\r\nsecond\nthird\r", kLogRotateLimit));
  ASSERT_TRUE(append_log_line(log, "next", kLogRotateLimit));
  EXPECT_EQ(dir.read("logs/launcher.log"), "first  second third \nnext\n");
}

TEST(AppendLogLine, EveryLineBreakBecomesOneSpace) {
  struct Row {
    std::string message;
    std::string written;
  };
  const Row rows[] = {
      {"a\r\nb", "a  b\n"},           // carriage return and line feed
      {"a\u2028b", "a b\n"},          // line separator
      {"a\u2029b", "a b\n"},          // paragraph separator
      {"\u2028\u2029\n", "   \n"},    // each break is one space
      {"\u202A\u2028", "\u202A \n"},  // the character beside it stays
      {"\xe2\x80", "\xe2\x80\n"},     // a cut sequence is left alone
  };
  for (const Row& row : rows) {
    TempDir dir;
    const fs::path log = dir / "launcher.log";
    ASSERT_TRUE(append_log_line(log, row.message, kLogRotateLimit));
    EXPECT_EQ(dir.read("launcher.log"), row.written) << row.message;
  }
}

TEST(AppendLogLine, RotatesOnceTheFileReachesTheLimit) {
  struct Case {
    std::uint64_t size;
    bool rotated;
  };
  for (const Case c : {Case{kLogRotateLimit - 1, false}, Case{kLogRotateLimit, true}}) {
    TempDir dir;
    const std::string old(c.size, 'o');
    dir.write("logs/launcher.log", old);
    dir.write("logs/launcher.log.1", "older still");
    ASSERT_TRUE(append_log_line(dir / "logs/launcher.log", "line", kLogRotateLimit));
    if (c.rotated) {
      EXPECT_EQ(dir.read("logs/launcher.log.1"), old);
      EXPECT_EQ(dir.read("logs/launcher.log"), "line\n");
    } else {
      EXPECT_EQ(dir.read("logs/launcher.log.1"), "older still");
      EXPECT_EQ(dir.read("logs/launcher.log").size(), c.size + 5);
    }
  }
}

TEST(AppendLogLine, FailedRotationLosesTheLineAndKeepsTheFile) {
  TempDir dir;
  dir.write("logs/launcher.log", "full");
  dir.write("logs/launcher.log.1/held", "held open elsewhere");
  auto result = append_log_line(dir / "logs/launcher.log", "lost", 4);
  ASSERT_FALSE(result);
  EXPECT_EQ(dir.read("logs/launcher.log"), "full");
}

// A link under the log's name, to a file elsewhere (even one past the rotation's limit) or to none
// yet, takes no line there: the line is refused with words that say why, and nothing is moved.
TEST(AppendLogLine, NeverFollowsALinkUnderTheLogsName) {
  for (const char* leads_to : {"elsewhere", "nowhere"}) {
    SCOPED_TRACE(leads_to);
    TempDir dir;
    TempDir outside;
    outside.write("elsewhere", std::string(kLogRotateLimit, 'o'));
    fs::create_directories(dir / "logs");
    const fs::path log = dir / "logs/launcher.log";
    if (!test::plant_file_link(outside / leads_to, log))
      GTEST_SKIP() << "this system makes no links here";
    auto appended = append_log_line(log, "line", kLogRotateLimit);
    ASSERT_FALSE(appended);
    EXPECT_EQ(appended.error(), log_is_link(log));
    EXPECT_EQ(appended.error().describe(),
              "open " + path_text(log) + ": a link stands there, which the log does not follow");
    EXPECT_EQ(outside.list(), std::vector<std::string>{"elsewhere"});
    EXPECT_EQ(outside.read("elsewhere"), std::string(kLogRotateLimit, 'o'));
    EXPECT_EQ(dir.list("logs"), std::vector<std::string>{"launcher.log"});
  }
}

TEST(LogWriter, WritesStampedLinesInOrderAndCreatesTheFolderLazily) {
  TempDir dir;
  auto writer = open_log_writer(dir / "logs");
  ASSERT_TRUE(writer);
  EXPECT_EQ(writer->path(), dir / "logs/launcher.log");
  writer->wait_idle();
  EXPECT_FALSE(fs::exists(dir / "logs"));

  for (int i = 0; i < 100; ++i)
    log_line(*writer, "test: line " + std::to_string(i));
  writer->wait_idle();

  const std::string text = dir.read("logs/launcher.log");
  std::size_t start = 0;
  for (int i = 0; i < 100; ++i) {
    const auto end = text.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = text.substr(start, end - start);
    ASSERT_EQ(line.size(), 21 + 11 + std::to_string(i).size()) << line;
    EXPECT_EQ(line[10], 'T');
    EXPECT_EQ(line.substr(19, 2), "Z ");
    EXPECT_EQ(line.substr(21), "test: line " + std::to_string(i));
    start = end + 1;
  }
  EXPECT_EQ(start, text.size());
}

TEST(LogWriter, CopiesFromManyThreadsShareOneWriter) {
  TempDir dir;
  auto writer = open_log_writer(dir / "logs");
  ASSERT_TRUE(writer);
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([copy = *writer, t] {
        for (int i = 0; i < 50; ++i)
          copy.line(fmt::format("t{}", t));  // g++ 12 -O3: -Wrestrict false positive in "t" + ...
      });
    }
    for (auto& thread : threads)
      thread.join();
  }
  writer->wait_idle();
  const std::string text = dir.read("logs/launcher.log");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 200);
}

// The messages of standard error's lines, without the stamps of the log's own lines.
std::vector<std::string> messages_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    std::string line = text.substr(start, end - start);
    out.push_back(line.starts_with("log: ") ? line : line.substr(21));
    start = end + 1;
  }
  EXPECT_EQ(start, text.size()) << "an unfinished line";
  return out;
}

TEST(LogWriter, LinesTheFileCannotTakeGoToStandardErrorAfterOneLineThatSaysWhy) {
  struct Case {
    const char* name;
    const char* logs_folder;
    const char* blocker;  // a file whose place the log needs as a folder, or a folder for the file
    bool blocker_is_folder;
    std::string why;  // after "log: "; "{}" stands for the temporary folder
  };
#ifdef _WIN32
  // Windows refuses to open a folder as a file, and finds no path through a file; the folders
  // joined below keep their "/". The texts are the system's own for its codes.
  const std::string denied = PlatformError::from_system_code(5).text;
  const std::string no_path = PlatformError::from_system_code(3).text;
  const Case cases[] = {
      {"a folder in place of the file", "data/logs", "data/logs/launcher.log", true,
       "open {}\\data/logs\\launcher.log: " + denied},
      {"the data folder is a file", "data/logs", "data", false,
       "create folder {}\\data/logs: " + no_path},
  };
#else
  const Case cases[] = {
      {"a folder in place of the file", "data/logs", "data/logs/launcher.log", true,
       "open {}/data/logs/launcher.log: Is a directory (os error 21)"},
      {"the data folder is a file", "data/logs", "data", false,
       "create folder {}/data/logs: Not a directory (os error 20)"},
  };
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.blocker_is_folder) {
      fs::create_directories(dir / c.blocker);
    } else {
      dir.write(c.blocker, "a file");
    }
    auto writer = open_log_writer(dir / c.logs_folder, system_wall_clock(), std::nullopt);
    ASSERT_TRUE(writer);
    testing::internal::CaptureStderr();
    writer->line("settings: language de");
    writer->line("second");
    writer->wait_idle();
    const std::string told = testing::internal::GetCapturedStderr();
    const std::string why = fmt::format(fmt::runtime(c.why), dir.path().string());
    EXPECT_EQ(messages_of(told),
              (std::vector<std::string>{"log: " + why + ": its lines go to standard error",
                                        "settings: language de", "second"}));

    // Once the file can be written again, its lines go there and nowhere else.
    fs::remove_all(dir / c.blocker);
    testing::internal::CaptureStderr();
    writer->line("third");
    writer->wait_idle();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(messages_of(dir.read(std::string(c.logs_folder) + "/launcher.log")),
              std::vector<std::string>{"third"});
  }
}

// A writer in `dir` whose file cannot be written, as a folder stands in its place; its lines go to
// `temporary`.
std::expected<LogWriter, PlatformError> writer_with_a_folder_in_its_files_place(
    const TempDir& dir, const TempDir& temporary) {
  fs::create_directories(dir / "logs/launcher.log");
  return open_log_writer(dir / "logs", system_wall_clock(), temporary.path());
}

// A data folder that cannot take the log (here a folder in the file's place): its lines go to a log
// of this process in the temporary folder, named where the place is told, whose first line says
// why; once the file takes lines again, they go there. Without any such folder nothing is kept. A
// watcher hears the place when it comes and then each move.
TEST(LogWriter, LinesTheFileCannotTakeGoToALogInTheTemporaryFolder) {
  TempDir dir;
  TempDir temporary;
  auto writer = writer_with_a_folder_in_its_files_place(dir, temporary);
  ASSERT_TRUE(writer);
  std::vector<LogPlace> told;
  writer->watch_place([&](const LogPlace& place) { told.push_back(place); });
  EXPECT_EQ(writer->place(), LogPlace{});
  testing::internal::CaptureStderr();
  writer->line("settings: language de");
  writer->line("second");
  writer->wait_idle();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  const std::string name = fmt::format("kovra-launcher.{}.0.log", this_process_id());
  ASSERT_EQ(temporary.list(), std::vector<std::string>{name});
  const LogPlace elsewhere{temporary / name, false};
  EXPECT_EQ(writer->place(), elsewhere);
  EXPECT_EQ(
      messages_of(temporary.read(name)),
      (std::vector<std::string>{"log: open " + path_text(dir / "logs" / "launcher.log") + ": " +
                                    test::is_folder_text() + ": its lines go to this file",
                                "settings: language de", "second"}));

  fs::remove_all(dir / "logs/launcher.log");
  writer->line("third");
  writer->wait_idle();
  EXPECT_EQ(messages_of(dir.read("logs/launcher.log")), std::vector<std::string>{"third"});
  EXPECT_EQ(writer->place(), LogPlace{});
  // The place at once, then each move.
  EXPECT_EQ(told, (std::vector<LogPlace>{LogPlace{}, elsewhere, LogPlace{}}));

  // No temporary folder to write in either.
  TempDir other;
  fs::create_directories(other / "logs/launcher.log");
  other.write("not-a-folder", "x");
  auto lost = open_log_writer(other / "logs", system_wall_clock(), other / "not-a-folder");
  ASSERT_TRUE(lost);
  testing::internal::CaptureStderr();
  lost->line("only here");
  lost->wait_idle();
  EXPECT_EQ(messages_of(testing::internal::GetCapturedStderr()).back(), "only here");
  EXPECT_EQ(lost->place(), (LogPlace{std::nullopt, true}));
  // A watcher that comes after the move hears of it at once: nothing later would tell it, as the
  // place stays where it went.
  std::vector<LogPlace> heard;
  lost->watch_place([&](const LogPlace& place) { heard.push_back(place); });
  EXPECT_EQ(heard, std::vector<LogPlace>{(LogPlace{std::nullopt, true})});
}

// A watcher that comes while the writer is between a move and its telling waits for that telling.
// Were it let in, it could hear the place from before the move after the move was told, so that
// the last place it heard would not hold, and the watcher it replaced would still hear of the move
// after its replacement. The writer is held there until the new watcher has come or waits.
TEST(LogWriter, AWatcherThatComesDuringATellingWaitsForIt) {
  TempDir dir;
  TempDir temporary;
  auto writer = writer_with_a_folder_in_its_files_place(dir, temporary);
  ASSERT_TRUE(writer);

  std::mutex mutex;
  std::condition_variable changed;
  bool held = false, released = false, late_waits = false, late_came = false;
  std::vector<std::string> heard;  // who heard which place, in order
  const auto tell = [&](const char* who, const LogPlace& place) {
    const std::lock_guard lock(mutex);
    heard.push_back(fmt::format("{} {}", who, place.elsewhere ? "elsewhere" : "file"));
  };
  const auto mark = [&](bool& flag) {
    {
      const std::lock_guard lock(mutex);
      flag = true;
    }
    changed.notify_all();
  };
  writer->watch_place([&](const LogPlace& place) { tell("first", place); });
  writer->set_telling_seams({.before_telling =
                                 [&] {
                                   mark(held);
                                   std::unique_lock lock(mutex);
                                   changed.wait(lock, [&] { return released; });
                                 },
                             .waiting = [&] { mark(late_waits); }});
  writer->line("moves the log elsewhere");
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return held; });
  }
  std::thread late([&] {
    writer->watch_place([&](const LogPlace& place) { tell("late", place); });
    mark(late_came);
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return late_waits || late_came; });
    EXPECT_FALSE(late_came) << "a watcher came between a move and its telling";
  }
  mark(released);
  late.join();
  writer->wait_idle();
  EXPECT_EQ(heard, (std::vector<std::string>{"first file", "first elsewhere", "late elsewhere"}));
  writer->set_telling_seams({});
}

TEST(ReadLogTail, AcrossBothFilesAndCutAtALineStart) {
  struct Case {
    const char* name;
    std::optional<std::string> previous;
    std::optional<std::string> current;
    std::uint64_t n;
    std::string expected;
  };
  const Case cases[] = {
      {"no files", std::nullopt, std::nullopt, 64, ""},
      {"both shorter than n", "a1\na2\n", "b1\n", 64, "a1\na2\nb1\n"},
      {"current longer than n drops the partial line", std::nullopt, "first line\nsecond\nthird\n",
       12, "third\n"},
      {"exactly n across both files is cut like any tail", "aaaa\nbbbb\n", "cc\n", 8, "cc\n"},
      {"previous cut inside a line", "aaaa\nbbbb\n", "cc\n", 10, "bbbb\ncc\n"},
      {"a tail without any line feed is whole", std::nullopt, "0123456789", 4, "6789"},
      {"a tail starting inside a character", std::nullopt, "x\xC3\xA9\xC3\xA9", 3,
       "\xEF\xBF\xBD\xC3\xA9"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.previous)
      dir.write("launcher.log.1", *c.previous);
    if (c.current)
      dir.write("launcher.log", *c.current);
    EXPECT_EQ(read_log_tail(dir / "launcher.log", c.n), c.expected) << c.name;
  }
}

TEST(ReadFileTail, LastBytesOrNothing) {
  TempDir dir;
  EXPECT_EQ(read_file_tail(dir / "missing", 10), "");
  dir.write("f", "0123456789");
  EXPECT_EQ(read_file_tail(dir / "f", 3), "789");
  EXPECT_EQ(read_file_tail(dir / "f", 30), "0123456789");
  dir.write("g", "ab\xE2\x82");
  EXPECT_EQ(read_text_tail(dir / "g", 10), "ab\xEF\xBF\xBD");
}

}  // namespace
}  // namespace kovra::platform
