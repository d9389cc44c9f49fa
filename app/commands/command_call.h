#pragma once

// One call of the page: its arguments as they arrived, and the responder that carries the single
// answer back.

#include "core/json/value.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace kovra::app {

// Arguments posted as raw bytes (an ArrayBuffer or a typed array) rather than JSON.
struct BytesPayload {
  bool operator==(const BytesPayload&) const = default;
};
using CommandArgs = std::variant<core::json::Value, BytesPayload>;

// What the page receives: resolved (ok) or refused, with the value as JSON text.
struct CommandAnswer {
  bool ok = true;
  std::string json;
  bool operator==(const CommandAnswer&) const = default;
};

[[nodiscard]] CommandAnswer resolved(const core::json::Value& value);
[[nodiscard]] CommandAnswer refused(const core::json::Value& value);
[[nodiscard]] CommandAnswer refused_text(std::string_view text);

// The refusal of a call whose body ended without answering (it threw, or its task was dropped):
// the page's promise never stays pending.
inline constexpr std::string_view kUnansweredText = "the command ended without an answer";

// Carries exactly one answer: the first one given is sent, later ones are dropped, and one that is
// destroyed unanswered sends kUnansweredText. Moving hands the duty on.
class Responder {
 public:
  using Send = std::function<void(CommandAnswer)>;

  explicit Responder(Send send) : send_(std::move(send)) {}
  Responder(Responder&& other) noexcept : send_(std::exchange(other.send_, nullptr)) {}
  Responder& operator=(Responder&& other) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  void answer(CommandAnswer answer);
  [[nodiscard]] bool answered() const { return !send_; }

 private:
  Send send_;
};

}  // namespace kovra::app
