/*
 * Runs the file-storage calls on real files in temporary folders and checks both what they return
 * and what is left on disk afterwards. Failures that a working disk does not give are made by
 * changing members of the table from system_file_calls(), such as sync or rename, and putting it
 * in force through a ScopedFileCalls for as long as that object lives. Results are std::expected
 * values, and in the reading calls an empty optional inside a success means that nothing is there.
 * What differs by system comes from files_per_system.h and the error-code constants.
 * Temporary-file counters run on through the whole process, so tests reckon them from one they
 * have just seen.
 */
#include "platform/storage/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>

#include "tests/platform/storage/files_per_system.h"
#include "tests/support/child_process.h"
#include "tests/support/code_points.h"
#include "tests/support/file_failures.h"
#include "tests/support/file_links.h"
#include "tests/support/programs.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

namespace kovra::platform {
namespace {

namespace fs = std::filesystem;
using test::fail_file_call;
using test::kIoErrorCode;
using test::kIsFolderCode;
using test::kPathMissingCode;
using test::make_file_link;
using test::plant_file_link;
using test::replaces_open_files;
using test::TempDir;

// Looks at the ending alone, so a leftover counts whatever process id and counter stand before it.
bool has_temp_file(const std::vector<std::string>& names) {
  for (const auto& name : names) {
    if (name.ends_with(".tmp"))
      return true;
  }
  return false;
}

// Text turned into a path and back is the same text, and the path names a file under that name
// (on Windows the path's UTF-16 holds the text's characters, not its bytes read in a code page).
TEST(PathText, TextAndPathRoundTrip) {
  TempDir dir;
  // The names cover UTF-8 sequences of one to four bytes. The last one holds a character beyond
  // the basic plane, which takes two units in UTF-16.
  for (const std::string& name : {std::string("plain.json"), test::chars(U"J\u00FCrgen \u4E2D"),
                                  test::chars(U"caf\u00E9 \U0001F600")}) {
    const fs::path path = text_path(name);
    EXPECT_EQ(path_text(path), name);
    // Compared, not printed: the Windows build's GoogleTest has no printer for char8_t texts.
    EXPECT_TRUE(path.u8string() == std::u8string(name.begin(), name.end())) << name;
    // The name is also the content, so a read that landed in another file would show by its text.
    ASSERT_TRUE(write_file_atomic(dir.path() / path, name));
    const auto read = read_file_whole(dir.path() / text_path(name));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, std::optional<std::string>(name));
  }
  // Writing and reading both go through text_path and would agree even if it turned a name into a
  // wrong one. Only the names that the folder itself reports show what was really stored.
  std::vector<std::string> listed;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    listed.push_back(path_text(entry.path().filename()));
  // A folder is listed in no particular order, so both lists are sorted before they are compared.
  std::ranges::sort(listed);
  std::vector<std::string> expected = {"plain.json", test::chars(U"J\u00FCrgen \u4E2D"),
                                       test::chars(U"caf\u00E9 \U0001F600")};
  std::ranges::sort(expected);
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(path_text(fs::path()), "");
  EXPECT_EQ(text_path(""), fs::path());
}

TEST(TempFilePath, IsTargetPidCounterTmp) {
  EXPECT_EQ(temp_file_path("/data/settings.json", 4242, 0),
            fs::path("/data/settings.json.4242.0.tmp"));
  // 18446744073709551615 is 2^64 - 1, the largest counter there can be; it has to come out in full
  // and unsigned.
  EXPECT_EQ(temp_file_path("/data/state/launch.json", 7, 18446744073709551615ULL),
            fs::path("/data/state/launch.json.7.18446744073709551615.tmp"));
}

TEST(WriteTempFile, TwoWritesTakeConsecutiveCountersOfThisProcess) {
  TempDir dir;
  auto first = write_temp_file(dir / "a.json", "1");
  // Folder b does not exist yet, so this write has to make it before the temporary file can stand
  // in it.
  auto second = write_temp_file(dir / "b/c.json", "2");
  ASSERT_TRUE(first && second);

  const std::string pid = std::to_string(this_process_id());
  const std::string prefix_a = (dir / "a.json").string() + "." + pid + ".";
  const std::string prefix_b = (dir / "b/c.json").string() + "." + pid + ".";
  ASSERT_TRUE(first->string().starts_with(prefix_a)) << *first;
  ASSERT_TRUE(second->string().starts_with(prefix_b)) << *second;
  // Cuts the known prefix and the four characters of ".tmp" and reads what remains:
  // "a.json.4242.7.tmp" without "a.json.4242." is "7.tmp", which gives 7.
  const auto counter = [](const fs::path& path, std::size_t prefix) {
    const std::string rest = path.string().substr(prefix);
    return std::stoull(rest.substr(0, rest.size() - 4));
  };
  // The targets differ in name and in folder, yet the second number follows the first: the counter
  // belongs to the process, not to the target.
  EXPECT_EQ(counter(*second, prefix_b.size()), counter(*first, prefix_a.size()) + 1);
  EXPECT_EQ(dir.read(first->filename().string()), "1");
  EXPECT_FALSE(fs::exists(dir / "a.json")) << "the target is left to the caller's rename";
}

TEST(WriteNewFile, NeverWritesThroughWhatHasTheName) {
  TempDir dir;
  TempDir outside;
  dir.write("taken", "the user's");
  outside.write("elsewhere", "not ours");
  fs::create_directory(dir / "folder");
  std::vector<std::string> names = {"taken", "folder"};
  // Where the system makes no links the name is left out of the list, and the file and the folder
  // are still tried.
  if (plant_file_link(outside / "elsewhere", dir / "planted"))
    names.emplace_back("planted");
  // A link that leads nowhere yet: following it would create its target.
  if (plant_file_link(outside / "nowhere", dir / "dangling"))
    names.emplace_back("dangling");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    auto written = write_new_file(dir / name, "new");
    ASSERT_FALSE(written);
    // A dangling link counts as taken too: the name exists although nothing stands at its far end.
    EXPECT_EQ(written.error().kind, ErrorKind::AlreadyExists) << written.error().describe();
    EXPECT_EQ(written.error().operation, "create");
  }
  EXPECT_EQ(dir.read("taken"), "the user's");
  // A file called nowhere in this list would mean that the dangling link had been followed and its
  // target created.
  EXPECT_EQ(outside.list(), std::vector<std::string>{"elsewhere"});
  EXPECT_EQ(outside.read("elsewhere"), "not ours");
}

