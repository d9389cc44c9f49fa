/*
 * Checks how a document and its detached signature are stored as two files, and how the passports,
 * the servers list and left-over temporary files of a data directory are handled. A save involves
 * three names: the body, the signature beside it as .sig, and a .saving marker whose presence
 * makes a read answer that nothing is stored. The signature is renamed into place before the body,
 * so failures and kills are provoked around these steps to check that a read does not return a
 * mismatched pair. Reads answer in two layers, a result for failure and an optional for absence.
 */
#include "platform/storage/data_dir.h"

#include <gtest/gtest.h>

#include "platform/storage/files.h"
#include "tests/support/child_process.h"
#include "tests/support/file_failures.h"
#include "tests/support/file_links.h"
#include "tests/support/kill_points.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The stored pair, none when there is no copy; a read error fails the test.
std::optional<SignedFile> stored(const fs::path& path) {
  // An absent copy is a successful read holding nothing, so only a real read error is reported
  // here. After such an error the caller still gets an empty optional and goes on to its own
  // comparison.
  auto read = read_signed_file(path);
  if (!read) {
    ADD_FAILURE() << read.error().describe();
    return std::nullopt;
  }
  return *read;
}

TEST(SignatureFilePath, AppendsSigToTheLastComponent) {
  // The suffix is added after .json and does not replace it, so body and signature share a folder
  // and sort next to each other.
  EXPECT_EQ(signature_file_path("/d/catalog.json"), fs::path("/d/catalog.json.sig"));
  EXPECT_EQ(signature_file_path("/d/state/passports/main.json"),
            fs::path("/d/state/passports/main.json.sig"));
}

TEST(PassportFileName, OnlyWellFormedIdsHaveAFile) {
  struct Case {
    std::string id;
    std::optional<std::string> name;
  };
  // 64 characters are the longest id accepted. The names con, NUL, Aux, prn, com1 and LPT9 are
  // Windows devices, refused whatever their case and on other systems too, while com, com10 and
  // console merely resemble them and get a file.
  const Case cases[] = {
      {"main", "main.json"},
      {"Main_1-b", "Main_1-b.json"},
      {std::string(64, 'a'), std::string(64, 'a') + ".json"},
      {std::string(65, 'a'), std::nullopt},
      {"", std::nullopt},
      {"a/b", std::nullopt},
      {"..", std::nullopt},
      {"a b", std::nullopt},
      {"s\xC3\xA9rver", std::nullopt},
      {"con", std::nullopt},
      {"NUL", std::nullopt},
      {"Aux", std::nullopt},
      {"prn", std::nullopt},
      {"com1", std::nullopt},
      {"LPT9", std::nullopt},
      {"com", "com.json"},
      {"com10", "com10.json"},
      {"console", "console.json"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(passport_file_name(c.id), c.name) << c.id;
}

TEST(ReadSignedFile, AnswersForMissingBodyMissingSignatureAndBoth) {
  TempDir dir;
  auto missing = read_signed_file(dir / "catalog.json");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);

  dir.write("catalog.json", "body");
  auto unsigned_file = read_signed_file(dir / "catalog.json");
  ASSERT_TRUE(unsigned_file && *unsigned_file);
  // A missing signature is no read error: the body is handed over with an empty sig, and it is
  // left to the caller to notice.
  EXPECT_EQ(**unsigned_file, (SignedFile{"body", std::nullopt}));

  dir.write("catalog.json.sig", "sig");
  auto signed_file = read_signed_file(dir / "catalog.json");
  ASSERT_TRUE(signed_file && *signed_file);
  EXPECT_EQ(**signed_file, (SignedFile{"body", "sig"}));
}

TEST(ReadSignedFile, CutsBothFilesOneByteOverTheLimit) {
  TempDir dir;
  dir.write("catalog.json", std::string(70000, 'b'));
  dir.write("catalog.json.sig", std::string(65537, 's'));
  auto file = read_signed_file(dir / "catalog.json");
  ASSERT_TRUE(file && *file);
  // The 70000 bytes are cut to 65537, one more than the limit of 65536, so the size alone tells
  // that the file was too large. The signature has exactly that size on disk and comes back whole.
  EXPECT_EQ((*file)->body.size(), 65537U);
  EXPECT_EQ((*file)->sig->size(), 65537U);
}

TEST(ReadSignedFile, UnreadableSignatureDropsTheBody) {
  TempDir dir;
  dir.write("catalog.json", "body");
  // A folder in the signature's place exists but cannot be read. That has to be an error, or the
  // body would pass for one that simply has no signature.
  fs::create_directory(dir / "catalog.json.sig");
  auto file = read_signed_file(dir / "catalog.json");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().os_code, test::kIsFolderCode);
}

