/*
 * Checks how a scan of a mod folder is turned into a list of faults. The folder() helper builds a
 * scan of a folder that exists, and a table pairs scans with the faults expected, in order. No
 * disk is touched, since the scan is plain data.
 */
#include "core/steam/mod_files.h"

#include <gtest/gtest.h>

namespace kovra::core {
namespace {

using FileNames = std::vector<std::string>;

ModFilesScan folder(std::optional<FileNames> files, std::uint64_t total = 0,
                    std::optional<std::uint64_t> manifest = {}, FileNames damaged = {}) {
  ModFilesScan s;
  s.present = true;
  s.files = std::move(files);
  s.total_size = total;
  s.manifest_size = manifest;
  s.damaged = std::move(damaged);
  return s;
}

TEST(ModFolderCheck, Table) {
  ModFilesScan missing_and_unreadable;
  missing_and_unreadable.unreadable = true;
  // This scan also has a damaged file and too small a size. Expecting Unreadable alone shows that
  // an unreadable folder ends the check before other faults are added.
  ModFilesScan unreadable = folder(FileNames{"a.pbo"}, 0, 1000, {"a.pbo"});
  unreadable.unreadable = true;

  struct Row {
    const char* name;
    ModFilesScan scan;
    std::vector<ModFault> want;
  };
  // The fault order is fixed: NoAddons, Damaged, Unsigned, Smaller. Missing signatures count only
  // when the folder holds at least one .bisign file, so with a, b and c but a signature for a
  // alone the result is Unsigned{2}. Smaller carries the shortfall, for example 1000 - 400 = 600.
  const Row rows[] = {
      {"no folder wins over unreadable", missing_and_unreadable, {ModFault::NoFolder{}}},
      {"unreadable alone", unreadable, {ModFault::Unreadable{}}},
      {"sound", folder(FileNames{"a.pbo", "a.pbo.k.bisign"}, 10, 10), {}},
      {"one unsigned",
       folder(FileNames{"a.pbo", "a.pbo.key1.bisign", "b.pbo"}),
       {ModFault::Unsigned{1}}},
      {"no signatures at all", folder(FileNames{"a.pbo", "b.pbo"}), {}},
      {"empty middle part signs",
       folder(FileNames{"a.pbo", "a.pbo.bisign", "b.pbo", "b.pbo.x.y.bisign"}),
       {}},
      {"byte after the name must be a dot",
       folder(FileNames{"b.pbo", "b.pbox.bisign"}),
       {ModFault::Unsigned{1}}},
      {"name must be at the start",
       folder(FileNames{"a.pbo", "xa.pbo.k.bisign"}),
       {ModFault::Unsigned{1}}},
      {"files absent",
       folder(std::nullopt, 400, 1000),
       {ModFault::NoAddons{}, ModFault::Smaller{600}}},
      {"no pbo", folder(FileNames{"readme.txt", "x.bisign"}), {ModFault::NoAddons{}}},
      {"upper case is not lowered here", folder(FileNames{"A.PBO"}), {ModFault::NoAddons{}}},
      {"manifest size zero", folder(FileNames{"a.pbo"}, 5, 0), {}},
      {"smaller", folder(FileNames{"a.pbo"}, 400, 1000), {ModFault::Smaller{600}}},
      {"larger is fine", folder(FileNames{"a.pbo"}, 1001, 1000), {}},
      {"order of all four",
       folder(FileNames{"x.bisign", "readme"}, 1, 2, {"a.pbo"}),
       {ModFault::NoAddons{}, ModFault::Damaged{{"a.pbo"}}, ModFault::Smaller{1}}},
      {"damaged, unsigned and smaller",
       folder(FileNames{"a.pbo", "b.pbo", "c.pbo", "a.pbo.k.bisign"}, 1, 3, {"b.pbo", "c.pbo"}),
       {ModFault::Damaged{{"b.pbo", "c.pbo"}}, ModFault::Unsigned{2}, ModFault::Smaller{2}}},
  };
  for (const auto& row : rows)
    EXPECT_EQ(check_mod_folder(row.scan), row.want) << row.name;
}

}  // namespace
}  // namespace kovra::core