// Every name a save may take next is guessable, and something stands under each of the next few:
// links to a file elsewhere and to none yet, a file and a folder. The save passes over them all.
TEST(WriteTempFile, PassesOverEveryNameSomethingHas) {
  TempDir dir;
  TempDir outside;
  outside.write("elsewhere", "not ours");
  const fs::path target = dir / "settings.json";
  // Asking for a name uses up its counter, so the next save begins at last->counter + 1. The names
  // planted below start there; one number off and the save would find a free name before it met
  // them.
  const auto last = parse_temp_file_name(next_temp_file_path(target).filename().string());
  ASSERT_TRUE(last);
  const std::uint64_t pid = this_process_id();
  constexpr std::uint64_t kTaken = 8;
  std::vector<std::string> planted;
  for (std::uint64_t n = 1; n <= kTaken; ++n) {
    const fs::path name = temp_file_path(target, pid, last->counter + n);
    planted.push_back(name.filename().string());
    // Of the eight names the third is a file, the fourth a folder and the rest links. The first
    // link leads to a file that exists, the others to names that do not.
    if (n == 3) {
      test::write_file(name, "the user's");
    } else if (n == 4) {
      fs::create_directory(name);
    } else {
      const fs::path leads_to = n == 1 ? outside / "elsewhere" : outside / std::to_string(n);
      // Without links the row of taken names would have a gap, and the save would rightly stop
      // there, so the test has nothing to show and ends.
      if (!plant_file_link(leads_to, name))
        GTEST_SKIP() << "this system makes no links here";
    }
  }
  auto temp = write_temp_file(target, "new");
  ASSERT_TRUE(temp) << temp.error().describe();
  // With a last counter of 5 the names 6 to 13 are taken, and the save has to end at 14.
  EXPECT_EQ(*temp, temp_file_path(target, pid, last->counter + kTaken + 1));
  EXPECT_EQ(dir.read(temp->filename().string()), "new");
  // The list starts at index 0 for n == 1, so index 2 is the file planted at n == 3.
  EXPECT_EQ(dir.read(planted[2]), "the user's");
  EXPECT_EQ(outside.list(), std::vector<std::string>{"elsewhere"});
  EXPECT_EQ(outside.read("elsewhere"), "not ours");
}

// A name that cannot be made for another reason ends the save at once.
TEST(WriteTempFile, OtherFailuresAreNotPassedOver) {
  TempDir dir;
  FileCalls calls = system_file_calls();
  int flushes = 0;
  // The flush comes after the temporary file was created, so this failure has nothing to do with a
  // taken name.
  calls.sync = [&](NativeFile) {
    ++flushes;
    return fail_file_call(kIoErrorCode);
  };
  const ScopedFileCalls failing(calls);
  auto temp = write_temp_file(dir / "settings.json", "new");
  ASSERT_FALSE(temp);
  EXPECT_EQ(temp.error().os_code, kIoErrorCode);
  // A second flush would mean that the save had gone on to the next counter, as it does for a
  // taken name.
  EXPECT_EQ(flushes, 1);
  // The file already existed when its flush failed, so the save has to remove it again before it
  // returns.
  EXPECT_TRUE(dir.list().empty());
}

// The steps of a replace that keeps the old file, each made to fail in turn: the target stays as
// it was and the kept name free.
TEST(ReplaceKeepingOld, KeepsTheOldFileUntilItIsPutBackOrDropped) {
  TempDir dir;
  dir.write("program", "old");
  dir.write("fresh", "new");
  // The arguments are the new file, the target and the name under which the old target is kept.
  ASSERT_TRUE(replace_keeping_old(dir / "fresh", dir / "program", dir / "kept"));
  EXPECT_EQ(dir.read("program"), "new");
  EXPECT_EQ(dir.read("kept"), "old");
  ASSERT_TRUE(put_back_kept_file(dir / "kept", dir / "program"));
  EXPECT_EQ(dir.read("program"), "old");
  // Neither fresh nor kept is left: the replace used up the one name and the putting back used up
  // the other.
  EXPECT_EQ(dir.list(), std::vector<std::string>{"program"});

  dir.write("fresh", "new");
  ASSERT_TRUE(replace_keeping_old(dir / "fresh", dir / "program", dir / "kept"));
  drop_kept_file(dir / "kept");
  // Whether the kept name is free right after the drop depends on the system. The new program is
  // in place either way.
  EXPECT_EQ(dir.list(), test::kDroppedKeptFileStays ? (std::vector<std::string>{"kept", "program"})
                                                    : std::vector<std::string>{"program"});
}

