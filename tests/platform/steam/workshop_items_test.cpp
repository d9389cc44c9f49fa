#include "platform/steam/workshop_items.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "tests/support/file_links.h"
#include "tests/support/file_times.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

constexpr std::string_view kManifest = R"("AppWorkshop"
{
	"appid"		"221100"
	"workshopITEMSinstalled"
	{
		"1559212036"
		{
			"size"		"123"
			"manifest"		"777"
		}
		"1564026768"
		{
			"manifest"
			{
			}
		}
		"1559212036"
		{
			"manifest"		"second entry"
		}
	}
	"WorkshopItemDetails"
	{
		"1559212036"
		{
			"latest_manifest"		"888"
		}
	}
}
)";

class WorkshopTest : public ::testing::Test {
 protected:
  fs::path steam() const { return dir / "Steam"; }
  std::string content(std::string_view id) const {
    return "Steam/steamapps/workshop/content/221100/" + std::string(id);
  }
  void write_manifest(std::string_view text) const {
    dir.write("Steam/steamapps/workshop/appworkshop_221100.acf", text);
  }
  TempDir dir;
  WorkshopScans workshop_scans;
};

TEST_F(WorkshopTest, ScanReadsTheManifestWithoutCaseAndTheFolders) {
  write_manifest(kManifest);
  dir.write(content("1559212036") + "/Addons/a.pbo", "x");
  dir.write(content("1559212036") + "/meta.cpp", "protocol = 1;\n  name = \"CF\";\r\n");
  dir.write(content("1564026768") + "/addons/b.pbo", "x");
  dir.write(content("1111") + "/addons/c.pbo", "x");
  fs::create_directories(dir / "Steam/steamapps/workshop/downloads/221100/1564026768");

  const std::vector<std::string> ids = {"1559212036", "1564026768", "1111", "1559212036"};
  const auto items = scan_workshop_items(workshop_scans, steam(), ids);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].id, "1559212036");
  EXPECT_EQ(items[0].content, dir / content("1559212036"));
  EXPECT_EQ(items[0].manifest, "777");
  EXPECT_EQ(items[0].latest_manifest, "888");
  EXPECT_EQ(items[0].name, "CF");
  EXPECT_TRUE(items[0].installed);
  EXPECT_FALSE(items[0].downloading);

  EXPECT_TRUE(items[1].installed);
  EXPECT_FALSE(items[1].manifest) << "a block is not a text";
  EXPECT_TRUE(items[1].downloading);

  EXPECT_FALSE(items[2].installed) << "not listed although it has an addons folder";
  EXPECT_EQ(items[3], items[0]);
}

TEST_F(WorkshopTest, WithoutAManifestTheAddonsFolderDecides) {
  dir.write(content("1") + "/ADDONS/a.pbo", "x");
  dir.write(content("2") + "/addons", "a file, not a folder");
  fs::create_directories(dir / "elsewhere");
  fs::create_directories(dir / content("3"));
  const bool linked = test::make_folder_link(dir / "elsewhere", dir / content("3") / "addons");
  const std::vector<std::string> ids = {"1", "2", "3"};
  const auto items = scan_workshop_items(workshop_scans, steam(), ids);
  EXPECT_TRUE(items[0].installed);
  EXPECT_FALSE(items[1].installed);
  if (linked)
    EXPECT_FALSE(items[2].installed) << "a link named addons does not count";
  EXPECT_FALSE(items[0].manifest);
  EXPECT_FALSE(items[0].latest_manifest);
}

TEST_F(WorkshopTest, InstalledListGivenAsATextListsNothing) {
  dir.write(content("1") + "/addons/a.pbo", "x");
  const std::vector<std::string> ids = {"1"};
  write_manifest(R"("appworkshop" { "WorkshopItemsInstalled" "" })");
  EXPECT_FALSE(scan_workshop_items(workshop_scans, steam(), ids)[0].installed);
  write_manifest(R"("appworkshop" { "WorkshopItemDetails" { } })");
  EXPECT_TRUE(scan_workshop_items(workshop_scans, steam(), ids)[0].installed)
      << "no installed list at all";
  write_manifest(R"("appworkshop" "text")");
  EXPECT_TRUE(scan_workshop_items(workshop_scans, steam(), ids)[0].installed);
}

