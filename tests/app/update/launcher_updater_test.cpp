#include "app/update/launcher_updater.h"

#include "app/update/after_update.h"
#include "build_version.h"
#include "core/encoding/base64.h"
#include "platform/storage/files.h"
#include "runtime/auto_update/update_worker.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/coordinator/state/updates_state.h"
#include "tests/core/crypto/minisign_signer.h"
#include "tests/support/child_process.h"
#include "tests/support/coordinator_fixture.h"
#include "tests/support/fifo_watch_linux.h"
#include "tests/support/file_failures.h"
#include "tests/support/https_fake.h"
#include "tests/support/process_usage.h"
#include "tests/support/programs.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certs.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace kovra::app {
namespace {

using core::testing::MinisignSigner;
using namespace std::chrono_literals;

constexpr int kDiskFullCode = ENOSPC;
std::string disk_full_text() {
  return std::generic_category().message(kDiskFullCode);
}

constexpr std::string_view kManifestPath = "/launcher/kovra/latest.json";
constexpr std::string_view kPackagePath = "/launcher/kovra/kovra-0.2.0";
const std::string kPackage = "#!/bin/sh\necho the new launcher\n";

// What a check gives when it offers 0.2.0, and when it offers nothing.
using Checked = std::expected<std::optional<std::string>, std::string>;
const Checked kOffered{std::optional<std::string>("0.2.0")};
const Checked kNoUpdate{std::optional<std::string>()};

class LauncherUpdaterTest : public ::testing::Test {
 public:
  test::TestCa ca;
  test::HttpsFake fake{ca};
  MinisignSigner signer;
  test::TempDir dir;
  test::TempDir data;  // the update folder is in here
  std::vector<std::filesystem::path> started;
  int ended = 0;
  std::string package = kPackage;  // what the package address serves

  UpdaterOptions options() {
    UpdaterOptions o;
    o.manifest_url = fake.url(kManifestPath);
    o.key_text = signer.key_text();
    o.running_version = "0.1.5";
    o.program = dir / "kovra";
    o.download_folder = data / "update";
    o.client.extra_ca_pem = {ca.pem()};
    o.start_program = [this](const std::filesystem::path& p) -> std::expected<void, std::string> {
      started.push_back(p);
      return {};
    };
    o.end_process = [this] { ++ended; };
    return o;
  }

  std::string manifest(std::string_view version, std::string_view url, std::string_view signature) {
    return std::string(R"({"version":")") + std::string(version) +
           R"(","notes":"n","pub_date":"2026-12-01T00:00:00Z","platforms":{"linux-x86_64":{"url":")" +
           std::string(url) + R"(","signature":")" + std::string(signature) + R"("}}})";
  }
  // The manifest offering `version` with the package signed for `signed_for`.
  void offer(std::string_view version, std::string_view signed_for = "",
             std::string_view path = kPackagePath) {
    fake.set_reply(
        std::string(kManifestPath),
        test::FakeReply{}.with_body(manifest(
            version, fake.url(path), signature(signed_for.empty() ? version : signed_for))));
    fake.set_reply(std::string(kPackagePath), test::FakeReply{}.with_body(package));
  }
  std::string signature(std::string_view version) const {
    return signer.sign_file(package, "timestamp:1\tversion:" + std::string(version));
  }

  template <class T>
  T run(asio::awaitable<T> body) {
    asio::io_context io;
    std::optional<T> out;
    asio::co_spawn(
        io, [&]() -> asio::awaitable<void> { out = co_await std::move(body); }, asio::detached);
    io.run();
    return std::move(out.value());
  }

  std::expected<std::optional<std::string>, std::string> check(UpdaterOptions o) {
    return run(make_launcher_updater(std::move(o))->check());
  }
  std::expected<std::unique_ptr<runtime::PreparedInstall>, std::string> install(
      UpdaterOptions o, std::string version = "0.2.0") {
    return run(make_launcher_updater(std::move(o))->install(std::move(version)));
  }
  // A package's file as a download leaves it in the update folder.
  platform::TempFile package_file(std::string_view bytes) const {
    auto file = platform::TempFile::create(data / "update" / "package");
    EXPECT_TRUE(file && file->append(bytes).has_value() && file->finish().has_value());
    return std::move(*file);
  }
  [[nodiscard]] std::size_t downloads() const {
    std::size_t n = 0;
    for (const auto& r : fake.requests())
      n += r.path == kPackagePath ? 1U : 0U;
    return n;
  }
};

TEST_F(LauncherUpdaterTest, CheckReportsANewerVersionNextToTheManifestAndNothingElse) {
  struct Row {
    std::string name;
    std::function<void(LauncherUpdaterTest&)> setup;
    std::expected<std::optional<std::string>, std::string> result;
  };
  const std::vector<Row> rows = {
      {"newer", [](auto& t) { t.offer("0.2.0"); }, std::optional<std::string>("0.2.0")},
      {"no content",
       [](auto& t) {
         t.fake.set_reply(std::string(kManifestPath), test::FakeReply{}.with_status(204));
       },
       std::optional<std::string>()},
      {"same version", [](auto& t) { t.offer("0.1.5"); }, std::optional<std::string>()},
      {"older version", [](auto& t) { t.offer("0.1.4"); }, std::optional<std::string>()},
      {"not a version", [](auto& t) { t.offer("latest"); }, std::optional<std::string>()},
      {"sibling folder", [](auto& t) { t.offer("0.2.0", "", "/launcher/other/kovra"); },
       std::unexpected(std::string("the release is not next to the manifest"))},
      {"failing status",
       [](auto& t) {
         t.fake.set_reply(std::string(kManifestPath), test::FakeReply{}.with_status(500));
       },
       std::unexpected(std::string("the update manifest answered with status 500"))},
      {"unreadable manifest",
       [](auto& t) {
         t.fake.set_reply(std::string(kManifestPath), test::FakeReply{}.with_body("{\"version\""));
       },
       std::unexpected(std::string("the update manifest cannot be read"))},
      {"no entry for this platform",
       [](auto& t) {
         t.fake.set_reply(std::string(kManifestPath),
                          test::FakeReply{}.with_body(R"({"version":"0.2.0","platforms":{}})"));
       },
       std::unexpected(std::string("the update manifest has no release for linux-x86_64"))},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    row.setup(*this);
    EXPECT_EQ(check(options()), row.result);
  }
  const auto requests = fake.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().header("accept"), "application/json");
  EXPECT_EQ(downloads(), 0U) << "a check downloads nothing";
}