TEST(WriteSignedFile, RefusesAFileWithoutSignatureAndTouchesNothing) {
  TempDir dir;
  dir.write("catalog.json", "old");
  auto result = write_signed_file(dir / "catalog.json", SignedFile{"new", std::nullopt});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, "unsigned");
  // The full listing shows that the refusal comes before anything is created: no signature, no
  // marker and no temporary file.
  EXPECT_EQ(dir.list(), std::vector<std::string>{"catalog.json"});
  EXPECT_EQ(dir.read("catalog.json"), "old");
}

TEST(WriteSignedFile, WritesBothFilesAndReadsBack) {
  TempDir dir;
  ASSERT_TRUE(write_signed_file(dir / "catalog.json", SignedFile{"old", "old-sig"}));
  // The second save has to replace both existing files; the listing below also proves that the
  // marker is gone once a save is done.
  ASSERT_TRUE(write_signed_file(dir / "catalog.json", SignedFile{"new", "new-sig"}));
  auto file = read_signed_file(dir / "catalog.json");
  ASSERT_TRUE(file && *file);
  EXPECT_EQ(**file, (SignedFile{"new", "new-sig"}));
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"catalog.json", "catalog.json.sig"}));
}

TEST(WriteSignedFile, BodyThatCannotBePublishedPutsThePreviousSignatureBack) {
  struct Case {
    std::optional<std::string> previous_sig;
  };
  for (const Case& c : {Case{"old-sig"}, Case{std::nullopt}}) {
    TempDir dir;
    // The document's place is taken by a folder, so only the signature can be renamed.
    dir.write("catalog.json/keep", "kept");
    if (c.previous_sig)
      dir.write("catalog.json.sig", *c.previous_sig);

    // The new signature is already in place when the rename of the body fails, so the save has to
    // undo it: with a previous signature by restoring "old-sig", without one by deleting the new
    // file.
    auto result = write_signed_file(dir / "catalog.json", SignedFile{"new", "new-sig"});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().os_code, test::kIsFolderCode);
    EXPECT_EQ(dir.read("catalog.json/keep"), "kept");
    if (c.previous_sig) {
      EXPECT_EQ(dir.read("catalog.json.sig"), *c.previous_sig);
      // No catalog.json.saving may be left here, since a marker would make the restored state read
      // as nothing stored.
      EXPECT_EQ(dir.list(), (std::vector<std::string>{"catalog.json", "catalog.json.sig"}));
    } else {
      EXPECT_EQ(dir.list(), std::vector<std::string>{"catalog.json"});
    }
  }
}