TEST(ReplaceKeepingOld, AFailedStepLeavesTheTargetAndFreesTheKeptName) {
  // The renames and links of the exchange, in order: the keep's, then the replace's.
  for (const KeepStep failing : {KeepStep::Keep, KeepStep::Replace}) {
    SCOPED_TRACE(failing == KeepStep::Keep ? "keep" : "replace");
    TempDir dir;
    dir.write("program", "old");
    dir.write("fresh", "new");
    int moves = 0;
    // The keep is the first move and the replace the second, so failing move 2 strikes when the
    // old file already has its kept name.
    const int failing_move = failing == KeepStep::Keep ? 1 : 2;
    FileCalls calls = system_file_calls();
    // Wraps a call so that it shares one count with the other wrapped calls. The test therefore
    // need not know whether a step is done by a link or by a rename.
    const auto counted = [&](std::function<int(FileCalls::Path, FileCalls::Path)> call) {
      // `call` is captured by value because the parameter is gone once counted returns, while
      // moves and failing_move outlive the wrappers and are shared by reference.
      return [&, call](FileCalls::Path from, FileCalls::Path to) {
        // Just the one move fails. Later ones reach the system again, so whatever the exchange
        // does to undo its first step can succeed.
        return ++moves == failing_move ? fail_file_call(kIoErrorCode) : call(from, to);
      };
    };
    calls.link = counted(calls.link);
    calls.rename_noreplace = counted(calls.rename_noreplace);
    calls.rename = counted(calls.rename);
    std::expected<void, KeepFailure> replaced;
    {
      // The inner scope ends the replaced calls before the folder is looked at.
      const ScopedFileCalls scoped(calls);
      replaced = replace_keeping_old(dir / "fresh", dir / "program", dir / "kept");
    }
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error().step, failing);
    EXPECT_EQ(replaced.error().error.os_code, kIoErrorCode);
    EXPECT_FALSE(replaced.error().put_back);
    EXPECT_EQ(dir.read("program"), "old");
    // The new file is still there under its own name after either failure, so a caller loses
    // neither version.
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"fresh", "program"}));
  }
}

TEST(WriteFileAtomic, CreatesFoldersAndReplacesTheTarget) {
  TempDir dir;
  const fs::path target = dir / "state/news/read.json";
  // Neither state nor news exists yet; the first write makes both, and the second finds them there
  // along with an old file to replace.
  ASSERT_TRUE(write_file_atomic(target, "old"));
  ASSERT_TRUE(write_file_atomic(target, "new content"));
  EXPECT_EQ(dir.read("state/news/read.json"), "new content");
  // A temporary file would stand in this same folder, so a list of one name also shows that none
  // was left.
  EXPECT_EQ(dir.list("state/news"), std::vector<std::string>{"read.json"});
}

TEST(WriteFileAtomic, FailedRenameLeavesTheTargetAndNoTemporaryFile) {
  TempDir dir;
  // A target that cannot be replaced by a file: a folder with content of its own.
  dir.write("settings.json/keep", "kept");
  // The temporary file goes beside the target, in a folder that can be written, so the save gets
  // as far as the rename and fails only there.
  auto result = write_file_atomic(dir / "settings.json", "{}\n");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().os_code, kIsFolderCode);
  EXPECT_EQ(dir.read("settings.json/keep"), "kept");
  EXPECT_EQ(dir.list(), std::vector<std::string>{"settings.json"});
}

TEST(WriteFileAtomic, FailedCreateLeavesNoTemporaryFile) {
  TempDir dir;
  // The folder that would hold the target is a file, so neither folder nor temporary file can be
  // made.
  dir.write("state", "not a folder");
  auto result = write_file_atomic(dir / "state/launch.json", "{}");
  ASSERT_FALSE(result);
  EXPECT_EQ(dir.read("state"), "not a folder");
  EXPECT_FALSE(has_temp_file(dir.list()));
}

TEST(WriteFileAtomic, TargetWithoutParentFails) {
  // The root has no folder above it where a temporary file could stand. The failure is told in a
  // text of the code's own, under the kind Other.
  auto result = write_file_atomic("/", "x");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ErrorKind::Other);
  EXPECT_EQ(result.error().text, "no parent");
}

TEST(ReadFileLimited, ReadsAtMostOneByteOverTheLimit) {
  TempDir dir;
  struct Case {
    std::size_t size;
    std::size_t expected;
  };
  const std::uint64_t max = 1000;
  // The one extra byte lets a caller tell a file that just fits from one that is too large without
  // reading the rest: 1000 bytes give 1000, while 1001 and 70000 bytes both give 1001.
  for (const Case c :
       {Case{0, 0}, Case{999, 999}, Case{1000, 1000}, Case{1001, 1001}, Case{70000, 1001}}) {
    dir.write("f", std::string(c.size, 'x'));
    auto bytes = read_file_limited(dir / "f", max);
    // Both layers must hold a value even at size 0: an empty file is an empty text, which is not
    // the same as no file.
    ASSERT_TRUE(bytes && *bytes) << c.size;
    EXPECT_EQ((*bytes)->size(), c.expected) << c.size;
  }
}

TEST(ReadFileLimited, MissingFileIsNoneAndOtherFailuresAreErrors) {
  TempDir dir;
  auto missing = read_file_limited(dir / "nothing", 10);
  ASSERT_TRUE(missing);
  // The outer value says that the look succeeded, the inner one that there was nothing to read.
  EXPECT_FALSE(*missing);

  fs::create_directory(dir / "folder");
  auto folder = read_file_limited(dir / "folder", 10);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().os_code, kIsFolderCode);
  EXPECT_EQ(folder.error().text, test::is_folder_text());
}

