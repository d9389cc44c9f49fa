#pragma once

// The launcher's self-update: one release manifest on the data host names the newest version and,
// per platform, its package and the package's minisign signature. A check reports a newer version
// that lies next to the manifest; an install looks again, downloads and verifies the package, and
// yields the step that replaces the program and starts the new one.

#include "platform/net/http.h"
#include "platform/storage/files.h"
#include "runtime/coordinator/config/coordinator_config.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kovra::app {

// The manifest's name of this build's system: "linux-x86_64", "windows-x86_64".
[[nodiscard]] std::string this_platform_name();

struct UpdaterOptions {
  std::string manifest_url;
  std::string key_text;  // base64 of the minisign public key file
  std::string running_version;
  std::string platform_name = this_platform_name();  // the manifest's entry for this build
  std::filesystem::path program;  // the running program, which the install replaces
  // The update folder: a package is written to a temporary file here as it arrives, and checked
  // from there, so that no answer of any size is held in memory.
  std::filesystem::path download_folder;
  platform::HttpClientOptions client = default_client();
  std::uint64_t manifest_limit = 64 * 1024;
  std::uint64_t package_limit = 256ULL * 1024 * 1024;
  // Starts the new program on its own, telling it this process's id (after_update.h); ends this
  // process once the new one runs. Tests replace both.
  std::function<std::expected<void, std::string>(const std::filesystem::path&)> start_program =
      start_detached;
  std::function<void()> end_process = end_now;
  // Where the updater's own lines go (the launcher's log); none: nowhere.
  std::function<void(std::string_view)> log;

  static platform::HttpClientOptions default_client();
  static std::expected<void, std::string> start_detached(const std::filesystem::path& program);
  static void end_now();
};

// The record, in the update folder, of the release the last install put in the program's place,
// of the version it replaced and of that program file (core/update/installed_release.h). A check
// of the same program that finds it still at the replaced version does not offer that release
// again; a launcher in another folder that shares the data folder is not held by it.
inline constexpr std::string_view kInstalledFile = "installed.json";
// The record's largest size: two versions and the longest path Windows takes (32,767 UTF-16 units,
// at most three bytes each in UTF-8). A larger file is no record of ours and is not read.
inline constexpr std::uint64_t kInstalledLimit = 256 * 1024;

// What the record of the last install says for an offered release.
struct InstalledReading {
  // The last install put `offered` in place over this program, and this launcher still runs the
  // version it replaced.
  bool no_effect = false;
  // Why a record there was ignored, as a log line; empty when none was.
  std::string ignored;
};

// Reads the record in the update folder as the data folder's other files that anything could
// stand in for are read: bounded (kInstalledLimit), the regular file itself and no link, so that
// neither a large file, a device nor a FIFO holds the check. A record of an install over this
// program that took is removed: the version it names runs no more. Another program's record is left
// for that program. A record from before records named their program guards as it did: the version
// it replaced is one that a launcher of that time reported, so a launcher that still reports it
// runs a package built with that old number, which the same release would not change either.
[[nodiscard]] InstalledReading read_installed(const UpdaterOptions& options,
                                              std::string_view offered);

// A release as the manifest offers it.
struct UpdateRelease {
  std::string version;
  std::string url;
  std::string signature;  // base64 of the package's minisign signature file
};

// The install step for a downloaded package, as `install` gives it. Its `run` verifies the package
// once more before anything is written, and once the new version has started records the release
// it installed (kInstalledFile); the package's file is removed with the step.
[[nodiscard]] std::unique_ptr<runtime::PreparedInstall> make_prepared_install(
    std::shared_ptr<const UpdaterOptions> options, UpdateRelease release,
    platform::TempFile package);

// The package's minisign signature by the update key, made for exactly this release's version,
// checked over the file a piece at a time.
[[nodiscard]] std::expected<void, std::string> verify_package(const UpdaterOptions& options,
                                                              const UpdateRelease& release,
                                                              const platform::HeldFile& package);

// The updater of a manifest address that reads as a URL ("scheme://host…"); none otherwise. A
// release that an install already put in place over this program without this launcher's version
// changing (the record of kInstalledFile names it and the program, and the version it replaced is
// still the running one) is no update: the check offers none, logged once. A record that cannot be
// read as one (too large, a link, not a regular file, not a record) guards nothing, logged once.
[[nodiscard]] std::shared_ptr<runtime::LauncherUpdater> make_launcher_updater(
    UpdaterOptions options);

// The compiled configuration's updater factory: an updater of the build's manifest address and
// key for the running version, installing over `program`, downloading into `download_folder`,
// logging to `log`.
[[nodiscard]] runtime::UpdaterFactory updater_factory(std::filesystem::path program,
                                                      std::filesystem::path download_folder,
                                                      std::function<void(std::string_view)> log);

// Writes `package` as the new program at `program`: a fresh file beside it (created exclusively,
// mode 0755, synced), put in its place while the old one is kept under a name of its own
// (platform's replace_keeping_old) until `start` has started the new one. Any failure returns its
// text and puts the old program back in its place; should that fail too, the text names both
// failures, and the new version stays in the program's place with the old one beside it. On Windows
// the kept file is the running program, which cannot be deleted until this process has ended: the
// new version removes it (after_update.h).
[[nodiscard]] std::expected<void, std::string> replace_program(
    const std::filesystem::path& program, const platform::HeldFile& package,
    const std::function<std::expected<void, std::string>(const std::filesystem::path&)>& start);

}  // namespace kovra::app