// Whatever moment a save is killed at, the next start finds the old pair, the new pair or no
// stored copy (and fetches again), never a body beside another body's signature.
TEST(WriteSignedFile, KilledAtAnyStepLeavesTheOldPairTheNewPairOrNone) {
#ifdef _WIN32
  GTEST_SKIP()
      << "a save killed midway runs in a forked copy of the test program, and Windows has no fork";
#else
  const SignedFile old_pair{"old body", "old-sig"};
  const SignedFile new_pair{"new body", "new-sig"};
  // Both starts are needed: over an existing pair a kill may leave the old one, while on a first
  // save the old pair must not turn up at all.
  for (const bool had_pair : {true, false}) {
    TempDir dir;
    const fs::path path = dir / "catalog.json";
    int saw_old = 0;
    int saw_none = 0;
    // Clears everything, a marker or temporary file of an earlier kill included, so that one
    // step's leftovers cannot influence the next. The ASSERT macros return from the lambda alone,
    // which is why it returns nothing.
    const auto prepare = [&] {
      for (const auto& name : dir.list())
        fs::remove_all(dir / name);
      if (had_pair) {
        ASSERT_TRUE(write_signed_file(path, old_pair));
      }
    };
    const auto save = [&] { return write_signed_file(path, new_pair).has_value(); };
    // Judges what a save left behind. A finished one must read as the new pair; a killed one may
    // read as nothing, as the old pair or as the new pair, and any other combination fails as a
    // mismatch.
    const auto check = [&](int step, bool finished) {
      auto read = read_signed_file(path);
      ASSERT_TRUE(read) << step;
      if (finished) {
        EXPECT_EQ(*read, new_pair);
      } else if (!*read) {
        ++saw_none;
      } else if (**read == old_pair) {
        ++saw_old;
        EXPECT_TRUE(had_pair) << step;
      } else {
        EXPECT_EQ(**read, new_pair) << "mismatched pair after a kill at step " << step;
      }
      // The temporary files of the killed save go at the next start, and the next save works.
      (void)remove_stale_temp_files(dir.path());
      // Saved over whatever the kill left, a marker included, so an interrupted save must not
      // block later ones; the listing then shows that the marker has been cleared.
      ASSERT_TRUE(write_signed_file(path, new_pair)) << step;
      EXPECT_EQ(stored(path), new_pair) << step;
      EXPECT_EQ(dir.list(), (std::vector<std::string>{"catalog.json", "catalog.json.sig"})) << step;
    };
    const int steps = test::for_each_kill_point(prepare, save, check);
    EXPECT_GE(steps, 6) << "flushes, renames and the marker should all count as steps";
    // At least one kill must fall where nothing is readable. Without this check the test could
    // pass without having hit the stretch that the marker covers.
    EXPECT_GT(saw_none, 0);
    // The old pair must be seen when there was one and not otherwise, which shows that some kills
    // came early enough to leave it untouched.
    EXPECT_EQ(saw_old > 0, had_pair);
  }
#endif
}

// A launcher killed midway through a save or an update download leaves its temporary file; the next
// start removes them, the update folder's included.
TEST(RemoveStaleTempFilesIn, TheWrittenFoldersAndTheUpdateFolder) {
  TempDir dir;
  // The temporary names carry a process id. It has to be that of an ended process, because the
  // clean-up is about files whose writer is gone.
  const std::string dead = std::to_string(test::dead_process_id());
  dir.write("settings.json." + dead + ".0.tmp", "cut");
  dir.write("state/news/read.json." + dead + ".1.tmp", "cut");
  dir.write("update/package." + dead + ".2.tmp", "a package cut short");
  // Three files removed, one each from the data directory, state/news and update, and no folder
  // reported as passed over. The emptied folders themselves stay.
  EXPECT_EQ(remove_stale_temp_files_in(dir.path()), (DataDirCleanUp{3U, {}}));
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"state", "update"}));
  EXPECT_EQ(dir.list("state/news"), std::vector<std::string>{});
  EXPECT_EQ(dir.list("update"), std::vector<std::string>{});
}

// Links at "state" and "update" that lead out of the data directory: the clean-up names each once
// and goes through neither, so the temporary files of dead processes out there stay; the data
// directory's own are removed, also when the data directory itself is reached through a link.
TEST(RemoveStaleTempFilesIn, NeverThroughALinkInTheDataDirectory) {
  TempDir dir;
  const std::string dead = std::to_string(test::dead_process_id());
  // These lie where the clean-up would look if it followed the links, at several depths, so a step
  // through either link would show as a missing file.
  const std::vector<std::string> outside = {
      "elsewhere/state/revisions.json." + dead + ".0.tmp",
      "elsewhere/state/passports/main.json." + dead + ".1.tmp",
      "elsewhere/state/news/covers/abc." + dead + ".2.tmp",
      "elsewhere/update/package." + dead + ".3.tmp",
  };
  for (const auto& name : outside)
    dir.write(name, "not the launcher's to remove");
  dir.write("data/settings.json." + dead + ".4.tmp", "cut");
  if (!test::make_folder_junction(dir / "elsewhere/state", dir / "data/state") ||
      !test::make_folder_junction(dir / "elsewhere/update", dir / "data/update"))
    GTEST_SKIP() << "this system makes no folder link that shows as one";
  // The data directory reached through a link of its own is still the one cleaned.
  ASSERT_TRUE(test::make_folder_junction(dir / "data", dir / "through"));

  const auto cleaned = remove_stale_temp_files_in(dir / "through");
  // The one file removed is settings.json's temporary file. The two links are named by the path
  // the caller gave, under "through", and not by the resolved one under "data".
  EXPECT_EQ(cleaned, (DataDirCleanUp{1U, {dir / "through/state", dir / "through/update"}}));
  for (const auto& name : outside)
    EXPECT_EQ(dir.read(name), "not the launcher's to remove") << name;
  EXPECT_EQ(dir.list("data"), (std::vector<std::string>{"state", "update"}));
}