TEST_F(LauncherUpdaterTest, ARedirectIsNotFollowed) {
  fake.set_reply(std::string(kManifestPath),
                 test::FakeReply{}.with_status(302).with_location(fake.url("/elsewhere.json")));
  fake.set_reply("/elsewhere.json", test::FakeReply{}.with_body(manifest("0.2.0", "x", "y")));
  const auto checked = check(options());
  ASSERT_FALSE(checked.has_value());
  ASSERT_EQ(fake.requests().size(), 1U);
}

TEST_F(LauncherUpdaterTest, AnAddressThatIsNoUrlGivesNoUpdater) {
  for (const std::string text : {"", "latest.json", "://host/x", "https:///x", "1http://h/x"}) {
    auto o = options();
    o.manifest_url = text;
    EXPECT_EQ(make_launcher_updater(std::move(o)), nullptr) << text;
  }
  auto o = options();
  o.manifest_url = "http://127.0.0.1/launcher/kovra/latest.json";
  EXPECT_EQ(check(std::move(o)),
            std::unexpected(std::string("the update manifest address is not https")));
}

TEST_F(LauncherUpdaterTest, InstallRefusesWhatChangedOrFailsAndDownloadsOnlyAfterTheChecks) {
  struct Row {
    std::string name;
    std::function<void(LauncherUpdaterTest&, UpdaterOptions&)> setup;
    std::string failure;
    std::size_t downloads;
  };
  const std::vector<Row> rows = {
      {"manifest moved on", [](auto& t, auto&) { t.offer("0.3.0"); },
       "the manifest now offers 0.3.0", 0},
      {"nothing offered any more",
       [](auto& t, auto&) {
         t.fake.set_reply(std::string(kManifestPath), test::FakeReply{}.with_status(204));
       },
       "no update found", 0},
      {"package missing",
       [](auto& t, auto&) {
         t.offer("0.2.0");
         t.fake.set_reply(std::string(kPackagePath), test::FakeReply{}.with_status(404));
       },
       "Download request failed with status: 404", 1},
      {"package server failing",
       [](auto& t, auto&) {
         t.offer("0.2.0");
         t.fake.set_reply(std::string(kPackagePath), test::FakeReply{}.with_status(500));
       },
       "Download request failed with status: 500", 1},
      {"signed for another version", [](auto& t, auto&) { t.offer("0.2.0", "0.1.9"); },
       "the update signature is not for version 0.2.0", 1},
      {"signed with another key",
       [](auto& t, UpdaterOptions& o) {
         t.offer("0.2.0");
         o.key_text = MinisignSigner({9, 9, 9, 9, 9, 9, 9, 9}).key_text();
       },
       "the update was signed with another key", 1},
      {"package larger than allowed",
       [](auto& t, UpdaterOptions& o) {
         t.offer("0.2.0");
         o.package_limit = kPackage.size() - 1;
       },
       "", 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::size_t before = downloads();
    auto o = options();
    row.setup(*this, o);
    const auto installed = install(std::move(o));
    ASSERT_FALSE(installed.has_value());
    if (!row.failure.empty()) {
      EXPECT_EQ(installed.error(), row.failure);
    }
    EXPECT_EQ(downloads() - before, row.downloads);
    EXPECT_EQ(data.list("update"), std::vector<std::string>{}) << "the download is removed";
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "kovra"));
}

// A package host that sends a body without end: the package goes to its file as it comes, so the
// memory grows by no more than a small buffer however much arrives, and the limit ends the
// download. The figures are the process's own: its resident memory before, and the most it held.
TEST_F(LauncherUpdaterTest, AnEndlessPackageBodyEndsAtTheLimitWithinSmallMemory) {
  offer("0.2.0");
  fake.set_reply(std::string(kPackagePath),
                 test::FakeReply{}.with_body(std::string(64 * 1024, 'p')).with_endless_body());
  const bool measured_alone = test::reset_peak_resident();
  const std::uint64_t before = test::process_usage().resident_bytes;
  const auto installed = install(options());
  const std::uint64_t peak = test::peak_resident_bytes();
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error(), fmt::format("larger than {} bytes", UpdaterOptions{}.package_limit));
  EXPECT_EQ(data.list("update"), std::vector<std::string>{});
  std::printf("resident memory before the download %s, the most while %s came %s\n",
              test::mebibytes(static_cast<std::int64_t>(before)).c_str(),
              test::mebibytes(static_cast<std::int64_t>(UpdaterOptions{}.package_limit)).c_str(),
              test::mebibytes(static_cast<std::int64_t>(peak)).c_str());
  if (!measured_alone)
    GTEST_SKIP() << "this system keeps one peak for the whole test program";
  EXPECT_LT(peak, before + (std::uint64_t{8} << 20));
}

