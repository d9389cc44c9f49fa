#pragma once

// What the file tests expect where the systems answer each their own way: files_linux_test.cpp
// and files_win32_test.cpp give it, beside the tests of what only one system has.

#include <cstdint>
#include <memory>

#include "tests/support/temp_dir.h"

namespace kovra::test {

// Whether the file system replaces a file that readers hold open (tried in `dir`).
[[nodiscard]] bool replaces_open_files(const TempDir& dir);

// A process other than this one that runs for as long as `held` is kept.
struct RunningProcess {
  std::uint64_t id = 0;
  std::shared_ptr<void> held;
};
[[nodiscard]] RunningProcess another_running_process();

// Whether the kept file is still there after drop_kept_file.
extern const bool kDroppedKeptFileStays;

// Whether the file calls may lack the no-replace rename, for publish_new_file to do without it.
extern const bool kNoReplaceRenameMayBeMissing;

// The step named by the failure of reading a folder as a file.
extern const char* const kFolderReadFailingStep;

}  // namespace kovra::test