// The index answers every look-up as a search of the lists does: keys without ASCII case, the
// first of equal keys, an entry given as a text listed but without fields.
TEST(WorkshopManifestIndexTest, FindsWhatASearchOfTheListsFinds) {
  const auto document = parse_vdf(R"("AppWorkshop"
{
	"WorkshopItemsInstalled"
	{
		"Ab1" { "manifest" "first" }
		"aB1" { "manifest" "second" }
		"22" "a text"
		"33" { "MANIFEST" "upper" "manifest" { } }
	}
	"WorkshopItemDetails"
	{
		"22" { "latest_manifest" "9" }
		"22" { "latest_manifest" "10" }
	}
})");
  ASSERT_TRUE(document);
  const WorkshopManifestIndex index(*document);
  const WorkshopManifestBlocks blocks = workshop_manifest_blocks(*document);
  EXPECT_TRUE(index.has_installed());
  struct Case {
    std::string id;
    bool listed;
    std::optional<std::string> manifest, latest;
  };
  const std::vector<Case> cases = {
      {"ab1", true, "first", std::nullopt},      {"AB1", true, "first", std::nullopt},
      {"22", true, std::nullopt, "9"},           {"33", true, "upper", std::nullopt},
      {"44", false, std::nullopt, std::nullopt}, {"Ä", false, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(index.installed(c.id) != nullptr, c.listed) << c.id;
    EXPECT_EQ(index.installed(c.id), vdf_child(*blocks.installed, c.id)) << c.id;
    EXPECT_EQ(index.installed_text(c.id, "manifest"), c.manifest) << c.id;
    EXPECT_EQ(index.details_text(c.id, "latest_manifest"), c.latest) << c.id;
  }
  const WorkshopManifestIndex none;
  EXPECT_FALSE(none.has_installed());
  EXPECT_EQ(none.installed("22"), nullptr);
  EXPECT_EQ(WorkshopManifestIndex(*parse_vdf(R"("appworkshop" { "WorkshopItemsInstalled" "" })"))
                .has_installed(),
            true);
}

TEST(MetaName, LineRules) {
  struct Case {
    std::string text;
    std::optional<std::string> name;
  };
  const std::vector<Case> cases = {
      {"name=\"My Mod\";", "My Mod"},
      {"  \tname  =  \"My Mod\" ;\r\n", "My Mod"},
      {"name = \"open to the end", "open to the end"},
      {"name = none\nname = \"Later\";", std::nullopt},
      {"dir = \"x\";\nnameplate = \"N\";", "N"},
      {"author = \"A\";", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(meta_name_from_text(c.text), c.name) << c.text;
}

TEST_F(WorkshopTest, MetaFileInAnotherLetterCaseIsRead) {
  dir.write("mod/META.CPP", "name = \"Upper\";");
  EXPECT_EQ(read_meta_name(dir / "mod"), "Upper");
  dir.write("bad/meta.cpp", "name = \"\xff\";");
  EXPECT_FALSE(read_meta_name(dir / "bad")) << "not UTF-8";
  EXPECT_FALSE(read_meta_name(dir / "missing"));
}

// The scan runs on every readiness pass: a "meta.cpp" that is a named pipe must not hold it for
// ever waiting for a writer.
TEST_F(WorkshopTest, MetaFileThatIsANamedPipeGivesNoName) {
#ifdef _WIN32
  GTEST_SKIP() << "named pipes in folders are Linux's: Windows keeps its pipes apart from files";
#else
  fs::create_directories(dir / "pipe");
  ASSERT_EQ(::mkfifo((dir / "pipe/meta.cpp").c_str(), 0600), 0);
  EXPECT_FALSE(read_meta_name(dir / "pipe"));
  fs::create_directories(dir / "upper");
  ASSERT_EQ(::mkfifo((dir / "upper/Meta.cpp").c_str(), 0600), 0);
  EXPECT_FALSE(read_meta_name(dir / "upper"));
#endif
}

// A mod folder whose times lie an hour back, and a clock a minute ahead: stamps taken now count as
// settled, so the scans keep their answers until something changes.
class ContentScansTest : public WorkshopTest {
 protected:
  void make(std::string_view meta_name = "meta.cpp") {
    dir.write("mod/addons/a.pbo", "x");
    dir.write("mod/" + std::string(meta_name), R"(name = "Alpha";)");
    age("mod/" + std::string(meta_name));
  }
  // Sets the time of the file and of the mod folder an hour back.
  void age(const std::string& relative) {
    const auto back = fs::file_time_type::clock::now() - std::chrono::hours(1);
    test::set_write_time(dir / relative, back);
    test::set_write_time(dir / "mod", back);
  }
  ContentScans::Content scan() {
    return scans->scan(dir / "mod", wall_clock_ns() + 60'000'000'000);
  }

  std::unique_ptr<ContentScans> scans = std::make_unique<ContentScans>();
};

TEST_F(ContentScansTest, KeepsTheAnswerWhileTheFolderStaysAsItWas) {
  make();
  const auto first = scan();
  EXPECT_TRUE(first.read);
  EXPECT_TRUE(first.has_addons);
  EXPECT_EQ(first.name, "Alpha");
  const auto second = scan();
  EXPECT_FALSE(second.read);
  EXPECT_TRUE(second.has_addons);
  EXPECT_EQ(second.name, "Alpha");
}

TEST_F(ContentScansTest, NoticesEveryChangeOfTheFolderOrItsMetaFile) {
  struct Case {
    const char* what;
    const char* meta_name;
    std::function<void(const TempDir&)> change;
    bool has_addons;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"meta.cpp rewritten in place, same size", "meta.cpp",
       [](const TempDir& d) { d.write("mod/meta.cpp", R"(name = "Omega";)"); }, true, "Omega"},
      {"Meta.cpp in another case rewritten in place", "Meta.cpp",
       [](const TempDir& d) { d.write("mod/Meta.cpp", R"(name = "Omega";)"); }, true, "Omega"},
      {"meta.cpp replaced by another file", "meta.cpp",
       [](const TempDir& d) {
         d.write("other.cpp", R"(name = "Omega";)");
         fs::rename(d / "other.cpp", d / "mod/meta.cpp");
       },
       true, "Omega"},
      {"meta.cpp removed", "meta.cpp", [](const TempDir& d) { fs::remove(d / "mod/meta.cpp"); },
       true, std::nullopt},
      {"addons removed", "meta.cpp", [](const TempDir& d) { fs::remove_all(d / "mod/addons"); },
       false, "Alpha"},
      {"the folder replaced by another", "meta.cpp",
       [](const TempDir& d) {
         d.write("new/meta.cpp", R"(name = "Omega";)");
         fs::remove_all(d / "mod");
         fs::rename(d / "new", d / "mod");
       },
       false, "Omega"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir / "mod");
    scans = std::make_unique<ContentScans>();
    make(c.meta_name);
    ASSERT_EQ(scan().name, "Alpha");
    ASSERT_FALSE(scan().read);
    c.change(dir);
    const auto after = scan();
    EXPECT_TRUE(after.read);
    EXPECT_EQ(after.has_addons, c.has_addons);
    EXPECT_EQ(after.name, c.name);
  }
}

// Times within a few seconds of the stamp are not trusted: a change in the same step of the
// system's clock would leave the stamp as it was.
TEST_F(ContentScansTest, AFreshFolderIsLookedAtEveryTime) {
  dir.write("mod/addons/a.pbo", "x");
  dir.write("mod/meta.cpp", R"(name = "Alpha";)");
  EXPECT_TRUE(scans->scan(dir / "mod", wall_clock_ns()).read);
  EXPECT_TRUE(scans->scan(dir / "mod", wall_clock_ns()).read);
}

// A manifest whose times lie an hour back, and a clock a minute ahead: stamps taken now count as
// settled, so the parse is kept until something changes.
class ManifestReadsTest : public WorkshopTest {
 protected:
  fs::path manifest() const { return workshop_manifest_path(steam()); }
  void write_aged(std::string_view text) const {
    write_manifest(text);
    fs::last_write_time(manifest(), fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  ManifestReads::Manifest read() {
    return reads->read(manifest(), wall_clock_ns() + 60'000'000'000);
  }
  // The "manifest" text of the item in the parse, or none.
  static std::optional<std::string> item_manifest(const ManifestReads::Manifest& m) {
    if (!m.document)
      return std::nullopt;
    return workshop_entry_text(workshop_manifest_blocks(*m.document).installed, "1559212036",
                               "manifest");
  }

  std::unique_ptr<ManifestReads> reads = std::make_unique<ManifestReads>();
};

TEST_F(ManifestReadsTest, KeepsTheParseWhileTheManifestStaysAsItWas) {
  write_aged(kManifest);
  const auto first = read();
  EXPECT_TRUE(first.read);
  EXPECT_EQ(item_manifest(first), "777");
  const auto second = read();
  EXPECT_FALSE(second.read);
  EXPECT_EQ(item_manifest(second), "777");
}

TEST_F(ManifestReadsTest, NoticesEveryChangeOfTheManifest) {
  std::string changed(kManifest);
  changed.replace(changed.find("777"), 3, "999");
  struct Case {
    const char* what;
    std::function<void()> change;
    std::optional<std::string> item;
  };
  const Case cases[] = {
      {"rewritten in place, same size", [&] { write_manifest(changed); }, "999"},
      {"replaced by another file",
       [&] {
         dir.write("other.acf", changed);
         fs::rename(dir / "other.acf", manifest());
       },
       "999"},
      {"removed", [&] { fs::remove(manifest()); }, std::nullopt},
      {"damaged", [&] { write_manifest("\"appworkshop\" {"); }, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reads = std::make_unique<ManifestReads>();
    write_aged(kManifest);
    ASSERT_EQ(item_manifest(read()), "777");
    ASSERT_FALSE(read().read);
    c.change();
    const auto after = read();
    EXPECT_TRUE(after.read);
    EXPECT_EQ(item_manifest(after), c.item);
    EXPECT_EQ(read().read, !c.item) << "the new parse is kept; no manifest is looked for again";
  }
}

// Times within a few seconds of the stamp are not trusted: a change in the same step of the
// system's clock would leave the stamp as it was.
TEST_F(ManifestReadsTest, AFreshManifestIsReadEveryTime) {
  write_manifest(kManifest);
  EXPECT_TRUE(reads->read(manifest(), wall_clock_ns()).read);
  EXPECT_TRUE(reads->read(manifest(), wall_clock_ns()).read);
}

TEST_F(WorkshopTest, ForgetRefusesBadIdsAndTouchesNothing) {
  write_manifest(kManifest);
  dir.write(content("1559212036") + "/addons/a.pbo", "x");
  for (const std::string id : {"12a", "", "../1559212036", "-1"}) {
    auto result = forget_workshop_item(steam(), id);
    ASSERT_FALSE(result) << id;
    EXPECT_EQ(result.error().text, "not a Workshop id");
    EXPECT_EQ(result.error().kind, ErrorKind::InvalidInput);
  }
  EXPECT_EQ(dir.read("Steam/steamapps/workshop/appworkshop_221100.acf"), kManifest);
  EXPECT_TRUE(fs::exists(dir / content("1559212036")));
}

TEST_F(WorkshopTest, ForgetRemovesEveryEntryOfTheItemAndItsFolders) {
  write_manifest(kManifest);
  dir.write(content("1559212036") + "/addons/a.pbo", "x");
  dir.write("Steam/steamapps/workshop/downloads/221100/1559212036/part", "x");
  ASSERT_TRUE(forget_workshop_item(steam(), "1559212036"));

  const std::string rewritten = dir.read("Steam/steamapps/workshop/appworkshop_221100.acf");
  EXPECT_EQ(rewritten.find("1559212036"), std::string::npos) << rewritten;
  EXPECT_NE(rewritten.find("1564026768"), std::string::npos);
  EXPECT_EQ(rewritten.rfind("\"AppWorkshop\"", 0), 0u) << "the file's own spelling is kept";
  EXPECT_FALSE(fs::exists(dir / content("1559212036")));
  EXPECT_FALSE(fs::exists(dir / "Steam/steamapps/workshop/downloads/221100/1559212036"));
  EXPECT_TRUE(dir.list("Steam/steamapps/workshop").size() >= 2) << "no temporary file left";

  // Run again: nothing listed, nothing to remove, still fine.
  ASSERT_TRUE(forget_workshop_item(steam(), "1559212036"));
}

// Steam's own layout, with its escapes, tabs inside values and text beyond ASCII: forgetting one
// item takes out its two entries and leaves every other byte as Steam wrote it.
TEST_F(WorkshopTest, ForgetRewritesNothingButTheItem) {
  const std::string kept_head = R"("AppWorkshop"
{
	"appid"		"221100"
	"note"		"line one\nline two\there \"quoted\" C:\\Steam\\n café"
	"WorkshopItemsInstalled"
	{
)";
  const std::string forgotten_installed = R"(		"1559212036"
		{
			"size"		"123"
			"manifest"		"777"
		}
)";
  const std::string kept_installed = R"(		"1564026768"
		{
			"size"		"9"
			"title"		"Ünïcödé\tmod\n"
		}
	}
	"WorkshopItemDetails"
	{
)";
  const std::string forgotten_details = R"(		"1559212036"
		{
			"latest_manifest"		"888"
		}
)";
  const std::string kept_tail = R"(		"1564026768"
		{
			"latest_manifest"		"\\\"odd\" \t"
		}
	}
}
)";
  write_manifest(kept_head + forgotten_installed + kept_installed + forgotten_details + kept_tail);
  ASSERT_TRUE(forget_workshop_item(steam(), "1559212036"));
  EXPECT_EQ(dir.read("Steam/steamapps/workshop/appworkshop_221100.acf"),
            kept_head + kept_installed + kept_tail);

  const std::vector<std::string> kept{"1564026768"};
  const auto items = scan_workshop_items(workshop_scans, steam(), kept);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].latest_manifest, "\\\"odd\" \t");
}

