// Feeds arbitrary bytes to the log tail readers, through real files: the input is cut into the
// previous and the current log file ("launcher.log.1" and "launcher.log"), and its first bytes
// pick where, whether an empty part is a missing file, and how many bytes the tail takes (the
// diagnostics report's 64 KiB, or a small count so that long inputs get cut). The tail is the
// last bytes across both files, started at a line start when cut, decoded as UTF-8 with
// replacement characters; the text tail of one file is its last bytes decoded the same way.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/encoding/utf8.h"
#include "fuzz/fuzz_support.h"
#include "platform/storage/log.h"

namespace {

namespace fs = std::filesystem;
namespace platform = kovra::platform;
using kovra::fuzz::check;

// A folder of the process's own, removed at exit (libFuzzer ends with exit()). Its name is kept
// in memory that outlives every static object, for the exit handler.
const char* folder() {
  static char* const path = [] {
    const std::string pattern = (fs::temp_directory_path() / "log_tail_fuzz.XXXXXX").string();
    char* made = ::strdup(pattern.c_str());
    if (made == nullptr || ::mkdtemp(made) == nullptr)
      std::abort();
    return made;
  }();
  static const bool cleaned_at_exit = [] {
    return std::atexit([] {
             std::error_code ec;
             fs::remove_all(path, ec);
           }) == 0;
  }();
  check(cleaned_at_exit);
  return path;
}

void put(const fs::path& path, std::string_view bytes, bool missing_when_empty) {
  std::error_code ec;
  fs::remove(path, ec);
  if (bytes.empty() && missing_when_empty)
    return;
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  check(out.good());
}

std::string last_bytes(std::string_view bytes, std::size_t n) {
  return std::string(bytes.size() > n ? bytes.substr(bytes.size() - n) : bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3)
    return 0;
  const std::size_t split_at = (std::size_t{data[0]} << 8 | data[1]) * (size - 3) / 65535;
  const std::uint8_t choice = data[2];
  const std::size_t n = (choice & 0x80) != 0 ? (choice & 0x3f) * 37u + 1 : platform::kLogTailBytes;
  const std::string_view body(reinterpret_cast<const char*>(data) + 3, size - 3);
  const std::string_view older = body.substr(0, split_at);
  const std::string_view current = body.substr(split_at);

  const fs::path log = fs::path(folder()) / "launcher.log";
  put(log, current, (choice & 0x40) != 0);
  put(platform::rotated_log_path(log), older, (choice & 0x40) != 0);

  // What the diagnostics report should get: the current file's tail, topped up from the previous
  // file, and cut at the first line feed when the whole count was taken.
  std::string expected = last_bytes(current, n);
  if (expected.size() < n)
    expected.insert(0, last_bytes(older, n - expected.size()));
  if (expected.size() == n) {
    if (const auto feed = expected.find('\n'); feed != std::string::npos)
      expected.erase(0, feed + 1);
  }
  const std::string tail = platform::read_log_tail(log, n);
  check(tail == kovra::core::utf8_lossy(expected));
  check(kovra::core::utf8_valid(tail));

  const std::string text = platform::read_text_tail(log, n);
  check(text == kovra::core::utf8_lossy(last_bytes(current, n)));
  return 0;
}
