/*
 * Feeds page messages to invoke_handler and compares the JSON replies with the exact text
 * expected. RecordingHooks takes the launcher's place: it notes the command and arguments it was
 * handed and answers through the Responder in a way chosen per test, while replies_of collects
 * what comes back. The table covers how a message is decoded; the later tests cover the number of
 * replies, the state before a launcher exists, refusals, and telling commands from window
 * operations.
 */
#include "app/shell/invoke_handler.h"

#include "core/json/writer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace kovra::app {
namespace {

// What the launcher was asked, and how it answers: once, twice, never, or from another thread.
class RecordingHooks : public LauncherHooks {
 public:
  enum class Answers : std::uint8_t { Once, Twice, Never, Later };

  explicit RecordingHooks(Answers answers = Answers::Once) : answers_(answers) {}

  void invoke(const std::string& cmd, CommandArgs args, Responder responder) override {
    name = cmd;
    // Decoded arguments are written back as compact JSON so that tests can compare text; the
    // variant's other alternative is noted as the word bytes, without its content.
    if (const auto* value = std::get_if<core::json::Value>(&args))
      args_text = core::json::to_text(*value, core::json::Layout::Compact);
    else
      args_text = "bytes";
    const bool ok = cmd != "refused";
    // The json member is JSON text that lands in the reply unquoted: the success text becomes
    // "value":"answer", the failure text the object under "error".
    const CommandAnswer answer{.ok = ok, .json = ok ? "\"answer\"" : "{\"code\":\"NO\"}"};
    switch (answers_) {
      case Answers::Once:
        return responder.answer(answer);
      case Answers::Twice:
        responder.answer(answer);
        // Differs from the first answer, so a reply built from it would fail the comparison.
        return responder.answer({.ok = true, .json = "\"second\""});
      case Answers::Never:
        // Returning destroys the responder unused, and the Never case still expects one reply, an
        // error.
        return;
      case Answers::Later:
        // The responder moves into the thread's lambda, where mutable keeps it non-const. Joining
        // before the return keeps the thread from outliving the vector in replies_of, which the
        // reply callback holds by reference.
        std::thread([responder = std::move(responder), answer]() mutable {
          responder.answer(answer);
        }).join();
        return;
    }
  }
  void serve_cover(std::string, CoverRespond) override {}
  void window_focus_changed(bool) override {}

  // Empty until invoke runs, which tells a launcher that was not asked from one asked for the
  // command named "".
  std::optional<std::string> name;
  std::optional<std::string> args_text;

