// Shapes of co_await that g++ 12 compiles into a double free or a trap: a braced temporary with a
// destructor built inside the awaited call, such a temporary converted to a variant parameter, a
// lambda capturing one, and a co_await as an `if` condition. The launcher's code avoids them by
// building arguments into named locals; this program keeps the shapes themselves, and runs under
// the address sanitizer with whichever compiler builds the launcher, so a compiler that gets them
// wrong fails here instead of somewhere in the runtime.
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/use_awaitable.hpp>

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>

namespace {

int live_payloads = 0;

// Owns heap memory, so a second destruction is a double free the sanitizer reports.
struct Payload {
  std::unique_ptr<std::string> text = std::make_unique<std::string>(64, 'p');
  Payload() { ++live_payloads; }
  Payload(const Payload& other) : text(std::make_unique<std::string>(*other.text)) {
    ++live_payloads;
  }
  Payload(Payload&& other) noexcept : text(std::move(other.text)) { ++live_payloads; }
  Payload& operator=(const Payload&) = delete;
  Payload& operator=(Payload&&) = delete;
  ~Payload() { --live_payloads; }
};

struct Wrapped {
  Payload payload;
};

using Either = std::variant<int, Payload>;

asio::awaitable<std::size_t> take_wrapped(Wrapped wrapped) {
  co_return wrapped.payload.text->size();
}

asio::awaitable<std::size_t> take_either(Either either) {
  co_return std::holds_alternative<Payload>(either) ? std::get<Payload>(either).text->size() : 0U;
}

asio::awaitable<std::size_t> take_callable(std::function<std::size_t()> callable) {
  co_return callable();
}

asio::awaitable<bool> answer(bool value) {
  co_return value;
}

int failures = 0;

void expect(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "coawait_shapes: %s\n", what);
    ++failures;
  }
}

asio::awaitable<void> run_shapes() {
  // A braced temporary holding another one, built inside the awaited call.
  const std::size_t wrapped = co_await take_wrapped(Wrapped{Payload{}});
  expect(wrapped == 64, "braced temporary inside co_await");

  // A temporary converted to a variant parameter.
  const std::size_t either = co_await take_either(Payload{});
  expect(either == 64, "temporary converted to a variant inside co_await");

  // A lambda capturing an object with a destructor, built inside the awaited call.
  const std::size_t captured =
      co_await take_callable([payload = Payload{}] { return payload.text->size(); });
  expect(captured == 64, "lambda temporary inside co_await");

  // A co_await as the condition of an `if`.
  if (co_await answer(true)) {
    expect(true, "");
  } else {
    expect(false, "co_await as an if condition");
  }
  co_return;
}

}  // namespace

int main() {
  asio::io_context io;
  std::exception_ptr fault;
  asio::co_spawn(io, run_shapes(), [&](std::exception_ptr e) { fault = e; });
  io.run();
  expect(fault == nullptr, "the shapes' coroutine threw");
  expect(live_payloads == 0, "a payload was destroyed more or fewer times than it was made");
  if (failures == 0)
    std::puts("coawait_shapes: all shapes ran");
  return failures == 0 ? 0 : 1;
}
