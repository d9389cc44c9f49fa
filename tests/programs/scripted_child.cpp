// A child program for the tests of the download helper's parent side. It follows "script.txt" in
// its working folder, one command a line:
//   record            write its arguments, two environment values and its folder to "seen.txt"
//   out TEXT          write TEXT to standard output (\n, \r, \\ and \xHH escapes)
//   repeat N TEXT     write TEXT N times
//   items N           write N item lines for the ids 1 to N
//   wait-eof          read standard input until it ends
//   hang              ignore standard input and wait forever
//   exit CODE         end with the exit code
// Without a script it ends at once with exit code 0.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void write_all(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::write(1, bytes.data() + done, bytes.size() - done);
    if (got <= 0)
      std::exit(9);
    done += static_cast<std::size_t>(got);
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
      char cwd[4096];
      seen << "cwd=" << (::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?") << '\n';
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
      while (::read(0, buffer, sizeof buffer) > 0) {
      }
    } else if (command == "hang") {
      for (;;)
        ::pause();
    } else if (command == "exit") {
      return std::stoi(rest);
    }
  }
  return 0;
}
