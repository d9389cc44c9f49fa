// Wine's desktop for a run of the Windows tests, made apart from the test programs
// (cmake/wine-server starts this program beside the Wine server it keeps).
//
// The first Windows program that needs the desktop window has Wine start its desktop process, which
// takes that program's standard error as its own and lives until every other Windows program of the
// server has ended. A test program that started it kept its output open that long, and ctest waits
// for a test's output to close: one test was held until the last one of the run ended, or until
// ctest's limit when a program some test left behind lived on. Made here, with standard error
// going nowhere, the desktop holds no test's output; and as this program lives until the server
// ends it, the desktop is never closed and made again by a test program between two tests.
//
//   wine_desktop        makes the desktop, writes "ready" and waits until it is ended
//   wine_desktop once   makes the desktop where there is none yet, and ends

#include <windows.h>

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
  // Wine makes the desktop on the first ask for its window, and answers once it is there.
  if (::GetDesktopWindow() == nullptr) {
    std::fputs("no desktop window\n", stderr);
    return 1;
  }
  if (argc > 1 && std::string_view(argv[1]) == "once")
    return 0;
  std::puts("ready");
  std::fflush(stdout);
  ::Sleep(INFINITE);
  return 0;
}