TEST(ReadSignedFile, AMarkedPairIsNoStoredCopy) {
  TempDir dir;
  dir.write("catalog.json", "old body");
  // Body and signature are mismatched on purpose, as after a kill between the two renames. The
  // marker is empty: its presence alone makes the read answer with no copy.
  dir.write("catalog.json.sig", "new-sig");
  dir.write("catalog.json.saving", "");
  auto read = read_signed_file(dir / "catalog.json");
  ASSERT_TRUE(read);
  EXPECT_FALSE(*read);
  EXPECT_EQ(saving_marker_path(dir / "state/passports/main.json"),
            dir / "state/passports/main.json.saving");
}

TEST(WriteSignedFile, AFailedSignatureRenameLeavesTheOldPairReadable) {
  TempDir dir;
  ASSERT_TRUE(write_signed_file(dir / "catalog.json", SignedFile{"old", "old-sig"}));
  FileCalls calls = system_file_calls();
  // The capture copies the system's rename before the member is overwritten, so the replacement
  // can pass on other renames without calling itself. Only a target ending in .sig fails.
  calls.rename = [rename = calls.rename](FileCalls::Path from, FileCalls::Path to) {
    if (fs::path(to).extension() == ".sig")
      return test::fail_file_call(test::kAccessDeniedCode);
    return rename(from, to);
  };
  {
    // Confined to this block, so that the reads after it are not made with the replaced calls.
    const ScopedFileCalls scoped(calls);
    auto result = write_signed_file(dir / "catalog.json", SignedFile{"new", "new-sig"});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().os_code, test::kAccessDeniedCode);
    EXPECT_EQ(result.error().operation, "rename");
  }
  EXPECT_EQ(stored(dir / "catalog.json"), (SignedFile{"old", "old-sig"}));
  // The failed save has to take its marker and temporary files away again, or the untouched old
  // pair would read as not stored.
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"catalog.json", "catalog.json.sig"}));
}

TEST(Passports, SavedIntoStateAndReadFromBothFolders) {
  TempDir dir;
  ASSERT_TRUE(save_passport(dir.path(), "main", SignedFile{"{}", "sig"}));
  EXPECT_EQ(dir.read("state/passports/main.json"), "{}");
  EXPECT_EQ(dir.read("state/passports/main.json.sig"), "sig");

  auto stored = read_stored_passport(dir.path(), "main");
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ(**stored, (SignedFile{"{}", "sig"}));

  // Differs from the saved copy in both text and signature, so the two readers cannot be mixed up:
  // one reads state/passports, the other passports.
  dir.write("passports/main.json", "shipped");
  auto shipped = read_passport_file(dir.path(), "main");
  ASSERT_TRUE(shipped && *shipped);
  EXPECT_EQ(**shipped, (SignedFile{"shipped", std::nullopt}));
}

TEST(Passports, IdWithoutFileNameIsRefusedOnWriteAndAbsentOnRead) {
  TempDir dir;
  dir.write("state/passports/x.json", "should never be reached");
  for (const std::string& id : std::vector<std::string>{"../x", "a/b", std::string(65, 'a')}) {
    // The same bad id is an error on write but merely absent on read: a save that did nothing must
    // be told, while a lookup can answer that there is no such passport.
    auto saved = save_passport(dir.path(), id, SignedFile{"{}", "sig"});
    ASSERT_FALSE(saved) << id;
    EXPECT_EQ(saved.error().text, "bad server id");
    auto stored = read_stored_passport(dir.path(), id);
    ASSERT_TRUE(stored);
    EXPECT_FALSE(*stored) << id;
    auto shipped = read_passport_file(dir.path(), id);
    ASSERT_TRUE(shipped);
    EXPECT_FALSE(*shipped) << id;
  }
}

