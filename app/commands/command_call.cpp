#include "app/commands/command_call.h"

#include "core/json/writer.h"

#include <utility>

namespace kovra::app {

CommandAnswer resolved(const core::json::Value& value) {
  return {true, core::json::to_text(value, core::json::Layout::Compact)};
}

CommandAnswer refused(const core::json::Value& value) {
  return {false, core::json::to_text(value, core::json::Layout::Compact)};
}

CommandAnswer refused_text(std::string_view text) {
  std::string quoted;
  core::json::append_json_string(quoted, text);
  return {false, std::move(quoted)};
}

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    if (send_)
      answer(refused_text(kUnansweredText));
    send_ = std::exchange(other.send_, nullptr);
  }
  return *this;
}

Responder::~Responder() {
  if (send_)
    answer(refused_text(kUnansweredText));
}

void Responder::answer(CommandAnswer answer) {
  if (!send_)
    return;
  // Cleared before sending, so a send that throws cannot lead to a second answer.
  Send send = std::exchange(send_, nullptr);
  send(std::move(answer));
}

}  // namespace kovra::app