// A file where one of the path's folders belongs hides whatever was there: the read fails rather
// than answer that nothing is stored, which would start the record anew over the damage.
TEST(ReadFileLimited, AFileWhereAFolderBelongsIsAnError) {
  TempDir dir;
  test::write_file(dir / "state", "not a folder");
  // In the first path the file is the direct parent; in the second another name lies between, so
  // the file is met further up.
  for (const fs::path& path : {dir / "state" / "revisions.json", dir / "state" / "a" / "b.json"}) {
    const auto read = read_file_limited(path, 10);
    EXPECT_FALSE(read) << path_text(path);
  }
}

TEST(RemoveFileIfExists, MissingFileCountsAsSuccess) {
  TempDir dir;
  EXPECT_TRUE(remove_file_if_exists(dir / "gone"));
  dir.write("there", "x");
  EXPECT_TRUE(remove_file_if_exists(dir / "there"));
  EXPECT_TRUE(dir.list().empty());
}

TEST(CreateNewFile, NeverTouchesAnExistingFile) {
  TempDir dir;
  auto created = create_new_file(dir / "f", "first");
  ASSERT_TRUE(created);
  EXPECT_TRUE(*created);
  auto again = create_new_file(dir / "f", "second");
  // A taken name is a success that holds false here, whereas write_new_file reports it as an
  // AlreadyExists error. Callers have to check both layers.
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
  EXPECT_EQ(dir.read("f"), "first");
}

TEST(WriteFileAtomic, FlushesTheDataBeforeTheRename) {
  TempDir dir;
  const fs::path target = dir / "settings.json";
  ASSERT_TRUE(write_file_atomic(target, "old"));
  int flushes = 0;
  std::string target_at_flush;
  FileCalls calls = system_file_calls();
  // The system's own sync is copied into the lambda before the member is replaced. Calling
  // calls.sync from inside would lead back to the lambda itself.
  calls.sync = [&, sync = calls.sync](NativeFile file) {
    ++flushes;
    // Reads the target in the middle of the save, at the moment of the flush, which is the one way
    // to see the order of the steps.
    target_at_flush = dir.read("settings.json");
    return sync(file);
  };
  {
    const ScopedFileCalls scoped(calls);
    ASSERT_TRUE(write_file_atomic(target, "new"));
  }
  EXPECT_EQ(flushes, 1);
  // With the rename first this would read "new", and a power cut between the two steps could leave
  // the target's name on data that never reached the disk.
  EXPECT_EQ(target_at_flush, "old");
  EXPECT_EQ(dir.read("settings.json"), "new");
}

TEST(WriteFileAtomic, FailedFlushLeavesTheTargetAndNoTemporaryFile) {
  TempDir dir;
  const fs::path target = dir / "settings.json";
  ASSERT_TRUE(write_file_atomic(target, "old"));
  FileCalls calls = system_file_calls();
  // Set up only after the first save, which needs a working flush to put the old content in place.
  calls.sync = [](NativeFile) { return fail_file_call(kIoErrorCode); };
  const ScopedFileCalls scoped(calls);
  auto result = write_file_atomic(target, "new");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().os_code, kIoErrorCode);
  EXPECT_EQ(result.error().operation, "flush");
  // The flush works on the temporary file, so the error names that one: the target's path, a dot,
  // then the process id and counter.
  EXPECT_TRUE(result.error().path.starts_with(target.string() + ".")) << result.error().path;
  EXPECT_EQ(dir.read("settings.json"), "old");
  EXPECT_EQ(dir.list(), std::vector<std::string>{"settings.json"});
}

TEST(PlatformError, SystemErrorsNameTheOperationAndTheFile) {
  TempDir dir;
  dir.write("folder/inside", "x");
  dir.write("plain", "x");
  struct Case {
    const char* name;
    std::expected<void, PlatformError> result;
    const char* operation;
    fs::path path;
  };
  // The calls run while the table is being built, so the files they trip over have to be written
  // before it. Each error names the path its step worked on: for plain/f that is plain, the folder
  // that could not be made, and for the failed rename it is the target, not the temporary file.
  const Case cases[] = {
      {"rename over a folder", write_file_atomic(dir / "folder", "x"), "rename", dir / "folder"},
      {"folder below a file", write_file_atomic(dir / "plain/f", "x"), "create folder",
       dir / "plain"},
      {"remove a folder", remove_file_if_exists(dir / "folder"), "remove", dir / "folder"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.result) << c.name;
    EXPECT_EQ(c.result.error().operation, c.operation) << c.name;
    EXPECT_EQ(c.result.error().path, c.path.string()) << c.name;
    EXPECT_EQ(c.result.error().describe(),
              std::string(c.operation) + " " + c.path.string() + ": " + c.result.error().text)
        << c.name;
  }
  auto read = read_file_whole(dir / "folder");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().os_code, kIsFolderCode);
  // Systems refuse a folder at different steps. Linux opens it and fails the read, so the expected
  // step comes from the system's own test file.
  EXPECT_EQ(read.error().operation, test::kFolderReadFailingStep);
  EXPECT_EQ(read.error().text, test::is_folder_text());
}

TEST(CreateFileIfMissing, CreatesAnEmptyFileAndKeepsAnExistingOne) {
  TempDir dir;
  ASSERT_TRUE(create_file_if_missing(dir / "new"));
  EXPECT_TRUE(fs::is_regular_file(dir / "new"));
  EXPECT_EQ(dir.read("new"), "");
  dir.write("kept", "line\n");
  ASSERT_TRUE(create_file_if_missing(dir / "kept"));
  // The existing file must be opened without truncating it, or its line would be gone.
  EXPECT_EQ(dir.read("kept"), "line\n");
}

