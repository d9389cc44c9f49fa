// The browser stand-in's hand-over on Linux: the desktop's opener runs $BROWSER, a script that
// writes each address into a pipe that the stand-in reads.

#include "tests/scenarios/site_peer.h"

#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace kovra::test {

namespace {

// Written into the pipe by the stand-in itself to end its reader.
constexpr std::string_view kStopLine = "stop";

// The variables by which the desktop's opener picks a desktop of its own instead of $BROWSER.
constexpr std::array<const char*, 8> kDesktopVariables = {"DISPLAY",
                                                          "WAYLAND_DISPLAY",
                                                          "XDG_CURRENT_DESKTOP",
                                                          "DESKTOP_SESSION",
                                                          "KDE_FULL_SESSION",
                                                          "KDE_SESSION_VERSION",
                                                          "GNOME_DESKTOP_SESSION_ID",
                                                          "MATE_DESKTOP_SESSION_ID"};

}  // namespace

BrowserStandIn::BrowserStandIn(const TestCa& ca, const std::filesystem::path& folder)
    : ca_pem_(ca.pem()), pipe_(folder / "browser.pipe") {
  std::filesystem::create_directories(folder);
  if (::mkfifo(pipe_.c_str(), 0600) != 0) {
    throw std::runtime_error("browser stand-in: no pipe at " + pipe_.string());
  }
  const auto script = folder / "browser.sh";
  {
    std::ofstream out(script);
    out << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << pipe_.string() << "'\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  // The launcher's program starts inherit this process's environment.
  for (const char* name : kDesktopVariables) {
    ::unsetenv(name);
  }
  ::setenv("BROWSER", script.c_str(), 1);
  reader_ = std::thread([this] { take_addresses(); });
}

void BrowserStandIn::take_addresses() {
  for (;;) {
    // Blocks until a writer comes; its end of the output ends this round.
    std::ifstream in(pipe_);
    for (std::string line; std::getline(in, line);) {
      if (line == kStopLine) {
        return;
      }
      if (!line.empty()) {
        open(line);
      }
    }
  }
}

BrowserStandIn::~BrowserStandIn() {
  {
    std::ofstream out(pipe_);
    out << kStopLine << '\n';
  }
  reader_.join();
  ::unsetenv("BROWSER");
  std::vector<std::thread> threads;
  {
    const std::lock_guard lock(mutex_);
    threads.swap(threads_);
  }
  for (auto& thread : threads) {
    thread.join();
  }
}

}  // namespace kovra::test
