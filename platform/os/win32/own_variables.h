#pragma once

// Variables this process sets in its environment for itself alone. The web view reads its first
// colour from one; Steam, the game, the download helper or the next version of the launcher,
// started with it, would hand it on to every web view of theirs and of what they start.
//
// Such a variable is in this process's environment only while something holds it there (the web
// view as it is made) and no start through the shell runs: the shell hands a program the
// environment as it is at the call, with no way to leave a variable out, so a start through it
// takes the held variables out for the call. A view made meanwhile goes without the variable and
// takes its colour from its options alone.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace kovra::platform {

// While it lives, the variable it names is held in this process's environment (see above).
class OwnVariableHold {
 public:
  OwnVariableHold() = default;
  explicit OwnVariableHold(std::wstring name) : name_(std::move(name)) {}
  OwnVariableHold(OwnVariableHold&& other) noexcept : name_(std::exchange(other.name_, {})) {}
  OwnVariableHold& operator=(OwnVariableHold&& other) noexcept;
  OwnVariableHold(const OwnVariableHold&) = delete;
  OwnVariableHold& operator=(const OwnVariableHold&) = delete;
  ~OwnVariableHold() { release(); }

  // Whether it holds a variable.
  [[nodiscard]] bool holds() const { return !name_.empty(); }
  // Lets go at once: the variable leaves the environment once nothing else holds it.
  void release();

 private:
  std::wstring name_;
};

// Holds the variable (UTF-8) at this value for this process, unless the user set it before the
// launcher ever did: the user's own value stays, and goes on to the programs this process starts
// as any other variable. The value held here goes to none of them. Holds nothing when the system
// refused it.
[[nodiscard]] OwnVariableHold hold_own_variable(std::string_view name, std::string_view value);

// Whether the variable of this name (letter case ignored, as Windows ignores it) is one that
// hold_own_variable has held: the environment of a program the launcher starts leaves it out.
[[nodiscard]] bool is_own_variable(std::wstring_view name);

// Runs `start`, a start through the shell, with the held variables out of this process's
// environment; they are back once the last such start has returned, if still held.
void without_own_variables(const std::function<void()>& start);

}  // namespace kovra::platform
