#pragma once

// What the player is told when the window cannot start, or stopped and could not be made well
// again: one message box in the player's language that says what went wrong and what to do, after
// a log line. The box stays until the player closes it; where nobody can answer it (a session
// without a desktop one can see), the program ends after a bounded wait all the same.

#include "app/win32/web_host.h"
#include "core/records/settings.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::app {

// The environment variable that tests set to a file name: the box is written there as
// message_box_file_text gives it (UTF-8) instead of being shown.
inline constexpr wchar_t kMessageBoxFileVariable[] = L"KOVRA_TEST_MESSAGE_BOX_FILE";
// Set by tests to a file name: a press of the box's download button writes the address there, a
// line for each press, instead of opening it.
inline constexpr wchar_t kOpenedAddressFileVariable[] = L"KOVRA_TEST_OPENED_ADDRESS_FILE";
// Set by tests to a number of milliseconds: the bound of the wait where nobody can answer the box,
// in place of kMessageBoxLimit.
inline constexpr wchar_t kMessageBoxLimitVariable[] = L"KOVRA_TEST_MESSAGE_BOX_LIMIT_MS";

// Where the player gets the runtime (Microsoft's Evergreen bootstrapper).
inline constexpr std::string_view kWebView2RuntimeAddress =
    "https://go.microsoft.com/fwlink/p/?LinkId=2124703";

// How long the program waits for an answer where nobody can give one before it ends without it.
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
  // WebView2 answered "the disk is full" (0x80070070), which it also answers where it keeps too
  // many versions of its runtime, old ones still held by programs that use them.
  DiskFullOrKeptRuntimes,
  // The window was open, and its page failed again and again: the processes of its web view
  // ended each time, its page never answered through a reload and a new view, or some of each.
  ProcessesKeptEnding,
  PageKeptHanging,
  ProcessesEndedOrPageHung,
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
  // The window had been open, and its web view could not be made again: the box says that the
  // window stopped, not that it cannot open, with the same cause.
  bool window_was_open = false;
};

// The problem behind a web view that could not be made.
[[nodiscard]] StartFailure web_view_start_failure(const WebHostFailure& failure);

struct MessageBoxText {
  std::string caption;
  std::string text;
  // The button that opens the runtime's download page (kWebView2RuntimeAddress, never another
  // address); none when empty.
  std::string download;
  // The button that closes the box.
  std::string close;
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

// What the tests' file hook holds for the box: the caption, the text, and a line for each button
// ("[<button>] <address>" for the download button, "[<button>]" for the other).
[[nodiscard]] std::string message_box_file_text(const MessageBoxText& box);

// Whether someone can answer a box: the process's window station is the visible one and a desktop
// takes input (none while the screen is locked, or in a service's session).
[[nodiscard]] bool someone_can_answer();

// Shows the box and handles this thread's messages (the single-instance receiver's among them)
// until the player closes it; where nobody can answer it, at most `limit`. With the test variable
// set, writes the box to that file instead.
void show_start_problem(const MessageBoxText& box, std::chrono::milliseconds limit);

// Brings the box that is shown, if any, to the front: a second start's hand-over while the box is
// open, which comes as a message of the thread that waits on the box.
void bring_start_problem_forward();

// Writes one line to the launcher's log in the data folder, before the launcher's own log exists.
void log_start_line(const std::filesystem::path& data_dir, std::string_view message);

}  // namespace kovra::app
