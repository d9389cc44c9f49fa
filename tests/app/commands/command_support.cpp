#include "tests/app/commands/command_support.h"

#include "core/json/json.h"
#include "core/json/writer.h"

namespace kovra::app {
void PrintTo(const CommandAnswer& answer, std::ostream* out) {
  *out << (answer.ok ? "resolved " : "refused ") << answer.json;
}
}  // namespace kovra::app

namespace kovra::test {

namespace {

class RecordingShell final : public app::ShellHandle {
 public:
  explicit RecordingShell(std::vector<core::Language>& seen) : seen_(seen) {}
  void set_tray_language(core::Language language) override { seen_.push_back(language); }

 private:
  std::vector<core::Language>& seen_;
};

asio::awaitable<app::CommandAnswer> answer_null() {
  co_return app::resolved(core::json::Value(nullptr));
}

}  // namespace

CommandBed::CommandBed() : shell_(std::make_shared<RecordingShell>(tray_languages)) {}

app::ShellValues CommandBed::values() {
  return {f.shared(), shell_, std::make_shared<app::VoiceNativeState>(), f.rt.io.get_executor()};
}

std::shared_ptr<CallResult> CommandBed::call_with(const app::CommandTable& table,
                                                  std::string_view name, app::CommandArgs args) {
  auto result = std::make_shared<CallResult>();
  app::invoke_command(table, values(), name, std::move(args),
                      app::Responder([result](app::CommandAnswer a) {
                        ++result->answers;
                        result->answer = std::move(a);
                      }));
  return result;
}

std::shared_ptr<CallResult> CommandBed::call(const app::CommandTable& table, std::string_view name,
                                             std::string_view args_json) {
  return call_with(table, name, app::CommandArgs(core::json::parse(args_json).value()));
}

app::CommandAnswer CommandBed::answer(std::string_view name, std::string_view args_json) {
  auto result = call(app::launcher_commands(), name, args_json);
  settle();
  return result->answer.value_or(app::CommandAnswer{false, "\"no answer\""});
}

void CommandBed::settle() {
  do {
    f.rt.drain();
  } while (f.rt.pool.run_all() > 0);
}

app::CommandTable recording_table(std::shared_ptr<std::vector<RanCommand>> ran) {
  app::CommandTable table = app::launcher_commands();
  for (auto& spec : table) {
    const std::string name(spec.name);
    spec.inline_body = [ran, name](const app::ShellValues&, const app::DecodedArgs& a) {
      ran->push_back({name, a});
      return app::resolved(core::json::Value(nullptr));
    };
    spec.task_body = [ran, name](app::ShellValues, app::DecodedArgs a) {
      ran->push_back({name, std::move(a)});
      return answer_null();
    };
  }
  return table;
}

std::string json_text(std::string_view text) {
  std::string out;
  core::json::append_json_string(out, text);
  return out;
}

}  // namespace kovra::test
