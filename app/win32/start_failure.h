#pragma once

// What the player is told when the window cannot start: one message box in the player's language
// that says what went wrong and what to do, after a log line. Nobody may be there to answer the
// box (a session without a desktop): the program ends after a bounded wait all the same.

#include "app/win32/web_host.h"
#include "core/records/settings.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::app {

// The environment variable that tests set to a file name: the box's caption and text are written
// there (UTF-8, the caption on the first line) instead of being shown.
inline constexpr wchar_t kMessageBoxFileVariable[] = L"KOVRA_TEST_MESSAGE_BOX_FILE";

// Where the player gets the runtime (Microsoft's Evergreen bootstrapper).
inline constexpr std::string_view kWebView2RuntimeAddress =
    "https://go.microsoft.com/fwlink/p/?LinkId=2124703";

// How long the box waits for an answer before the program ends without one.
inline constexpr std::chrono::seconds kMessageBoxLimit{45};

enum class StartProblem {
  // No WebView2 Runtime is installed, or it has gone since the check.
  NoRuntime,
  // The program's WebView2 loader is missing or could not tell: the install is broken.
  BrokenInstall,
  // The web view's profile folder cannot be written.
  FolderNotWritable,
  // Another program uses the web view's profile folder with other options.
  ProfileInUse,
  // The disk of the web view's profile folder is full.
  DiskFull,
  // Anything else: the box names the error.
  Other,
};

// What one failed start tells the player: the problem, the folder it is about, and the error.
struct StartFailure {
  StartProblem problem = StartProblem::Other;
  std::filesystem::path folder{};
  // Named by the box for StartProblem::Other: the system's code ("0x80004005"), or else the
  // failure's words.
  std::string error{};
};

// The problem behind a web view that could not be made.
[[nodiscard]] StartFailure web_view_start_failure(const WebHostFailure& failure);

struct MessageBoxText {
  std::string caption;
  std::string text;
};

[[nodiscard]] MessageBoxText start_problem_box(const StartFailure& failure,
                                               core::Language language);

// The language of the box: the one the player chose in the launcher, else the system's interface
// language (`ui_language`, as GetUserDefaultUILanguage gives it) when it is one of the six, else
// English.
[[nodiscard]] core::Language box_language(std::optional<core::Language> chosen, LANGID ui_language);

// The player's chosen language from "settings.json" of the data folder; none without a folder or
// a choice.
[[nodiscard]] std::optional<core::Language> chosen_language(
    const std::optional<std::filesystem::path>& data_dir);

// Shows the box and waits for the player to close it, at most `limit`; with the test variable
// set, writes it to that file instead.
void show_start_problem(const MessageBoxText& box, std::chrono::milliseconds limit);

// Writes one line to the launcher's log in the data folder, before the launcher's own log exists.
void log_start_line(const std::filesystem::path& data_dir, std::string_view message);

}  // namespace kovra::app
