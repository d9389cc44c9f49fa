#include "app/commands/command_console.h"

#include "core/json/json.h"
#include "core/snapshot/snapshot.h"
#include "platform/steam/standard_streams.h"

#include <fmt/format.h>

#include <array>
#include <future>
#include <mutex>
#include <optional>
#include <utility>

namespace kovra::app {

namespace {

// Standard input cut into lines.
class InputLines {
 public:
  // The next line without its end; none once the input has ended (a last line without "\n" is
  // still given).
  std::optional<std::string> next() {
    for (;;) {
      if (const auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        if (line.ends_with('\r'))
          line.pop_back();
        return line;
      }
      if (ended_) {
        if (buffer_.empty())
          return std::nullopt;
        return std::exchange(buffer_, {});
      }
      std::array<char, 4096> chunk{};
      const std::size_t got = platform::read_standard_input(chunk);
      if (got == 0)
        ended_ = true;
      buffer_.append(chunk.data(), got);
    }
  }

 private:
  std::string buffer_;
  bool ended_ = false;
};

}  // namespace

void write_console_line(std::string_view line) {
  static std::mutex mutex;
  const std::string bytes = std::string(line) + "\n";
  std::lock_guard lock(mutex);
  platform::write_standard_output(bytes);
}

void ConsoleWindowPort::emit_snapshot(const core::Snapshot& snapshot) {
  write_console_line("snapshot " + core::snapshot_to_json(snapshot));
}

void run_command_console(const ShellValues& values) {
  InputLines input;
  for (int n = 0;; ++n) {
    const auto line = input.next();
    if (!line)
      return;
    const auto space = line->find(' ');
    const std::string name = line->substr(0, space);
    const std::string args_text = space == std::string::npos ? "{}" : line->substr(space + 1);
    auto args = core::json::parse(args_text);
    if (!args) {
      write_console_line(fmt::format("answer {} refused {}", n,
                                     refused_text("arguments that do not read as JSON").json));
      continue;
    }
    std::promise<CommandAnswer> answered;
    auto answer = answered.get_future();
    invoke_command(launcher_commands(), values, name, std::move(*args),
                   Responder([&answered](CommandAnswer a) { answered.set_value(std::move(a)); }));
    const CommandAnswer a = answer.get();
    write_console_line(fmt::format("answer {} {} {}", n, a.ok ? "ok" : "refused", a.json));
  }
}

}  // namespace kovra::app