TEST(WriteRecordFile, AddsOneLineFeed) {
  TempDir dir;
  // The state folder does not exist yet, so the write has to create it as well.
  ASSERT_TRUE(write_record_file(dir / "state/revisions.json", "{\n  \"catalog\": 3\n}"));
  EXPECT_EQ(dir.read("state/revisions.json"), "{\n  \"catalog\": 3\n}\n");
}

TEST(EnsureUserServersFile, CreatesTheDefaultOnceAndKeepsTheUsersEdits) {
  TempDir dir;
  // Neither folder of this path exists beforehand; the call creates them along with the file.
  const fs::path data_dir = dir / "nested/data";
  auto created = ensure_user_servers_file(data_dir);
  ASSERT_TRUE(created);
  EXPECT_EQ(*created, data_dir / "servers.json");
  EXPECT_EQ(dir.read("nested/data/servers.json"), "{\n  \"servers\": []\n}\n");
  EXPECT_EQ(kDefaultServersText.size(), 20U);

  // Any text that differs from the default would do: the second call must succeed and leave an
  // existing file as it is.
  dir.write("nested/data/servers.json", "{\"servers\": [{\"id\": \"mine\"}]}");
  ASSERT_TRUE(ensure_user_servers_file(data_dir));
  EXPECT_EQ(dir.read("nested/data/servers.json"), "{\"servers\": [{\"id\": \"mine\"}]}");
}

TEST(ReadServersText, MissingUnreadableAndNotUtf8) {
  TempDir dir;
  auto missing = read_servers_text(dir.path());
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);

  dir.write("servers.json", "{\"servers\": []}");
  auto text = read_servers_text(dir.path());
  ASSERT_TRUE(text && *text);
  EXPECT_EQ(**text, "{\"servers\": []}");

  // The byte FF occurs nowhere in valid UTF-8, so the whole text is refused and not handed over
  // with a replacement character.
  dir.write("servers.json", "{\"name\": \"\xFF\"}");
  auto not_utf8 = read_servers_text(dir.path());
  ASSERT_FALSE(not_utf8);
  EXPECT_EQ(not_utf8.error().text, "stream did not contain valid UTF-8");

  // Only the regular file itself is read, and at most its bound.
  fs::remove(dir / "servers.json");
  fs::create_directory(dir / "servers.json");
  auto unreadable = read_servers_text(dir.path());
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().text, kNotARegularFile);
  fs::remove(dir / "servers.json");
  // Exactly 1048576 bytes still pass, and one more is an error, unlike the signed files, which are
  // cut. Blanks alone are no valid JSON, yet they are read: this function does not parse.
  dir.write("servers.json", std::string(kServersReadLimit, ' '));
  EXPECT_TRUE(read_servers_text(dir.path()));
  dir.write("servers.json", std::string(kServersReadLimit + 1, ' '));
  auto over = read_servers_text(dir.path());
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().text, "larger than 1048576 bytes");
}

TEST(ServersInvalidDetail, WordLineAndColumn) {
  // Line and column are printed as given, a column of 0 included; only the category is turned into
  // words.
  EXPECT_EQ(servers_invalid_detail(JsonFaultCategory::Eof, 1, 0),
            "unexpected end at line 1 column 0");
  EXPECT_EQ(servers_invalid_detail(JsonFaultCategory::Syntax, 3, 7),
            "syntax error at line 3 column 7");
  EXPECT_EQ(servers_invalid_detail(JsonFaultCategory::Data, 2, 15),
            "wrong field or value at line 2 column 15");
  EXPECT_EQ(servers_invalid_detail(JsonFaultCategory::Io, 1, 1), "read error at line 1 column 1");
}

}  // namespace
}  // namespace kovra::platform