// Whatever ends a download, its file in the update folder goes with it.
TEST_F(LauncherUpdaterTest, EveryFailedDownloadRemovesItsFile) {
  struct Row {
    std::string name;
    std::function<void(LauncherUpdaterTest&)> setup;
    std::function<bool(const std::string&)> failure;
    std::optional<platform::FileCalls> calls;
  };
  // A failure of the system on a file names the file or folder it refused.
  const auto names = [this](const std::filesystem::path& file, const std::string& why) {
    return "the update could not be written: " + (data.path() / file).string() + ": " + why;
  };
  platform::FileCalls disk_full = platform::system_file_calls();
  int writes = 0;
  disk_full.write = [&writes, write = disk_full.write](platform::NativeFile file, const char* bytes,
                                                       std::size_t count) {
    // The first piece fits; the disk is full by the second.
    if (++writes > 1)
      return static_cast<std::int64_t>(test::fail_file_call(kDiskFullCode));
    return write(file, bytes, count);
  };
  const std::vector<Row> rows = {
      {"the disk is full",
       [](auto& t) {
         t.fake.set_reply(std::string(kPackagePath),
                          test::FakeReply{}.with_body(std::string(64 * 1024, 'p')).with_chunked());
       },
       [&](const std::string& text) {
         // The package's own file, whose name carries this process's id and a counter.
         return text.starts_with("the update could not be written: " +
                                 (data / "update" / "package.").string()) &&
                text.ends_with(".tmp: " + disk_full_text());
       },
       disk_full},
      {"the peer stops",
       [](auto& t) {
         t.fake.set_reply(std::string(kPackagePath),
                          test::FakeReply{}.with_body(std::string(64 * 1024, 'p')).with_cut_body());
       },
       [](const std::string& text) { return text.starts_with("broken answer"); }, std::nullopt},
      {"a file stands in the update folder's place",
       [](auto& t) { t.data.write("update", "a file in the folder's place"); },
       [&](const std::string& text) {
         return text == names("update", std::generic_category().message(ENOTDIR));
       },
       std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    offer("0.2.0");
    row.setup(*this);
    std::expected<std::unique_ptr<runtime::PreparedInstall>, std::string> installed;
    {
      std::optional<platform::ScopedFileCalls> scoped;
      if (row.calls)
        scoped.emplace(*row.calls);
      installed = install(options());
    }
    ASSERT_FALSE(installed.has_value());
    EXPECT_TRUE(row.failure(installed.error())) << installed.error();
    std::error_code removed;
    if (std::filesystem::is_directory(data / "update"))
      EXPECT_EQ(data.list("update"), std::vector<std::string>{});
    std::filesystem::remove_all(data / "update", removed);
  }
}

// An install step that fails or is dropped removes the downloaded package too.
TEST_F(LauncherUpdaterTest, TheStepRemovesThePackageWhenItFailsOrIsDropped) {
  dir.write("kovra", "old program");
  offer("0.2.0");
  {
    auto installed = install(options());
    ASSERT_TRUE(installed.has_value()) << installed.error();
    ASSERT_EQ(data.list("update").size(), 1U) << "the package waits in the update folder";
  }
  EXPECT_EQ(data.list("update"), std::vector<std::string>{});

  auto installed = install(options());
  ASSERT_TRUE(installed.has_value()) << installed.error();
  platform::FileCalls calls = platform::system_file_calls();
  calls.rename = [](platform::FileCalls::Path, platform::FileCalls::Path) {
    return test::fail_file_call(EIO);
  };
  std::string text;
  {
    const platform::ScopedFileCalls failing(calls);
    text = (*installed)->run();
  }
  EXPECT_EQ(text, "the program could not be replaced: " + (dir / "kovra").string() +
                      ": Input/output error");
  EXPECT_EQ(dir.read("kovra"), "old program");
  installed->reset();
  EXPECT_EQ(data.list("update"), std::vector<std::string>{});
}

TEST_F(LauncherUpdaterTest, AStalledDownloadEndsAtItsLimit) {
  offer("0.2.0");
  fake.set_reply(std::string(kPackagePath), test::FakeReply{}.with_stall());
  auto o = options();
  o.client.request_timeout = 300ms;
  const auto installed = install(std::move(o));
  ASSERT_FALSE(installed.has_value());
  EXPECT_NE(installed.error().find("timed out"), std::string::npos) << installed.error();
}

TEST_F(LauncherUpdaterTest, TheInstallStepReplacesTheProgramStartsItAndEnds) {
  dir.write("kovra", "old program");
  offer("0.2.0");
  auto installed = install(options());
  ASSERT_TRUE(installed.has_value()) << installed.error();
  const auto downloaded = fake.requests().back();
  EXPECT_EQ(downloaded.header("accept"), "application/octet-stream");
  EXPECT_EQ(dir.read("kovra"), "old program") << "nothing on disk before the step runs";

  const std::string text = (*installed)->run();
  EXPECT_EQ(dir.read("kovra"), kPackage);
  struct stat st{};
  ASSERT_EQ(::stat((dir / "kovra").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755U);
  EXPECT_EQ(started, std::vector<std::filesystem::path>{dir / "kovra"});
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(text, "the launcher did not end after starting its new version");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
      << "no file is left beside the program";
  EXPECT_EQ(data.list("update"), std::vector<std::string>{std::string(kInstalledFile)})
      << "nor in the update folder, but the record of the install";
}

// A release made as its publishers make it, by scripts/release with the minisign program and a
// fresh key, is installed; the same package signed with minisign's defaults is refused with words
// that say what its signature lacks.
// A package for the release script: a program that answers "--version" as the launcher does.
std::string program_of_version(std::string_view version) {
  return fmt::format("#!/bin/sh\n[ \"$1\" = --version ] && echo 'kovra {}' && exit 0\n{}", version,
                     kPackage.substr(kPackage.find('\n') + 1));
}

void write_program(const test::TempDir& folder, std::string_view name, std::string_view bytes) {
  folder.write(name, bytes);
  std::filesystem::permissions(folder / name, std::filesystem::perms(0755));
}

// A minisign key pair for the release script in `work`; false without minisign.
bool make_release_keys(const test::TempDir& work) {
  if (std::system("command -v minisign >/dev/null 2>&1") != 0) {
    return false;
  }
  const std::string at = work.path().string();
  const std::string keys =
      "minisign -G -W -p '" + at + "/update.pub' -s '" + at + "/update.key' >/dev/null 2>&1";
  EXPECT_EQ(std::system(keys.c_str()), 0);
  return true;
}

test::ProgramEnd run_release(const test::TempDir& work, std::string_view version,
                             const std::string& address, const std::string& package) {
  const std::string at = work.path().string();
  return test::run_program(
      {KOVRA_RELEASE_SCRIPT, "--version", std::string(version), "--secret-key", at + "/update.key",
       "--address", address, "--out", at + "/out", "linux-x86_64=" + package},
      {}, 120s);
}

TEST_F(LauncherUpdaterTest, AReleaseOfTheReleaseScriptIsInstalledAndOneOfMinisignsDefaultsIsNot) {
  const test::TempDir work;
  if (!make_release_keys(work)) {
    GTEST_SKIP() << "the minisign program is not installed (scripts/setup installs it)";
  }
  const std::string at = work.path().string();
  const std::string program = program_of_version("0.2.0");
  // The part of its name after the last dot is no suffix of the package.
  write_program(work, "kovra-0.2.0", program);
  const auto released =
      run_release(work, "0.2.0", fake.url("/launcher/kovra/"), at + "/kovra-0.2.0");
  ASSERT_EQ(released.code, 0) << released.output;
  const std::string name = "kovra-0.2.0-linux-x86_64";
  ASSERT_EQ(work.list("out"), (std::vector<std::string>{name, name + ".minisig", "latest.json"}));
  fake.set_reply(std::string(kManifestPath),
                 test::FakeReply{}.with_body(work.read("out/latest.json")));
  fake.set_reply("/launcher/kovra/" + name, test::FakeReply{}.with_body(work.read("out/" + name)));
  dir.write("kovra", "old program");
  auto o = options();
  o.key_text = core::encode_base64(work.read("update.pub"));
  auto installed = install(o);
  ASSERT_TRUE(installed.has_value()) << installed.error();
  EXPECT_EQ((*installed)->run(), "the launcher did not end after starting its new version");
  EXPECT_EQ(dir.read("kovra"), program);

  // The same release signed by hand, for a launcher that has not installed it yet.
  std::filesystem::remove(data / "update" / kInstalledFile);
  const std::string by_default = "minisign -S -s '" + at + "/update.key' -m '" + at + "/out/" +
                                 name + "' -x '" + at + "/default.minisig' >/dev/null 2>&1";
  ASSERT_EQ(std::system(by_default.c_str()), 0);
  fake.set_reply(
      std::string(kManifestPath),
      test::FakeReply{}.with_body(manifest("0.2.0", fake.url("/launcher/kovra/" + name),
                                           core::encode_base64(work.read("default.minisig")))));
  const auto refused = install(o);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            "the update signature names no version: its trusted comment must carry "
            "\"version:0.2.0\"");
}

// The script reads each package's own version and refuses one built as another version, before
// it writes anything: a launcher that installed it would still report its old version, and take
// the release for an update of itself again. This build's program is such a package for any other
// release, and the release of its own version.
TEST_F(LauncherUpdaterTest, TheReleaseScriptRefusesAPackageOfAnotherVersion) {
  const test::TempDir work;
  if (!make_release_keys(work)) {
    GTEST_SKIP() << "the minisign program is not installed (scripts/setup installs it)";
  }
  const std::string at = work.path().string();
  write_program(work, "older", program_of_version("0.1.9"));
  write_program(work, "mute", kPackage);
  work.write("not-runnable", "no program");
  struct Row {
    std::string version;
    std::string package;
    std::string words;
  };
  const std::vector<Row> rows = {
      {"0.2.0", at + "/older",
       "release: the linux-x86_64 package " + at +
           "/older is version 0.1.9, not the release's 0.2.0: build it with the release's "
           "version\n"},
      {kBuildVersion == "9.9.9" ? "9.9.8" : "9.9.9", KOVRA_PROGRAM,
       fmt::format("release: the linux-x86_64 package {} is version {}, not the release's {}: "
                   "build it with the release's version\n",
                   KOVRA_PROGRAM, kBuildVersion, kBuildVersion == "9.9.9" ? "9.9.8" : "9.9.9")},
      {"0.2.0", at + "/mute",
       "release: the linux-x86_64 package " + at +
           "/mute has no version the release can check: it does not answer --version with its "
           "version\n"},
      {"0.2.0", at + "/not-runnable",
       "release: the linux-x86_64 package " + at +
           "/not-runnable has no version the release can check: it cannot be run (Permission "
           "denied)\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.package);
    const auto released = run_release(work, row.version, fake.url("/launcher/kovra/"), row.package);
    EXPECT_EQ(released.code, 1) << released.output;
    EXPECT_EQ(released.output, row.words);
    EXPECT_FALSE(std::filesystem::exists(work / "out")) << "nothing is written";
  }
  // This build's program on a machine without WebKitGTK: the loader's words say why it cannot
  // start. The copy names a library of the same length that no machine has.
  std::string no_webkit = test::whole_file(KOVRA_PROGRAM);
  const std::string webkit = std::string("libwebkit2gtk-4.1.so.0") + '\0';
  ASSERT_NE(no_webkit.find(webkit), std::string::npos);
  for (auto at_name = no_webkit.find(webkit); at_name != std::string::npos;
       at_name = no_webkit.find(webkit, at_name))
    no_webkit.replace(at_name, webkit.size(), std::string("libabsent2gtk-4.1.so.0") + '\0');
  write_program(work, "no-webkit", no_webkit);
  const auto unloaded =
      run_release(work, kBuildVersion, fake.url("/launcher/kovra/"), at + "/no-webkit");
  EXPECT_EQ(unloaded.code, 1) << unloaded.output;
  const std::string refused = fmt::format(
      "release: the linux-x86_64 package {0}/no-webkit has no version the release can check: it "
      "does not answer --version with its version; it ended with status 127: {0}/no-webkit: error "
      "while loading shared libraries: libabsent2gtk-4.1.so.0: ",
      at);
  EXPECT_TRUE(unloaded.output.starts_with(refused)) << unloaded.output;
  EXPECT_TRUE(unloaded.output.ends_with(": No such file or directory\n")) << unloaded.output;
  EXPECT_FALSE(std::filesystem::exists(work / "out")) << "nothing is written";

  // This build's program is the release of its own version.
  const auto own = run_release(work, kBuildVersion, fake.url("/launcher/kovra/"), KOVRA_PROGRAM);
  EXPECT_EQ(own.code, 0) << own.output;
  EXPECT_TRUE(std::filesystem::exists(work / "out" / "latest.json")) << own.output;
}

// The record an install of `version` over `program`, run by `replaced`, leaves.
std::string record_text(std::string_view version, std::string_view replaced,
                        const std::filesystem::path& program) {
  return fmt::format(
      "{{\n  \"version\": \"{}\",\n  \"replaced\": \"{}\",\n  \"program\": \"{}\"\n}}\n", version,
      replaced, program.string());
}

// One start of the launcher over the same program and update folder: a coordinator on the manual
// clock with the real updater, updates installing by themselves, and its automatic update rounds.
class LauncherStart {
 public:
  LauncherStart(UpdaterOptions options, std::string running_version) {
    options.running_version = std::move(running_version);
    options.log = [this](std::string_view line) { f.coordinator().log_line(line); };
    f.config.version = options.running_version;
    f.config.updater = make_launcher_updater(std::move(options));
    f.os.processes->images = std::vector<std::string>{"explorer.exe"};
    f.create();
    f.coordinator().with_state(
        [](runtime::CoordinatorState& s) { runtime::settings_area(s).auto_update = true; });
  }

  // `rounds` rounds of the automatic update loop, each one check period after the one before.
  void run_rounds(int rounds) {
    for (int i = 0; i < rounds; ++i) {
      if (i > 0)
        f.rt.advance(f.config.update_check_period);
      auto round = f.rt.start([](std::shared_ptr<runtime::Coordinator> c) -> asio::awaitable<bool> {
        co_await runtime::run_auto_update_round(std::move(c));
        co_return true;
      }(f.shared()));
      // The requests and the package's checks complete on threads of their own.
      const auto give_up = std::chrono::steady_clock::now() + 120s;
      while (!round->done() && std::chrono::steady_clock::now() < give_up) {
        do {
          f.rt.drain();
        } while (f.rt.pool.run_all() > 0);
        std::this_thread::yield();
      }
      ASSERT_TRUE(round->done());
    }
  }

  [[nodiscard]] std::size_t logged_count(std::string_view line) const {
    const auto lines = f.log_lines();
    return static_cast<std::size_t>(std::ranges::count(lines, std::string(line)));
  }

  [[nodiscard]] std::optional<std::string> available() const {
    return f.state([](const runtime::CoordinatorState& s) {
      return runtime::updates_area(s).available_update;
    });
  }

  test::CoordinatorFixture f;
};

// A release built with the old version's number: the program the install starts reports the old
// version, and the manifest's release looks newer to it at once. Installed again, it would start
// the same program again, at every check for good. Once installed, that release is no update of
// the version it replaced, said once; a later release is.
TEST_F(LauncherUpdaterTest, AReleaseThatLeftTheVersionAsItWasIsNotInstalledAgain) {
  dir.write("kovra", "old program");
  offer("0.2.0");
  {
    LauncherStart first(options(), "0.1.5");
    first.run_rounds(1);
    EXPECT_TRUE(first.f.logged("launcher update: installing 0.2.0"));
  }
  ASSERT_EQ(started.size(), 1U);
  ASSERT_EQ(ended, 1);
  EXPECT_EQ(dir.read("kovra"), kPackage);
  EXPECT_EQ(downloads(), 1U);
  EXPECT_EQ(data.read("update/installed.json"), record_text("0.2.0", "0.1.5", dir / "kovra"));

  const std::string told =
      "launcher update: 0.2.0 was installed and this launcher still reports 0.1.5; it is not "
      "installed again";
  for (int restart = 0; restart < 2; ++restart) {
    SCOPED_TRACE(restart);
    LauncherStart again(options(), "0.1.5");
    again.run_rounds(4);
    EXPECT_EQ(again.logged_count(told), 1U) << testing::PrintToString(again.f.log_lines());
    EXPECT_EQ(again.available(), std::nullopt);
    EXPECT_FALSE(again.f.logged("launcher update: installing 0.2.0"));
  }
  EXPECT_EQ(downloads(), 1U);
  EXPECT_EQ(started.size(), 1U);

  // The manifest moves on to a release built right: it is installed as any update.
  offer("0.2.1");
  {
    LauncherStart later(options(), "0.1.5");
    later.run_rounds(1);
    EXPECT_TRUE(later.f.logged("launcher update: installing 0.2.1"));
  }
  EXPECT_EQ(started.size(), 2U);
  EXPECT_EQ(data.read("update/installed.json"), record_text("0.2.1", "0.1.5", dir / "kovra"));
  // That one took: its start drops the record.
  {
    LauncherStart took(options(), "0.2.1");
    took.run_rounds(1);
    EXPECT_EQ(took.available(), std::nullopt);
  }
  EXPECT_FALSE(std::filesystem::exists(data / "update" / "installed.json"));
}

// A record that cannot be written leaves only the guard out: the new version runs, this launcher
// ends and says why. A record that does not read guards nothing either.
TEST_F(LauncherUpdaterTest, ARecordThatCannotBeWrittenOrReadGuardsNothing) {
  dir.write("kovra", "old program");
  offer("0.2.0");
  // A folder where the record would go: no file can be renamed over it.
  std::filesystem::create_directories(data / "update" / "installed.json" / "in the way");
  {
    LauncherStart first(options(), "0.1.5");
    first.run_rounds(1);
    const auto lines = first.f.log_lines();
    EXPECT_TRUE(std::ranges::any_of(lines, [](const std::string& line) {
      return line.starts_with("launcher update: the install of 0.2.0 could not be recorded: ");
    })) << testing::PrintToString(lines);
  }
  EXPECT_EQ(started.size(), 1U);
  EXPECT_EQ(ended, 1);
  std::filesystem::remove_all(data / "update" / "installed.json");

  data.write("update/installed.json", "{\"version\":\"0.2.0\"");
  LauncherStart again(options(), "0.1.5");
  again.run_rounds(1);
  EXPECT_TRUE(again.f.logged("launcher update: installing 0.2.0"));
  EXPECT_EQ(started.size(), 2U);
}

// Two launchers in folders of their own share one data folder. The install over one program holds
// only that program to the version it replaced: the other, still at that version, never installed
// the release and is offered it, and the record stays for the program it names, whatever the other
// one runs, until an install of the other's own takes its place.
TEST_F(LauncherUpdaterTest, AnInstallRecordHoldsOnlyTheProgramItReplaced) {
  const test::TempDir other_dir;
  dir.write("kovra", "old program");
  other_dir.write("kovra", "old program");
  offer("0.2.0");
  const auto first = [this](std::string version) {
    auto o = options();
    o.running_version = std::move(version);
    return o;
  };
  const auto second = [&](std::string version) {
    auto o = first(std::move(version));
    o.program = other_dir / "kovra";
    return o;
  };
  {
    LauncherStart installing(first("0.1.5"), "0.1.5");
    installing.run_rounds(1);
    EXPECT_TRUE(installing.f.logged("launcher update: installing 0.2.0"));
  }
  const std::string first_record = record_text("0.2.0", "0.1.5", dir / "kovra");
  ASSERT_EQ(data.read("update/installed.json"), first_record);

  std::vector<std::string> lines;
  const auto logging = [&lines](UpdaterOptions o) {
    o.log = [&lines](std::string_view line) { lines.emplace_back(line); };
    return o;
  };
  EXPECT_EQ(check(logging(second("0.1.5"))), kOffered);
  EXPECT_EQ(check(logging(second("0.2.0"))), kNoUpdate);
  EXPECT_EQ(lines, std::vector<std::string>{}) << "the second launcher is not held";
  EXPECT_EQ(data.read("update/installed.json"), first_record) << "nor does it drop the record";
  // The first one, still reporting its old version, is held as ever.
  EXPECT_EQ(check(logging(first("0.1.5"))), kNoUpdate);
  EXPECT_EQ(lines,
            std::vector<std::string>{"launcher update: 0.2.0 was installed and this launcher "
                                     "still reports 0.1.5; it is not installed again"});

  {
    LauncherStart installing(second("0.1.5"), "0.1.5");
    installing.run_rounds(1);
    EXPECT_TRUE(installing.f.logged("launcher update: installing 0.2.0"));
  }
  EXPECT_EQ(started, (std::vector<std::filesystem::path>{dir / "kovra", other_dir / "kovra"}));
  EXPECT_EQ(other_dir.read("kovra"), kPackage);
  const std::string second_record = record_text("0.2.0", "0.1.5", other_dir / "kovra");
  ASSERT_EQ(data.read("update/installed.json"), second_record);
  EXPECT_EQ(check(first("0.2.0")), kNoUpdate);
  EXPECT_EQ(data.read("update/installed.json"), second_record);
  // The second one's install took: its own start drops the record.
  EXPECT_EQ(check(second("0.2.0")), kNoUpdate);
  EXPECT_FALSE(std::filesystem::exists(data / "update" / kInstalledFile));
}

// A record written before records named their program holds any launcher at the version it
// replaced, as it did: that version is one a launcher of that time reported, so one that still
// reports it runs a package built with the old number. A launcher past it drops the record.
TEST_F(LauncherUpdaterTest, ARecordThatNamesNoProgramHoldsAsBefore) {
  const test::TempDir other_dir;
  offer("0.2.0");
  const std::string older = "{\n  \"version\": \"0.2.0\",\n  \"replaced\": \"0.1.5\"\n}\n";
  data.write("update/installed.json", older);
  for (const auto& program : {dir / "kovra", other_dir / "kovra"}) {
    auto o = options();
    o.program = program;
    EXPECT_EQ(check(o), kNoUpdate) << program;
  }
  EXPECT_EQ(data.read("update/installed.json"), older);
  auto moved_on = options();
  moved_on.running_version = "0.2.0";
  EXPECT_EQ(check(moved_on), kNoUpdate);
  EXPECT_FALSE(std::filesystem::exists(data / "update" / kInstalledFile));
}

// Whatever stands at the record's name is read as the data folder's other files are: a file over
// the record's size, a link (to a record elsewhere, to /dev/zero) or a FIFO is ignored with a line
// in the log, once a start, and holds nothing; neither the read of a device without end nor a FIFO
// without a writer holds the check. The next install puts its record in the name's place and
// leaves what a link led to alone.
TEST_F(LauncherUpdaterTest, ARecordIsReadBoundedAsTheRegularFileItself) {
  offer("0.2.0");
  const std::filesystem::path record = data / "update" / kInstalledFile;
  // A record that would hold this launcher, were it read.
  const std::string holding = record_text("0.2.0", "0.1.5", dir / "kovra");
  const test::TempDir outside;
  outside.write("installed.json", holding);
  struct Row {
    std::string name;
    std::function<void()> plant;
    std::string why;
  };
  const std::vector<Row> rows = {
      {"a file over the record's size",
       [&] {
         data.write("update/installed.json",
                    holding + std::string(kInstalledLimit + 1 - holding.size(), ' '));
       },
       fmt::format("larger than {} bytes", kInstalledLimit)},
      {"a link to a record elsewhere",
       [&] { std::filesystem::create_symlink(outside / "installed.json", record); },
       "a link, which is not followed"},
      {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", record); },
       "a link, which is not followed"},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0); }, "not a regular file"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    dir.write("kovra", "old program");
    std::filesystem::create_directories(record.parent_path());
    std::filesystem::remove(record);
    row.plant();
    test::FifoWatch watch(record);
    std::vector<std::string> lines;
    auto o = options();
    o.log = [&lines](std::string_view line) { lines.emplace_back(line); };
    const auto updater = make_launcher_updater(o);
    EXPECT_EQ(run(updater->check()), kOffered);
    EXPECT_EQ(run(updater->check()), kOffered);
    EXPECT_FALSE(watch.let_go()) << "the check waited on the record";
    EXPECT_EQ(lines, std::vector<std::string>{"launcher update: the install record is ignored: " +
                                              record.string() + ": " + row.why});

    {
      LauncherStart installing(options(), "0.1.5");
      installing.run_rounds(1);
      EXPECT_TRUE(installing.f.logged("launcher update: installing 0.2.0"));
    }
    EXPECT_EQ(dir.read("kovra"), kPackage);
    EXPECT_EQ(std::filesystem::symlink_status(record).type(), std::filesystem::file_type::regular);
    EXPECT_EQ(data.read("update/installed.json"), holding);
    EXPECT_EQ(outside.read("installed.json"), holding);
    EXPECT_FALSE(watch.done()) << "the install waited on the record";
  }
}