// The failures carry the system's own code and text (a Win32 code on Windows, not the C library's
// errno).
TEST(CreateFileIfMissing, FailsWithTheSystemsError) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  struct Case {
    fs::path path;
    int code;
  };
  for (const Case& c :
       {Case{dir / "missing" / "file", kPathMissingCode}, Case{dir / "folder", kIsFolderCode}}) {
    auto made = create_file_if_missing(c.path);
    ASSERT_FALSE(made) << c.path;
    // Whole errors are compared, so the code, the operation, the path and the text must all be
    // those that from_system_code gives for this failure.
    EXPECT_EQ(made.error(), PlatformError::from_system_code(c.code, "open", path_text(c.path)))
        << made.error().describe();
  }
  // Unlike write_file_atomic, this call does not make the folders above the file.
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(PublishNewFile, NeverReplacesAndWorksWithoutTheNoReplaceRename) {
  // The second round takes the no-replace rename away, which makes the call reach the same results
  // by other means. It runs only where the system may really lack that rename.
  for (const bool no_replace_rename : {true, false}) {
    if (!no_replace_rename && !test::kNoReplaceRenameMayBeMissing)
      continue;
    TempDir dir;
    FileCalls calls = system_file_calls();
    if (!no_replace_rename)
      calls.rename_noreplace = [](FileCalls::Path, FileCalls::Path) {
        // EINVAL is what Linux answers when the file system does not support the rename's flag.
        return fail_file_call(EINVAL);
      };
    const ScopedFileCalls scoped(calls);
    dir.write("taken", "the user's");
    dir.write("a", "A");
    dir.write("b", "B");
    auto refused = publish_new_file(dir / "a", dir / "taken");
    ASSERT_TRUE(refused) << no_replace_rename;
    // As with create_new_file, a taken name is a success that holds false, not an error.
    EXPECT_FALSE(*refused);
    auto published = publish_new_file(dir / "b", dir / "free");
    ASSERT_TRUE(published) << no_replace_rename;
    EXPECT_TRUE(*published);
    EXPECT_EQ(dir.read("taken"), "the user's");
    EXPECT_EQ(dir.read("free"), "B");
    // File a is gone although its publishing was refused: the call uses up its source in both
    // outcomes, so a caller cannot try again with the same file.
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"free", "taken"})) << no_replace_rename;
  }
}

TEST(HeldFile, TellsWhetherThePathStillNamesTheFileRead) {
  TempDir dir;
  // Replacing doc below needs a file system that allows it while the file is held open; otherwise
  // the save itself would fail.
  if (!replaces_open_files(dir))
    GTEST_SKIP() << "this file system refuses to replace a file that is held open";
  dir.write("doc", "first");
  auto held = HeldFile::open(dir / "doc");
  ASSERT_TRUE(held && *held);
  EXPECT_EQ((*held)->read_limited(100), "first");
  EXPECT_TRUE((*held)->still_named_by(dir / "doc"));
  ASSERT_TRUE(write_file_atomic(dir / "doc", "second"));
  // The atomic save puts a different file under the name. The handle still belongs to the first
  // one, so the path no longer names what was read.
  EXPECT_FALSE((*held)->still_named_by(dir / "doc"));
  // The text is still that of the replaced file, and it starts at the beginning again although the
  // earlier read went to the end. A limit of 2 gives three bytes, the one extra byte telling that
  // there is more.
  EXPECT_EQ((*held)->read_limited(2), "fir");

  auto missing = HeldFile::open(dir / "nothing");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
}

// A tests' folder goes while a file in it is still held open, as the log's file is while the log
// writer appends a line: the removal ends, and the file stays readable through its handle.
TEST(HeldFile, ItsFolderIsRemovedWhileItIsHeld) {
  // Declared outside the block so that the handle outlives the folder, which is removed at the
  // closing brace.
  std::optional<HeldFile> held;
  {
    const TempDir dir;
    held.emplace(test::write_held_file(dir / "data/logs/launcher.log", "line\n"));
  }
  EXPECT_EQ(held->read_limited(100), "line\n");
}

