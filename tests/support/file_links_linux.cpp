#include "tests/support/file_links.h"

namespace kovra::test {

bool make_file_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  std::filesystem::create_symlink(target, link);
  return true;
}

bool plant_file_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  return make_file_link(target, link);
}

bool make_folder_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  std::filesystem::create_directory_symlink(target, link);
  return true;
}

bool make_folder_junction(const std::filesystem::path& target, const std::filesystem::path& link) {
  return make_folder_link(target, link);
}

}  // namespace kovra::test