TEST(ReplaceProgram, AnyFailureLeavesTheOldProgram) {
  test::TempDir dir;
  const test::TempDir downloads;
  const auto package = test::write_held_file(downloads / "package", "new program");
  dir.write("kovra", "old program");
  int starts = 0;
  const auto failing = [&](const std::filesystem::path&) -> std::expected<void, std::string> {
    ++starts;
    return std::unexpected(std::string("the new version could not be started: No such file"));
  };
  const auto result = replace_program(dir / "kovra", package, failing);
  EXPECT_EQ(result,
            std::unexpected(std::string("the new version could not be started: No such file")));
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(dir.read("kovra"), "old program");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  // A folder nobody may write, not even the superuser.
  const auto refused = replace_program("/sys/kovra", package, failing);
  EXPECT_EQ(refused, std::unexpected(std::string("the program folder cannot be written")));
  EXPECT_EQ(starts, 1);

  const auto missing = replace_program(dir / "gone" / "kovra", package, failing);
  ASSERT_FALSE(missing.has_value());
  // The file that could not be made is named.
  EXPECT_TRUE(missing.error().starts_with("the new version could not be written: " +
                                          (dir / "gone" / ".kovra.new-").string()))
      << missing.error();
}

TEST(ReplaceProgram, AFailedKeepOrReplaceLeavesTheOldProgramAndNothingBeside) {
  struct Row {
    const char* failing;
    std::string text;  // a pattern of the text, where "DIR" is the program's folder
  };
  // Each names the file it failed on: the old program's second name, or the program.
  const Row rows[] = {
      {"link",
       "the program could not be kept: DIR/\\.kovra\\.old-[0-9a-f]{16}: Input/output error"},
      {"rename", "the program could not be replaced: DIR/kovra: Input/output error"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.failing);
    test::TempDir dir;
    dir.write("kovra", "old program");
    const test::TempDir downloads;
    const auto package = test::write_held_file(downloads / "package", "new program");
    platform::FileCalls calls = platform::system_file_calls();
    const auto fail = [](platform::FileCalls::Path, platform::FileCalls::Path) {
      return test::fail_file_call(EIO);
    };
    (std::string_view(row.failing) == "link" ? calls.link : calls.rename) = fail;
    int starts = 0;
    std::expected<void, std::string> result;
    {
      const platform::ScopedFileCalls scoped(calls);
      result =
          replace_program(dir / "kovra", package,
                          [&](const std::filesystem::path&) -> std::expected<void, std::string> {
                            ++starts;
                            return {};
                          });
    }
    ASSERT_FALSE(result.has_value());
    const std::string pattern =
        std::regex_replace(row.text, std::regex("DIR"), dir.path().string());
    EXPECT_TRUE(std::regex_match(result.error(), std::regex(pattern))) << result.error();
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"kovra"});
    EXPECT_EQ(dir.read("kovra"), "old program");
  }
}