TEST(TempFileName, OnlyTheLaunchersOwnPattern) {
  struct Case {
    const char* name;
    std::optional<TempFileName> parsed;
  };
  // The numbers are found from the end, since a target's name may hold dots itself, as
  // main.json.sig does. A name is refused if nothing stands before the numbers, if one of them is
  // missing, empty or signed, or if the ending is in capitals. 18446744073709551616 is 2^64, one
  // more than fits, and is refused rather than wrapped round to 0.
  const Case cases[] = {
      {"settings.json.4242.0.tmp", TempFileName{4242, 0}},
      {"main.json.sig.7.18446744073709551615.tmp", TempFileName{7, 18446744073709551615ULL}},
      {"x.1.2.tmp", TempFileName{1, 2}},
      {".1.2.tmp", std::nullopt},
      {"settings.json.4242.tmp", std::nullopt},
      {"settings.json.42a.0.tmp", std::nullopt},
      {"settings.json.4242.0.TMP", std::nullopt},
      {"settings.json.4242..tmp", std::nullopt},
      {"settings.json.18446744073709551616.0.tmp", std::nullopt},
      {"settings.json.+4.0.tmp", std::nullopt},
      {"settings.json", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parse_temp_file_name(c.name), c.parsed) << c.name;
}

TEST(RemoveStaleTempFiles, OnlyRegularFilesOfProcessesThatAreGone) {
  TempDir dir;
  const std::string dead = std::to_string(test::dead_process_id());
  const std::string alive = std::to_string(this_process_id());
  // Kept in a variable until the end of the test because the process is only sure to run while
  // `held` is.
  const test::RunningProcess other = test::another_running_process();
  const std::string always = std::to_string(other.id);
  dir.write("settings.json." + dead + ".3.tmp", "cut");
  dir.write("catalog.json.sig." + dead + ".4.tmp", "cut");
  dir.write("settings.json." + alive + ".0.tmp", "being written");
  dir.write("settings.json." + always + ".0.tmp", "another process's");
  // Has a single number where the pattern wants two, so it stays although its process is gone.
  dir.write("notes." + dead + ".tmp", "not our pattern");
  dir.write("settings.json", "{}");
  // The folder and the link below bear names that match the pattern and a process that is gone, so
  // only their kind keeps them. The link leads to a regular file, so it must be judged as a link
  // and not by its target.
  fs::create_directory(dir / ("folder." + dead + ".5.tmp"));
  const std::string link = "link." + dead + ".6.tmp";
  const bool linked = make_file_link(dir / "settings.json", dir / link);

  // The two are the cut files of settings.json and catalog.json.sig.
  EXPECT_EQ(remove_stale_temp_files(dir.path()), 2U);
  std::vector<std::string> left{
      "folder." + dead + ".5.tmp",
      "notes." + dead + ".tmp",
      "settings.json",
      "settings.json." + always + ".0.tmp",
      "settings.json." + alive + ".0.tmp",
  };
  if (linked)
    left.push_back(link);
  // Where the names with process ids fall in the order depends on the digits of those ids, which
  // change from run to run.
  std::ranges::sort(left);
  EXPECT_EQ(dir.list(), left);
  // A folder that is not there has nothing to remove and counts as zero.
  EXPECT_EQ(remove_stale_temp_files(dir / "missing"), 0U);
}

// A process that has ended writes no more, even while its parent still holds its id (here before
// it collects the child, on Windows while a handle is open).
TEST(RemoveStaleTempFiles, AProcessThatEndedIsGoneWhileItsIdIsHeld) {
  TempDir dir;
  // The child's output goes to a folder of its own, so that the list of `dir` below can be empty.
  const TempDir output;
  test::Program ended({KOVRA_SCRIPTED_CHILD}, {}, output / "child.out");
  const auto pid = static_cast<std::uint64_t>(ended.pid());
  // Waits for the end without collecting the child. On POSIX it then remains as a zombie whose id
  // still answers a signal check, so a look at the id alone would take it for running.
  ASSERT_EQ(process_ended(pid, std::chrono::seconds(120)), true);
  dir.write("settings.json." + std::to_string(pid) + ".0.tmp", "cut");
  EXPECT_EQ(remove_stale_temp_files(dir.path()), 1U);
  EXPECT_EQ(dir.list(), std::vector<std::string>{});
  EXPECT_EQ(ended.wait(std::chrono::seconds(120)), 0) << "collected only now";
}

// ---- folders and entries -----------------------------------------------------------------------

std::vector<std::string> names_of(const std::vector<FolderEntry>& entries) {
  std::vector<std::string> names;
  for (const FolderEntry& entry : entries)
    names.push_back(entry.name);
  std::ranges::sort(names);
  return names;
}

// The pointer leads into `entries` and is good only while that list lives unchanged; it is null
// when no entry has the name.
const FolderEntry* entry_named(const std::vector<FolderEntry>& entries, std::string_view name) {
  const auto found = std::ranges::find(entries, name, &FolderEntry::name);
  return found == entries.end() ? nullptr : &*found;
}

TEST(ListFolder, EveryEntryWithItsKindSizeAndWriteTime) {
  TempDir dir;
  // Five seconds of slack, in nanoseconds, because a file system may stamp times more coarsely
  // than the clock or a little behind it.
  const std::int64_t before = wall_clock_ns() - 5'000'000'000;
  const std::string name = test::chars(U"J\u00FCrgen \u4E2D.txt");
  test::write_file(dir / "box" / text_path(name), "abc");
  dir.write("box/sub/inner", "x");
  const bool linked = make_file_link(dir / "box" / text_path(name), dir / "box" / "link");

  auto entries = list_folder(dir / "box");
  ASSERT_TRUE(entries) << entries.error().describe();
  std::vector<std::string> wanted = {name, "sub"};
  if (linked)
    wanted.push_back("link");
  std::ranges::sort(wanted);
  EXPECT_EQ(names_of(*entries), wanted);
  const FolderEntry* file = entry_named(*entries, name);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->path, dir / "box" / text_path(name));
  EXPECT_EQ(file->info.kind, EntryKind::File);
  EXPECT_EQ(file->info.size, 3U);
  EXPECT_GT(file->info.modified_ns, before);
  EXPECT_EQ(entry_named(*entries, "sub")->info.kind, EntryKind::Folder);
  if (linked)
    EXPECT_EQ(entry_named(*entries, "link")->info.kind, EntryKind::Link);

  // The visit stops when asked.
  int visited = 0;
  // The visitor returns true to go on. At the first entry 1 < 1 is false, so the visit ends there
  // though more entries follow, and being stopped still counts as success.
  ASSERT_TRUE(visit_folder(dir / "box", [&](const FolderEntry&) { return ++visited < 1; }));
  EXPECT_EQ(visited, 1);
  // The path goes into sub, up and into sub again, so it must list the same folder as the short
  // path would.
  auto empty = list_folder(dir / "box" / "sub" / ".." / "sub");
  ASSERT_TRUE(empty);
  EXPECT_EQ(names_of(*empty), std::vector<std::string>{"inner"});
}