TEST_F(WorkshopTest, ForgetLeavesAnUnlistingManifestUntouched) {
  write_manifest(kManifest);
  const auto before = fs::last_write_time(dir / "Steam/steamapps/workshop/appworkshop_221100.acf");
  dir.write(content("42") + "/addons/a.pbo", "x");
  ASSERT_TRUE(forget_workshop_item(steam(), "42"));
  EXPECT_EQ(fs::last_write_time(dir / "Steam/steamapps/workshop/appworkshop_221100.acf"), before);
  EXPECT_FALSE(fs::exists(dir / content("42")));
}

TEST_F(WorkshopTest, ForgetWithoutManifestStillRemovesTheFolders) {
  dir.write(content("42") + "/addons/a.pbo", "x");
  ASSERT_TRUE(forget_workshop_item(steam(), "42"));
  EXPECT_FALSE(fs::exists(dir / content("42")));
  EXPECT_FALSE(fs::exists(dir / "Steam/steamapps/workshop/appworkshop_221100.acf"));
}

TEST_F(WorkshopTest, ForgetReportsADamagedManifestWithItsPath) {
  write_manifest("\"AppWorkshop\" { \"x\" ");
  dir.write(content("42") + "/addons/a.pbo", "x");
  auto result = forget_workshop_item(steam(), "42");
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().text.starts_with(
      (dir / "Steam" / "steamapps" / "workshop" / "appworkshop_221100.acf").string() + ": "))
      << result.error().text;
  EXPECT_TRUE(fs::exists(dir / content("42")));
}

TEST_F(WorkshopTest, ForgetNeverFollowsLinksOutOfTheItem) {
  dir.write("outside/keep.txt", "precious");
  dir.write(content("42") + "/addons/a.pbo", "x");
  if (!test::make_folder_link(dir / "outside", dir / content("42") / "addons" / "link"))
    GTEST_SKIP() << "this system makes no folder link that shows as one";
  ASSERT_TRUE(forget_workshop_item(steam(), "42"));
  EXPECT_FALSE(fs::exists(dir / content("42")));
  EXPECT_EQ(dir.read("outside/keep.txt"), "precious");
}

TEST_F(WorkshopTest, ForgetRefusesAWorkshopFolderThatIsALink) {
  dir.write("outside/221100/42/keep.txt", "precious");
  fs::create_directories(dir / "Steam/steamapps/workshop");
  if (!test::make_folder_link(dir / "outside", dir / "Steam/steamapps/workshop/content"))
    GTEST_SKIP() << "this system makes no folder link that shows as one";
  auto result = forget_workshop_item(steam(), "42");
  ASSERT_FALSE(result);
  EXPECT_EQ(dir.read("outside/221100/42/keep.txt"), "precious");
}

}  // namespace
}  // namespace kovra::platform
