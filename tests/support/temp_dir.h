#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/files.h"

namespace kovra::test {

// A fresh folder under the system's temporary folder, removed with everything in it when destroyed.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::filesystem::path operator/(std::string_view relative) const {
    return path_ / relative;
  }

  // Writes a file below the folder, creating its folders.
  void write(std::string_view relative, std::string_view bytes) const;
  // The whole file, or an empty text when it cannot be read.
  [[nodiscard]] std::string read(std::string_view relative) const;
  // The names of the entries of a folder below it, sorted.
  [[nodiscard]] std::vector<std::string> list(std::string_view relative = "") const;

 private:
  std::filesystem::path path_;
};

// Writes a file, creating its folders; throws when it cannot.
void write_file(const std::filesystem::path& path, std::string_view bytes);

// A whole file's bytes; empty when it cannot be read.
[[nodiscard]] std::string whole_file(const std::filesystem::path& path);

// What stands at a name, seen without following it: its type, where a link leads, a file's bytes.
struct NamedEntry {
  std::filesystem::file_type type = std::filesystem::file_type::not_found;
  std::string link_target;
  std::string bytes;
  friend bool operator==(const NamedEntry&, const NamedEntry&) = default;
};
[[nodiscard]] NamedEntry named_entry(const std::filesystem::path& path);

// Writes a file as write_file does and opens it as the launcher holds a file it reads.
[[nodiscard]] platform::HeldFile write_held_file(const std::filesystem::path& path,
                                                 std::string_view bytes);

}  // namespace kovra::test
