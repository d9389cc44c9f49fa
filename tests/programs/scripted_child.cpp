// A child program for the tests of the download helper's parent side. It follows "script.txt" in
// its working folder, one command a line:
//   record            write its arguments, two environment values and its folder to "seen.txt"
//   pid               write its process id to "pid.txt"
//   out TEXT          write TEXT to standard output (\n, \r, \\ and \xHH escapes)
//   repeat N TEXT     write TEXT N times
//   items N           write N item lines for the ids 1 to N
//   wait-eof          read standard input until it ends
//   hang              ignore standard input and wait forever
//   exit CODE         end with the exit code
// Without a script it ends at once with exit code 0.

#ifdef _WIN32
#include <windows.h>
// After windows.h.
#include <shellapi.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The few system calls it makes, in each system's form.
#ifdef _WIN32
// Writes part of `bytes` to standard output; how much, or 0 on failure.
std::size_t write_some(const char* bytes, std::size_t size) {
  DWORD done = 0;
  const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 20));
  if (!::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), bytes, chunk, &done, nullptr))
    return 0;
  return done;
}

bool read_some_input() {
  char buffer[256];
  DWORD got = 0;
  return ::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) &&
         got > 0;
}

[[noreturn]] void wait_forever() {
  for (;;)
    ::Sleep(INFINITE);
}

unsigned long process_id() {
  return ::GetCurrentProcessId();
}

std::string utf8(const wchar_t* text, std::size_t size) {
  if (size == 0)
    return {};
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), out.data(), length, nullptr,
                        nullptr);
  return out;
}

std::string current_folder() {
  wchar_t folder[4096];
  const DWORD length = ::GetCurrentDirectoryW(4096, folder);
  return length == 0 || length >= 4096 ? "?" : utf8(folder, length);
}

// The arguments in UTF-8, as the parent gave them (main's are in the ANSI code page).
std::vector<std::string> arguments(int, char**) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> out;
  for (int i = 1; wide != nullptr && i < count; ++i)
    out.push_back(utf8(wide[i], std::wcslen(wide[i])));
  ::LocalFree(wide);
  return out;
}
#else
std::size_t write_some(const char* bytes, std::size_t size) {
  const ssize_t got = ::write(1, bytes, size);
  return got <= 0 ? 0 : static_cast<std::size_t>(got);
}

bool read_some_input() {
  char buffer[256];
  return ::read(0, buffer, sizeof buffer) > 0;
}

[[noreturn]] void wait_forever() {
  for (;;)
    ::pause();
}

long process_id() {
  return ::getpid();
}

std::string current_folder() {
  char cwd[4096];
  return ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?";
}

std::vector<std::string> arguments(int argc, char** argv) {
  return {argv + 1, argv + argc};
}
#endif

void write_all(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t got = write_some(bytes.data() + done, bytes.size() - done);
    if (got == 0)
      std::exit(9);
    done += got;
  }
}

std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out.push_back(text[i]);
      continue;
    }
    const char next = text[++i];
    if (next == 'n') {
      out.push_back('\n');
    } else if (next == 'r') {
      out.push_back('\r');
    } else if (next == 'x' && i + 2 < text.size()) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(next);
    }
  }
  return out;
}

const char* env_or_none(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "(none)" : value;
}

}  // namespace

int main(int argc, char** argv) {
  // Bytes as they are, without Windows' line-end translation.
  std::ifstream script("script.txt", std::ios::binary);
  std::string line;
  while (std::getline(script, line)) {
    const std::size_t space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (command == "record") {
      std::ofstream seen("seen.txt", std::ios::binary);
      for (const std::string& argument : arguments(argc, argv))
        seen << argument << '\n';
      seen << "SteamAppId=" << env_or_none("SteamAppId") << '\n';
      seen << "SteamGameId=" << env_or_none("SteamGameId") << '\n';
      seen << "cwd=" << current_folder() << '\n';
    } else if (command == "pid") {
      std::ofstream("pid.txt", std::ios::binary) << process_id();
    } else if (command == "out") {
      write_all(unescape(rest));
    } else if (command == "repeat") {
      const std::size_t gap = rest.find(' ');
      const int count = std::stoi(rest.substr(0, gap));
      const std::string text = unescape(rest.substr(gap + 1));
      for (int i = 0; i < count; ++i)
        write_all(text);
    } else if (command == "items") {
      const int count = std::stoi(rest);
      for (int i = 1; i <= count; ++i)
        write_all(
            "\x1e"
            "dzl item " +
            std::to_string(i) + " 1 0 0\n");
    } else if (command == "wait-eof") {
      while (read_some_input()) {
      }
    } else if (command == "hang") {
      wait_forever();
    } else if (command == "exit") {
      return std::stoi(rest);
    }
  }
  return 0;
}
