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
#include <fcntl.h>
#include <io.h>
#endif
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Unbuffered as far as the parent can tell: each write reaches it before the next command runs.
void write_all(const std::string& bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
      std::fflush(stdout) != 0)
    std::exit(9);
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
#ifdef _WIN32
  // The bytes as written: no line ends turned into CR LF, nor a Ctrl-Z taken for the end.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  std::ifstream script("script.txt");
  std::string line;
  while (std::getline(script, line)) {
    const std::size_t space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (command == "record") {
      std::ofstream seen("seen.txt");
      for (int i = 1; i < argc; ++i)
        seen << argv[i] << '\n';
      seen << "SteamAppId=" << env_or_none("SteamAppId") << '\n';
      seen << "SteamGameId=" << env_or_none("SteamGameId") << '\n';
      std::error_code ec;
      const auto cwd = std::filesystem::current_path(ec);
      seen << "cwd=" << (ec ? std::string("?") : cwd.string()) << '\n';
    } else if (command == "pid") {
      std::ofstream("pid.txt") << ::getpid();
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
      char buffer[256];
      while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
      }
    } else if (command == "hang") {
      for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
    } else if (command == "exit") {
      return std::stoi(rest);
    }
  }
  return 0;
}
