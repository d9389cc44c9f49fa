#include "tests/support/temp_dir.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

namespace kovra::test {

namespace fs = std::filesystem;

namespace {

// Removes a folder and what it holds, each entry tried once; a link goes, never what it leads to.
// Not fs::remove_all: libstdc++'s form on Windows comes back to a file whose removal waits for
// another handle (one opened with delete sharing, as the launcher opens its files) for as long as
// that name stays listed, and once the handle closed it goes on asking for it forever.
void remove_tree(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
    std::error_code ignored;
    if (fs::is_directory(entry->symlink_status(ignored)))
      remove_tree(entry->path());
    else
      fs::remove(entry->path(), ignored);
  }
  fs::remove(folder, ec);
}

}  // namespace

// A random name made here rather than by mkdtemp, which Windows lacks: a folder that exists already
// is passed over, as mkdtemp does.
TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        base / fmt::format("kovra-test-{:012x}", random() & 0xffff'ffff'ffffu);
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) {
      fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, ec);
      path_ = candidate;
      return;
    }
    if (ec)
      break;
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  remove_tree(path_);
}

void TempDir::write(std::string_view relative, std::string_view bytes) const {
  write_file(path_ / relative, bytes);
}

std::string TempDir::read(std::string_view relative) const {
  return whole_file(path_ / relative);
}

std::vector<std::string> TempDir::list(std::string_view relative) const {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(path_ / relative, ec)) {
    names.push_back(entry.path().filename().string());
  }
  std::ranges::sort(names);
  return names;
}

void write_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw std::runtime_error("cannot write " + path.string());
}

std::string whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string out;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    out.append(buffer, static_cast<std::size_t>(in.gcount()));
  return out;
}

NamedEntry named_entry(const fs::path& path) {
  NamedEntry entry;
  entry.type = fs::symlink_status(path).type();
  if (entry.type == fs::file_type::symlink)
    entry.link_target = fs::read_symlink(path).string();
  if (entry.type == fs::file_type::regular)
    entry.bytes = whole_file(path);
  return entry;
}

platform::HeldFile write_held_file(const fs::path& path, std::string_view bytes) {
  write_file(path, bytes);
  auto held = platform::HeldFile::open(path);
  if (!held || !*held)
    throw std::runtime_error("cannot open " + path.string());
  return std::move(**held);
}

}  // namespace kovra::test