 private:
  Answers answers_;
};

std::vector<std::string> replies_of(LauncherHooks* hooks, std::string_view message) {
  std::vector<std::string> replies;
  invoke_handler(hooks, message, [&](std::string reply) { replies.push_back(std::move(reply)); });
  return replies;
}

struct CommandCase {
  // Becomes part of the test's name, so it must be unique in the table and made of letters, digits
  // or underscores.
  std::string name;
  std::string message;
  // What the launcher was handed (none: it was not asked).
  std::optional<std::string> command;
  std::optional<std::string> args;
  std::string reply;
};

class InvokeHandler : public ::testing::TestWithParam<CommandCase> {};

TEST_P(InvokeHandler, DecodesTheMessageAndRepliesOnce) {
  const auto& c = GetParam();
  RecordingHooks hooks;
  EXPECT_EQ(replies_of(&hooks, c.message), std::vector<std::string>{c.reply});
  EXPECT_EQ(hooks.name, c.command);
  EXPECT_EQ(hooks.args_text, c.args);
}

constexpr std::string_view kNoName = R"({"ok":false,"error":"a command is an object with a name"})";

// In IdAfterTheRest the id comes last in the message yet leads the reply, and 12345678901 does not
// fit in 32 bits. A text or null id is left out of the reply without refusing the command. The
// bytes member counts only when it is true: with false or 1 the args are handed over as JSON.
// Missing args become {}, but an explicit null stays null.
INSTANTIATE_TEST_SUITE_P(
    Messages, InvokeHandler,
    ::testing::Values(
        CommandCase{"Args", R"({"cmd":"echo","args":{"a":1}})", "echo", R"({"a":1})",
                    R"({"ok":true,"value":"answer"})"},
        CommandCase{"NoArgsAreAnEmptyObject", R"({"cmd":"echo"})", "echo", "{}",
                    R"({"ok":true,"value":"answer"})"},
        CommandCase{"IdComesBack", R"({"id":7,"cmd":"echo","args":{}})", "echo", "{}",
                    R"({"id":7,"ok":true,"value":"answer"})"},
        CommandCase{"IdAfterTheRest", R"({"cmd":"echo","args":{},"id":12345678901})", "echo", "{}",
                    R"({"id":12345678901,"ok":true,"value":"answer"})"},
        CommandCase{"NegativeId", R"({"cmd":"echo","id":-3})", "echo", "{}",
                    R"({"id":-3,"ok":true,"value":"answer"})"},
        CommandCase{"TextIdIsNoId", R"({"cmd":"echo","id":"7"})", "echo", "{}",
                    R"({"ok":true,"value":"answer"})"},
        CommandCase{"NullIdIsNoId", R"({"cmd":"echo","id":null})", "echo", "{}",
                    R"({"ok":true,"value":"answer"})"},
        CommandCase{"Refused", R"({"cmd":"refused","id":1})", "refused", "{}",
                    R"({"id":1,"ok":false,"error":{"code":"NO"}})"},
        CommandCase{"Bytes", R"({"cmd":"echo","bytes":true,"args":{"a":1},"id":2})", "echo",
                    "bytes", R"({"id":2,"ok":true,"value":"answer"})"},
        CommandCase{"BytesFalseIsNoBytes", R"({"cmd":"echo","bytes":false,"args":[1]})", "echo",
                    "[1]", R"({"ok":true,"value":"answer"})"},
        CommandCase{"BytesOfAnotherKindIsNoBytes", R"({"cmd":"echo","bytes":1})", "echo", "{}",
                    R"({"ok":true,"value":"answer"})"},
        CommandCase{"ArrayArgsAsTheyCame", R"({"cmd":"echo","args":[1,"b"]})", "echo", R"([1,"b"])",
                    R"({"ok":true,"value":"answer"})"},
        CommandCase{"TextArgsAsTheyCame", R"({"cmd":"echo","args":"x"})", "echo", R"("x")",
                    R"({"ok":true,"value":"answer"})"},
        CommandCase{"NullArgsAsTheyCame", R"({"cmd":"echo","args":null})", "echo", "null",
                    R"({"ok":true,"value":"answer"})"},
        CommandCase{"EmptyName", R"({"cmd":""})", "", "{}", R"({"ok":true,"value":"answer"})"},
        CommandCase{"NoName", R"({"args":{}})", std::nullopt, std::nullopt, std::string(kNoName)},
        CommandCase{"NameNotAText", R"({"cmd":1,"id":3})", std::nullopt, std::nullopt,
                    R"({"id":3,"ok":false,"error":"a command is an object with a name"})"},
        CommandCase{"NotAnObject", R"([{"cmd":"echo"}])", std::nullopt, std::nullopt,
                    std::string(kNoName)},
        CommandCase{"NotJson", "cmd echo", std::nullopt, std::nullopt, std::string(kNoName)},
        CommandCase{"NoText", "", std::nullopt, std::nullopt, std::string(kNoName)}),
    [](const auto& c) { return c.param.name; });

TEST(InvokeHandlerReadiness, BeforeTheLauncherExistsEveryCommandIsRefused) {
  // A null hooks pointer means there is no launcher yet; the message is still decoded, so id 4
  // comes back with the refusal.
  EXPECT_EQ(replies_of(nullptr, R"({"cmd":"get_snapshot","id":4})"),
            std::vector<std::string>{R"({"id":4,"ok":false,"error":"the launcher is not ready"})"});
  // A message that is no command is refused for that first.
  EXPECT_EQ(replies_of(nullptr, "[]"), std::vector<std::string>{std::string(kNoName)});
}

TEST(InvokeHandlerAnswers, ExactlyOneReplyWhateverTheLauncherDoes) {
  struct Case {
    RecordingHooks::Answers answers;
    std::string reply;
  };
  for (const auto& c : {
           Case{RecordingHooks::Answers::Once, R"({"id":9,"ok":true,"value":"answer"})"},
           Case{RecordingHooks::Answers::Twice, R"({"id":9,"ok":true,"value":"answer"})"},
           Case{RecordingHooks::Answers::Later, R"({"id":9,"ok":true,"value":"answer"})"},
           Case{RecordingHooks::Answers::Never,
                R"({"id":9,"ok":false,"error":"the command ended without an answer"})"},
       }) {
    RecordingHooks hooks(c.answers);
    // Comparing the whole vector checks the count as well as the text: a second reply in the Twice
    // case would make it two elements long.
    EXPECT_EQ(replies_of(&hooks, R"({"cmd":"echo","id":9})"), std::vector<std::string>{c.reply})
        << static_cast<int>(c.answers);
  }
}

TEST(PageMessages, RefusalsCarryTheMessagesId) {
  EXPECT_EQ(refusal_reply(R"({"cmd":"x","id":5})", kCommandsFromPageOnly),
            R"({"id":5,"ok":false,"error":"commands are taken from the launcher's page only"})");
  EXPECT_EQ(refusal_reply(R"({"op":"close"})", kWindowOperationsFromPageOnly),
            R"({"ok":false,"error":"window operations are taken from the launcher's page only"})");
  // Text that is not JSON gives no id, and the quotes in the reason must be escaped for the reply
  // to stay valid JSON.
  EXPECT_EQ(refusal_reply("not json", "a \"quoted\" word"),
            R"({"ok":false,"error":"a \"quoted\" word"})");
}

TEST(PageMessages, AnOpMakesAWindowOperation) {
  EXPECT_EQ(page_message_kind(R"({"op":"close","id":1})"), PageMessageKind::WindowOperation);
  // Having an op member is enough, even with null as its value. An op inside an array does not
  // count, and text that is not JSON is taken as a command too.
  EXPECT_EQ(page_message_kind(R"({"op":null})"), PageMessageKind::WindowOperation);
  EXPECT_EQ(page_message_kind(R"({"cmd":"launch","id":1})"), PageMessageKind::Command);
  EXPECT_EQ(page_message_kind(R"([{"op":"close"}])"), PageMessageKind::Command);
  EXPECT_EQ(page_message_kind("not json"), PageMessageKind::Command);
}

}  // namespace
}  // namespace kovra::app