// A listing that fails is an error that names the folder, never an empty list, nor the listing of
// some other folder.
TEST(ListFolder, AFolderThatCannotBeListedIsAnError) {
  TempDir dir;
  dir.write("plain", "x");
  auto missing = list_folder(dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is_not_found()) << missing.error().describe();
  EXPECT_EQ(missing.error().operation, "list");
  EXPECT_EQ(missing.error().path, path_text(dir / "missing"));
  EXPECT_FALSE(list_folder(dir / "plain"));
  EXPECT_FALSE(list_folder(dir / "plain" / "below"));
}

// What the name is (links followed or not); none when nothing is there. A look that fails fails
// the test.
std::optional<EntryKind> kind_at(const fs::path& path, bool follow) {
  // The two calls differ only at a link: target_info tells of what it leads to, entry_info of the
  // link itself.
  const auto info = follow ? target_info(path) : entry_info(path);
  if (!info) {
    ADD_FAILURE() << info.error().describe();
    return std::nullopt;
  }
  return *info ? std::optional((*info)->kind) : std::nullopt;
}

TEST(EntryInfo, TheNameItselfOrWhatItLeadsTo) {
  TempDir dir;
  dir.write("file", "12345");
  fs::create_directory(dir / "folder");
  EXPECT_EQ(kind_at(dir / "missing", false), std::nullopt);
  // A missing folder on the way also means that nothing is there; it is not an error.
  EXPECT_EQ(kind_at(dir / "missing" / "below", true), std::nullopt);
  EXPECT_EQ(kind_at(dir / "file", false), EntryKind::File);
  EXPECT_EQ(kind_at(dir / "file", true), EntryKind::File);
  EXPECT_EQ(entry_info(dir / "file").value()->size, 5U);
  EXPECT_EQ(target_info(dir / "file").value()->size, 5U);
  EXPECT_EQ(kind_at(dir / "folder", false), EntryKind::Folder);
  EXPECT_TRUE(is_regular_file_at(dir / "file"));
  EXPECT_FALSE(is_regular_file_at(dir / "folder"));
  EXPECT_TRUE(is_folder_at(dir / "folder"));
  // These two answer a plain bool, so a missing name is simply false.
  EXPECT_FALSE(is_folder_at(dir / "missing"));

  if (make_file_link(dir / "file", dir / "file-link")) {
    EXPECT_EQ(kind_at(dir / "file-link", false), EntryKind::Link);
    EXPECT_EQ(kind_at(dir / "file-link", true), EntryKind::File);
    EXPECT_TRUE(is_regular_file_at(dir / "file-link"));
    // With its target removed the link still exists as a name, but following it finds nothing.
    fs::remove(dir / "file");
    EXPECT_EQ(kind_at(dir / "file-link", false), EntryKind::Link);
    EXPECT_EQ(kind_at(dir / "file-link", true), std::nullopt);
  }
  if (test::make_folder_link(dir / "folder", dir / "folder-link")) {
    EXPECT_EQ(kind_at(dir / "folder-link", false), EntryKind::Link);
    EXPECT_EQ(kind_at(dir / "folder-link", true), EntryKind::Folder);
  }
}

// A file anything else could stand in for is read only as the regular file itself, within its
// limit; what stands there otherwise is an error that says what it is.
TEST(ReadRegularFileLimited, OnlyTheRegularFileItselfWithinTheLimit) {
  TempDir dir;
  dir.write("file", "12345");
  fs::create_directory(dir / "folder");
  // Folds the outcomes into one text, so that each check below compares the content, "none" or the
  // error with its path in a single line.
  const auto text_of = [](const fs::path& path, std::uint64_t max) -> std::string {
    const auto read = read_regular_file_limited(path, max);
    if (!read)
      return "error: " + read.error().text + " (" + read.error().path + ")";
    return *read ? **read : "none";
  };
  EXPECT_EQ(text_of(dir / "missing", 10), "none");
  EXPECT_EQ(text_of(dir / "file", 10), "12345");
  // The limit is inclusive: five bytes fit a limit of 5. At 4 the call fails, where
  // read_file_limited would hand back the bytes up to one over the limit.
  EXPECT_EQ(text_of(dir / "file", 5), "12345");
  EXPECT_EQ(text_of(dir / "file", 4),
            "error: larger than 4 bytes (" + path_text(dir / "file") + ")");
  EXPECT_EQ(text_of(dir / "folder", 10),
            "error: not a regular file (" + path_text(dir / "folder") + ")");
  if (make_file_link(dir / "file", dir / "file-link")) {
    EXPECT_EQ(text_of(dir / "file-link", 10),
              "error: a link, which is not followed (" + path_text(dir / "file-link") + ")");
  }
  if (!test::make_folder_junction(dir / "folder", dir / "folder-link"))
    GTEST_SKIP() << "this system makes no folder link that shows as one";
  // Wine opens the folder that a link of its system leads to, though the name shows as a link:
  // it is no regular file all the same.
  if (test::running_under_wine())
    GTEST_SKIP() << "Wine opens what a link leads to: " << text_of(dir / "folder-link", 10);
  EXPECT_EQ(text_of(dir / "folder-link", 10),
            "error: a link, which is not followed (" + path_text(dir / "folder-link") + ")");
}