TEST(ReplaceProgram, TheNewVersionThatCannotStartSaysWhy) {
  test::TempDir dir;
  const auto started = UpdaterOptions::start_detached(dir / "missing");
  EXPECT_EQ(started, std::unexpected(std::string(
                         "the new version could not be started: No such file or directory")));
}

TEST(ReplaceProgram, AFailedRollBackIsReportedWithTheStartFailure) {
  test::TempDir dir;
  dir.write("kovra", "old program");
  const test::TempDir downloads;
  const auto package = test::write_held_file(downloads / "package", "new program");
  std::expected<void, std::string> result;
  {
    test::WithoutFileAccessOverride as_a_user;
    const auto failing = [&](const std::filesystem::path&) -> std::expected<void, std::string> {
      // Nothing in the folder can be renamed from now on.
      std::filesystem::permissions(dir.path(), std::filesystem::perms(0555));
      return std::unexpected(std::string("the new version could not be started: Exec format"));
    };
    result = replace_program(dir / "kovra", package, failing);
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
  }
  EXPECT_EQ(result, std::unexpected("the new version could not be started: Exec format; the old "
                                    "version could not be put back: " +
                                    (dir / "kovra").string() + ": Permission denied"));
  EXPECT_EQ(dir.read("kovra"), "new program") << "the program's place is never empty";
  const auto names = dir.list();
  ASSERT_EQ(names.size(), 2U);
  EXPECT_TRUE(is_left_aside_name(names[0], "kovra")) << names[0];
  EXPECT_EQ(dir.read(names[0]), "old program");
}

