#pragma once

// A coordinator on the manual runtime with the shell values the commands receive, and calls by
// name with JSON arguments, as the window makes them.

#include "app/commands/command_table.h"
#include "tests/support/coordinator_fixture.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::app {
void PrintTo(const CommandAnswer& answer, std::ostream* out);
}

namespace kovra::test {

// The answer a call gave, once it came.
struct CallResult {
  std::optional<app::CommandAnswer> answer;
  int answers = 0;
};

class CommandBed {
 public:
  CommandBed();

  CoordinatorFixture f;
  std::vector<core::Language> tray_languages;  // what set_tray_language was asked, in order

  [[nodiscard]] app::ShellValues values();
  // Calls `name` with `args_json` (parsed) on `table`; nothing of a task runs until a drain.
  std::shared_ptr<CallResult> call(const app::CommandTable& table, std::string_view name,
                                   std::string_view args_json);
  std::shared_ptr<CallResult> call_with(const app::CommandTable& table, std::string_view name,
                                        app::CommandArgs args);
  // Runs ready handlers and held blocking jobs until neither is left.
  void settle();
  // Calls and settles; the answer.
  app::CommandAnswer answer(std::string_view name, std::string_view args_json = "{}");

 private:
  std::shared_ptr<app::ShellHandle> shell_;
};

// The launcher's table with every body replaced by one that records the call and answers null.
struct RanCommand {
  std::string name;
  app::DecodedArgs args;
};
[[nodiscard]] app::CommandTable recording_table(std::shared_ptr<std::vector<RanCommand>> ran);

// The JSON text of a text.
[[nodiscard]] std::string json_text(std::string_view text);

}  // namespace kovra::test