// Windows tells a link by its reparse-point attribute, folder or not (a junction is both); these
// are attributes as the system reports them.
TEST(EntryInfo, WindowsAttributesOfRecordedEntries) {
  struct Case {
    std::uint32_t attributes;
    EntryKind kind;
  };
  // The folder bit is 0x10 and the reparse-point bit 0x400, and the latter decides first: 0x410
  // has both and is a link. The other bits change nothing, so 0x16, which is 0x10 with hidden and
  // system, is still a folder. The function takes a plain number, so the table is checked on any
  // system.
  const Case cases[] = {
      {0x20, EntryKind::File},    // archive
      {0x80, EntryKind::File},    // normal
      {0x21, EntryKind::File},    // read-only archive
      {0x10, EntryKind::Folder},  // folder
      {0x16, EntryKind::Folder},  // hidden system folder
      {0x410, EntryKind::Link},   // junction, or a symbolic link to a folder
      {0x420, EntryKind::Link},   // symbolic link to a file
      {0x400, EntryKind::Link},   // reparse point alone
      {0x2410, EntryKind::Link},  // not indexed, linked folder
  };
  for (const Case& c : cases)
    EXPECT_EQ(entry_kind_of_windows_attributes(c.attributes), c.kind) << c.attributes;
}

TEST(MoveEntry, ToAFreeNameOnly) {
  TempDir dir;
  dir.write("a", "A");
  dir.write("taken", "T");
  dir.write("folder/inside", "I");
  ASSERT_TRUE(move_entry(dir / "a", dir / "b"));
  EXPECT_EQ(dir.read("b"), "A");
  // A plain POSIX rename would replace the target without a word, so the move has to refuse a
  // taken name and leave both files as they were.
  auto refused = move_entry(dir / "b", dir / "taken");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::AlreadyExists) << refused.error().describe();
  EXPECT_EQ(refused.error().operation, "move");
  EXPECT_EQ(dir.read("taken"), "T");
  EXPECT_EQ(dir.read("b"), "A");
  ASSERT_TRUE(move_entry(dir / "folder", dir / "moved"));
  EXPECT_EQ(dir.read("moved/inside"), "I");
  EXPECT_TRUE(move_entry(dir / "gone", dir / "c").error().is_not_found());
}

TEST(RemoveTree, RemovesAllBelowButNeverWhatALinkLeadsTo) {
  TempDir dir;
  dir.write("tree/a/b/c", "x");
  dir.write("tree/d", "y");
  dir.write("kept/file", "z");
  // The link lies deep inside the tree, where the removal has to delete it as a name and not walk
  // through it into kept.
  const bool linked = test::make_folder_link(dir / "kept", dir / "tree" / "a" / "link");
  ASSERT_TRUE(remove_tree(dir / "tree"));
  EXPECT_EQ(dir.list(), std::vector<std::string>{"kept"});
  // Holds with or without the link; `linked` is printed only to tell which of the two was tried.
  EXPECT_EQ(dir.read("kept/file"), "z") << linked;
  // A tree that is already gone counts as removed.
  EXPECT_TRUE(remove_tree(dir / "tree"));
  // A single file is accepted as well, and the folder that held it stays.
  ASSERT_TRUE(remove_tree(dir / "kept" / "file"));
  EXPECT_EQ(dir.list("kept"), std::vector<std::string>{});
}

// A folder that cannot be made reports the system's own code with the system's text for it (on
// Windows a Win32 code, never the C library's errno read as one).
TEST(CreateFolders, FailuresCarryTheSystemsOwnCodeAndText) {
  TempDir dir;
  dir.write("plain", "x");
  // In the first case the name itself is a file; in the second the file stands two levels above
  // the folder asked for.
  for (const fs::path& folder : {dir / "plain", dir / "plain" / "below" / "deeper"}) {
    auto made = create_folders(folder);
    ASSERT_FALSE(made) << folder;
    EXPECT_NE(made.error().os_code, 0) << made.error().describe();
    // The code differs by system, so it is taken from the failure itself, and the check is that
    // the text belongs to that code. The path is the folder asked for, not the part of it where
    // the making got stuck.
    EXPECT_EQ(made.error(), PlatformError::from_system_code(made.error().os_code, "create folder",
                                                            path_text(folder)))
        << made.error().describe();
  }
  ASSERT_TRUE(create_folders(dir / "new" / "and" / "deeper"));
  // Folders that already exist count as made, so the call can be repeated.
  ASSERT_TRUE(create_folders(dir / "new" / "and" / "deeper"));
  EXPECT_TRUE(is_folder_at(dir / "new" / "and" / "deeper"));
}

TEST(HeldFile, ReadsAtAnyOffsetAndShortOnlyAtTheEnd) {
  TempDir dir;
  dir.write("doc", "0123456789");
  auto held = HeldFile::open(dir / "doc");
  ASSERT_TRUE(held && *held);
  // The size of the buffer is the number of bytes asked for in each read.
  char buffer[4];
  EXPECT_EQ((*held)->read_at(3, buffer), 4U);
  EXPECT_EQ(std::string_view(buffer, 4), "3456");
  // Of the ten bytes only two lie beyond offset 8, so the count falls short, and only that much of
  // the buffer belongs to this read.
  EXPECT_EQ((*held)->read_at(8, buffer), 2U);
  EXPECT_EQ(std::string_view(buffer, 2), "89");
  // Offset 10 is exactly the end: zero bytes, not an error.
  EXPECT_EQ((*held)->read_at(10, buffer), 0U);
  // Going back to the start after the end shows that a read depends on its offset alone, not on
  // where the last one stopped.
  EXPECT_EQ((*held)->read_at(0, buffer), 4U);
  EXPECT_EQ(std::string_view(buffer, 4), "0123");
}

}  // namespace
}  // namespace kovra::platform