// A test install: a small program standing in for the launcher, replaced by the package from the
// local fake, which is another small program that notes its start beside itself.
class SelfUpdateEndToEnd : public LauncherUpdaterTest {
 public:
  SelfUpdateEndToEnd() {
    std::ifstream in(KOVRA_UPDATE_MARKER, std::ios::binary | std::ios::ate);
    package.resize(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(package.data(), static_cast<std::streamsize>(package.size()));
    std::filesystem::copy_file(KOVRA_SCRIPTED_CHILD, program());
    std::filesystem::permissions(program(), std::filesystem::perms(0755));
    old_program = install_dir.read("kovra");
  }

  [[nodiscard]] std::filesystem::path program() const { return install_dir / "kovra"; }

  UpdaterOptions install_options() {
    UpdaterOptions o = options();
    o.program = program();
    o.start_program = UpdaterOptions::start_detached;
    return o;
  }

  test::TempDir install_dir;
  std::string old_program;
};

TEST_F(SelfUpdateEndToEnd, ASignedUpdateReplacesTheProgramAndStartsIt) {
  ASSERT_FALSE(package.empty());
  offer("0.2.0");
  const auto checked = check(install_options());
  ASSERT_TRUE(checked.has_value()) << checked.error();
  ASSERT_EQ(*checked, std::optional<std::string>("0.2.0"));
  auto installed = install(install_options(), **checked);
  ASSERT_TRUE(installed.has_value()) << installed.error();
  EXPECT_EQ(install_dir.read("kovra"), old_program) << "nothing on disk before the step runs";

  EXPECT_EQ((*installed)->run(), "the launcher did not end after starting its new version");
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(install_dir.read("kovra"), package);
  struct stat st{};
  ASSERT_EQ(::stat(program().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755U);
  ASSERT_TRUE(
      test::wait_until([&] { return std::filesystem::exists(install_dir / "started"); }, 60s))
      << "the new program did not start";
  const std::string started = install_dir.read("started");
  EXPECT_TRUE(started.starts_with("kovra ")) << started;
  EXPECT_TRUE(started.ends_with(" --after-update " + std::to_string(::getpid()) + "\n"))
      << "the new version is told which process to wait for: " << started;
}

TEST_F(SelfUpdateEndToEnd, AReadOnlyInstallStaysUntouched) {
  offer("0.2.0");
  auto installed = install(install_options());
  ASSERT_TRUE(installed.has_value()) << installed.error();
  std::filesystem::permissions(install_dir.path(), std::filesystem::perms(0555));
  std::string text;
  {
    test::WithoutFileAccessOverride as_a_user;
    text = (*installed)->run();
  }
  std::filesystem::permissions(install_dir.path(), std::filesystem::perms(0755));
  EXPECT_EQ(text, "the program folder cannot be written");
  EXPECT_EQ(ended, 0);
  EXPECT_EQ(install_dir.list(), std::vector<std::string>{"kovra"});
  EXPECT_EQ(install_dir.read("kovra"), old_program);
}

TEST_F(SelfUpdateEndToEnd, TheStepRefusesAPackageThatChangedAfterItsVerification) {
  offer("0.2.0");
  auto installed = install(install_options());
  ASSERT_TRUE(installed.has_value()) << installed.error();
  const auto options = std::make_shared<const UpdaterOptions>(install_options());
  const UpdateRelease release{"0.2.0", fake.url(kPackagePath), signature("0.2.0")};

  std::string changed = package;
  changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x01);
  EXPECT_EQ(make_prepared_install(options, release, package_file(changed))->run(),
            "the update package does not match its signature");

  const UpdateRelease other_version{"0.2.0", release.url, signature("0.1.9")};
  EXPECT_EQ(make_prepared_install(options, other_version, package_file(package))->run(),
            "the update signature is not for version 0.2.0");

  EXPECT_EQ(ended, 0);
  EXPECT_EQ(install_dir.list(), std::vector<std::string>{"kovra"});
  EXPECT_EQ(install_dir.read("kovra"), old_program);
}

}  // namespace
}  // namespace kovra::app
