// The new version in the self-update tests: started, it writes "started" beside itself (through a
// temporary name, so a reader never sees half of it): its file name, its process id and its
// arguments, separated by spaces. Then it ends.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec)
    return 2;
  const auto folder = self.parent_path();
  {
    std::ofstream out(folder / "started.part", std::ios::binary | std::ios::trunc);
    out << self.filename().string() << ' ' << ::getpid();
    for (int i = 1; i < argc; ++i)
      out << ' ' << argv[i];
    out << '\n';
    if (!out.flush())
      return 3;
  }
  std::filesystem::rename(folder / "started.part", folder / "started", ec);
  return ec ? 4 : 0;
}
