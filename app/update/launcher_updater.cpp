#include "app/update/launcher_updater.h"

#include "app/update/program_files.h"

#include "core/crypto/minisign.h"
#include "core/json/json.h"
#include "core/update/installed_release.h"
#include "core/update/release_rules.h"
#include "platform/os/process_ids.h"
#include "platform/storage/files.h"
#include "runtime/async/blocking_pool.h"
#include "runtime/async/cancel_signal.h"
#include "runtime/coordinator/config/compiled_config.h"
#include "runtime/ops/http_request.h"
#include "runtime/ops/own_thread.h"

#include <fmt/format.h>

#include <atomic>
#include <random>
#include <utility>
#include <variant>
#include <vector>

namespace kovra::app {
namespace {

using Failure = std::unexpected<std::string>;

using Release = UpdateRelease;

// "scheme://host…": what the manifest address must look like for a build to update itself.
bool reads_as_url(std::string_view text) {
  const auto colon = text.find("://");
  if (colon == std::string_view::npos || colon == 0 || colon + 3 >= text.size()) {
    return false;
  }
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = text[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!letter && (i == 0 || !other)) {
      return false;
    }
  }
  return text[colon + 3] != '/';
}

std::string transport_text(const platform::HttpOutcome& outcome) {
  if (const auto* failed = std::get_if<platform::HttpFailed>(&outcome)) {
    return failed->text;
  }
  return "cancelled";
}

const std::string* text_at(const core::json::Value* object, std::string_view key) {
  const auto* value = object ? object->find(key) : nullptr;
  return value ? value->get_if<std::string>() : nullptr;
}

std::expected<Release, std::string> read_manifest(std::string_view body,
                                                  std::string_view platform_name) {
  const auto parsed = core::json::parse(body);
  if (!parsed) {
    return Failure("the update manifest cannot be read");
  }
  const auto* version = text_at(&*parsed, "version");
  const auto* platforms = parsed->find("platforms");
  const auto* entry = platforms ? platforms->find(platform_name) : nullptr;
  const auto* url = text_at(entry, "url");
  const auto* signature = text_at(entry, "signature");
  if (!version || !entry) {
    return Failure(!version
                       ? "the update manifest names no version"
                       : fmt::format("the update manifest has no release for {}", platform_name));
  }
  if (!url || !signature) {
    return Failure("the update manifest's release has no address or signature");
  }
  return Release{*version, *url, *signature};
}

// The name the package's temporary file is made after, in the update folder.
constexpr std::string_view kPackageName = "package";

void log_line(const UpdaterOptions& options, std::string_view line) {
  if (options.log) {
    options.log(line);
  }
}

// Written once the new version runs, never before: a failed install records nothing. A record that
// cannot be written costs only the guard against installing the same release again.
void record_installed(const UpdaterOptions& options, const std::string& version) {
  if (options.download_folder.empty()) {
    return;
  }
  const core::InstalledRelease installed{.version = version,
                                         .replaced = options.running_version,
                                         .program = platform::path_text(options.program)};
  if (auto written = platform::write_file_atomic(options.download_folder / kInstalledFile,
                                                 core::installed_release_file(installed));
      !written) {
    log_line(options,
             file_failure_text(
                 fmt::format("launcher update: the install of {} could not be recorded", version),
                 written.error()));
  }
}

// Whether the record is of an install over this launcher's program; one that names no program
// guards as it did before records named theirs (read_installed).
bool record_of_program(const core::InstalledRelease& installed,
                       const std::filesystem::path& program) {
  // Each name of the path as the system compares names (without case on Windows): the program
  // started under another case of its path is the same file.
  return !installed.program ||
         platform::same_file_name(*installed.program, platform::path_text(program));
}

class PackageInstall final : public runtime::PreparedInstall {
 public:
  PackageInstall(std::shared_ptr<const UpdaterOptions> options, Release release,
                 platform::TempFile package)
      : options_(std::move(options)), release_(std::move(release)), package_(std::move(package)) {}

  std::string run() override;

 private:
  std::shared_ptr<const UpdaterOptions> options_;
  Release release_;
  std::optional<platform::TempFile> package_;
};

// The package's file, held open while it is checked and copied, so that both read one file.
std::expected<platform::HeldFile, std::string> open_package(const std::filesystem::path& path) {
  auto held = platform::HeldFile::open(path);
  if (held && !*held) {
    held = std::unexpected(platform::PlatformError::file_not_found("open", path.string()));
  }
  if (!held) {
    return Failure(file_failure_text("the update could not be read back", held.error()));
  }
  return std::move(**held);
}

std::string PackageInstall::run() {
  if (!package_) {
    return "the update package is gone";
  }
  auto held = open_package(package_->path());
  if (!held) {
    return held.error();
  }
  if (auto verified = verify_package(*options_, release_, *held); !verified) {
    return verified.error();
  }
  if (auto replaced = replace_program(options_->program, *held, options_->start_program);
      !replaced) {
    return replaced.error();
  }
  // The new version waits for this process to end before it looks for an update: the record is in
  // place by then.
  record_installed(*options_, release_.version);
  // The copy stands in the program's place now; the end below runs no destructors.
  package_.reset();
  options_->end_process();
  return "the launcher did not end after starting its new version";
}

// The download's own file in the update folder, which takes the body as it arrives; it is removed
// once the last of its holders lets go of it.
using SharedPackage = std::shared_ptr<platform::TempFile>;

std::expected<SharedPackage, std::string> make_package_file(const std::filesystem::path& folder) {
  auto made = platform::TempFile::create(folder / kPackageName);
  if (!made) {
    return Failure(file_failure_text("the update could not be written", made.error()));
  }
  return std::make_shared<platform::TempFile>(std::move(*made));
}

class Updater final : public runtime::LauncherUpdater {
 public:
  explicit Updater(std::shared_ptr<const UpdaterOptions> options) : options_(std::move(options)) {}

  asio::awaitable<std::expected<std::optional<std::string>, std::string>> check() override {
    auto offering = offer();
    auto offered = co_await std::move(offering);
    if (!offered) {
      co_return std::unexpected(std::move(offered.error()));
    }
    if (!*offered) {
      co_return std::optional<std::string>{};
    }
    co_return std::optional<std::string>((*offered)->version);
  }

  asio::awaitable<std::expected<std::unique_ptr<runtime::PreparedInstall>, std::string>> install(
      std::string version) override {
    using Result = std::expected<std::unique_ptr<runtime::PreparedInstall>, std::string>;
    auto offering = offer();
    auto offered = co_await std::move(offering);
    if (!offered) {
      co_return Result(std::unexpect, std::move(offered.error()));
    }
    if (!*offered) {
      co_return Result(std::unexpect, "no update found");
    }
    Release release = std::move(**offered);
    if (release.version != version) {
      co_return Result(std::unexpect, "the manifest now offers " + release.version);
    }
    auto client = platform::build_http_client(options_->client);
    if (!client) {
      co_return Result(std::unexpect, std::move(client.error()));
    }
    if (options_->download_folder.empty()) {
      co_return Result(std::unexpect, "the update has no folder to be written to");
    }
    auto making = runtime::async::run_job(
        runtime::own_threads(),
        [folder = options_->download_folder] { return make_package_file(folder); });
    auto made = co_await std::move(making);
    if (!made || !*made) {
      co_return Result(std::unexpect, made ? std::move(made->error()) : std::move(made.error()));
    }
    SharedPackage package = std::move(**made);
    platform::HttpRequest request;
    request.url = release.url;
    request.accept = "application/octet-stream";
    request.limit = options_->package_limit;
    // Only the install holds the file: once it has its answer, or has given up, the file goes at
    // once with it, whenever the request's thread lets go of its sink.
    request.body_sink = [weak = std::weak_ptr<platform::TempFile>(package)](
                            std::string_view piece) -> std::expected<void, std::string> {
      const SharedPackage file = weak.lock();
      if (!file) {
        return Failure("the update download was given up");
      }
      if (auto appended = file->append(piece); !appended) {
        return Failure(file_failure_text("the update could not be written", appended.error()));
      }
      return {};
    };
    auto downloading = runtime::http_request(*client, std::move(request), {});
    platform::HttpOutcome downloaded = co_await std::move(downloading);
    auto* answer = std::get_if<platform::HttpAnswer>(&downloaded);
    if (!answer) {
      co_return Result(std::unexpect, transport_text(downloaded));
    }
    if (answer->status < 200 || answer->status > 299) {
      co_return Result(std::unexpect,
                       fmt::format("Download request failed with status: {}", answer->status));
    }
    auto checking = runtime::async::run_job(
        runtime::own_threads(),
        [options = options_, release,
         weak = std::weak_ptr<platform::TempFile>(package)]() -> std::expected<void, std::string> {
          const SharedPackage file = weak.lock();
          if (!file) {
            return Failure("the update download was given up");
          }
          if (auto finished = file->finish(); !finished) {
            return Failure(file_failure_text("the update could not be written", finished.error()));
          }
          auto held = open_package(file->path());
          if (!held) {
            return Failure(std::move(held.error()));
          }
          return verify_package(*options, release, *held);
        });
    auto checked = co_await std::move(checking);
    if (!checked || !*checked) {
      co_return Result(std::unexpect,
                       checked ? std::move(checked->error()) : std::move(checked.error()));
    }
    // The request is over: nothing else touches the file any more.
    co_return Result(make_prepared_install(options_, std::move(release), std::move(*package)));
  }

 private:
  // The release the manifest offers as an update of this version; none when it offers none.
  asio::awaitable<std::expected<std::optional<Release>, std::string>> offer() {
    using Result = std::expected<std::optional<Release>, std::string>;
    if (!options_->manifest_url.starts_with("https://")) {
      co_return Result(std::unexpect, "the update manifest address is not https");
    }
    auto client = platform::build_http_client(options_->client);
    if (!client) {
      co_return Result(std::unexpect, std::move(client.error()));
    }
    platform::HttpRequest request;
    request.url = options_->manifest_url;
    request.accept = "application/json";
    request.limit = options_->manifest_limit;
    auto asking = runtime::http_request(*client, std::move(request), {});
    const platform::HttpOutcome asked = co_await std::move(asking);
    const auto* answer = std::get_if<platform::HttpAnswer>(&asked);
    if (!answer) {
      co_return Result(std::unexpect, transport_text(asked));
    }
    if (answer->status == 204) {
      co_return std::optional<Release>{};
    }
    if (answer->status < 200 || answer->status > 299) {
      co_return Result(std::unexpect,
                       fmt::format("the update manifest answered with status {}", answer->status));
    }
    auto release = read_manifest(answer->body, options_->platform_name);
    if (!release) {
      co_return Result(std::unexpect, std::move(release.error()));
    }
    // Also drops the record of an install that took, whatever the manifest offers now.
    auto looking = runtime::async::run_job(runtime::own_threads(),
                                           [options = options_, version = release->version] {
                                             return read_installed(*options, version);
                                           });
    const auto installed_before = co_await std::move(looking);
    if (installed_before && !installed_before->ignored.empty() && !told_ignored_.exchange(true)) {
      log_line(*options_, installed_before->ignored);
    }
    if (!core::is_newer_version(release->version, options_->running_version)) {
      co_return std::optional<Release>{};
    }
    if (installed_before && installed_before->no_effect) {
      if (!told_installed_.exchange(true)) {
        log_line(*options_,
                 fmt::format("launcher update: {} was installed and this launcher still reports "
                             "{}; it is not installed again",
                             release->version, options_->running_version));
      }
      co_return std::optional<Release>{};
    }
    if (!core::is_next_to_manifest(options_->manifest_url, release->url)) {
      co_return Result(std::unexpect, "the release is not next to the manifest");
    }
    co_return std::optional<Release>(std::move(*release));
  }

  std::shared_ptr<const UpdaterOptions> options_;
  std::atomic<bool> told_installed_{false};
  std::atomic<bool> told_ignored_{false};
};

}  // namespace

InstalledReading read_installed(const UpdaterOptions& options, std::string_view offered) {
  if (options.download_folder.empty()) {
    return {};
  }
  const auto file = options.download_folder / kInstalledFile;
  constexpr std::string_view kIgnored = "launcher update: the install record is ignored";
  const auto bytes = platform::read_regular_file_limited(file, kInstalledLimit);
  if (!bytes) {
    return {.ignored = file_failure_text(kIgnored, bytes.error())};
  }
  if (!*bytes) {
    return {};
  }
  const auto installed = core::installed_release_from_bytes(**bytes);
  if (!installed) {
    return {.ignored = fmt::format("{}: {}: {}", kIgnored, platform::path_text(file),
                                   installed.error().to_string())};
  }
  if (!record_of_program(*installed, options.program)) {
    return {};
  }
  if (installed->replaced != options.running_version) {
    (void)platform::remove_file_if_exists(file);
    return {};
  }
  return {.no_effect = core::installed_to_no_effect(*installed, offered, options.running_version),
          .ignored = {}};
}

platform::HttpClientOptions UpdaterOptions::default_client() {
  platform::HttpClientOptions client;
  client.connect_timeout = std::chrono::seconds(10);
  client.request_timeout = std::chrono::seconds(1800);
  // A peer must keep up a pace that a slow line still has: one that drips bytes is ended within
  // the stall window, and each request's deadline fits its size at that pace, so that the
  // manifest or a small package is not held for the half hour a whole package may take.
  client.stall_timeout = std::chrono::seconds(30);
  client.stall_speed = 8 * 1024;
  client.sized_deadline = std::chrono::seconds(60);
  return client;
}

void UpdaterOptions::end_now() {
  platform::end_this_process(0);
}

std::unique_ptr<runtime::PreparedInstall> make_prepared_install(
    std::shared_ptr<const UpdaterOptions> options, UpdateRelease release,
    platform::TempFile package) {
  return std::make_unique<PackageInstall>(std::move(options), std::move(release),
                                          std::move(package));
}

std::expected<void, std::string> verify_package(const UpdaterOptions& options,
                                                const UpdateRelease& release,
                                                const platform::HeldFile& package) {
  const auto key = core::parse_minisign_key(options.key_text);
  if (!key) {
    return Failure("the update key is not a minisign public key");
  }
  auto check = core::MinisignCheck::begin(release.signature, *key);
  if (!check) {
    return Failure(std::move(check.error()));
  }
  std::vector<char> buffer(std::size_t{64} * 1024);
  std::uint64_t offset = 0;
  for (;;) {
    const auto got = package.read_at(offset, buffer);
    if (!got) {
      return Failure(file_failure_text("the update could not be read back", got.error()));
    }
    if (*got == 0) {
      break;
    }
    check->update({reinterpret_cast<const unsigned char*>(buffer.data()), *got});
    offset += *got;
  }
  const auto comment = check->finish();
  if (!comment) {
    return Failure(comment.error());
  }
  const auto signed_for = core::signed_version(*comment);
  if (!signed_for) {
    // minisign's own trusted comment, a time and a file name, names none.
    return Failure(fmt::format(
        "the update signature names no version: its trusted comment must carry \"version:{}\"",
        release.version));
  }
  if (*signed_for != release.version) {
    return Failure(fmt::format("the update signature is not for version {}", release.version));
  }
  return {};
}

runtime::UpdaterFactory updater_factory(std::filesystem::path program,
                                        std::filesystem::path download_folder,
                                        std::function<void(std::string_view)> log) {
  return [program = std::move(program), download_folder = std::move(download_folder),
          log = std::move(log)](std::string_view manifest, std::string_view key) {
    UpdaterOptions options;
    options.manifest_url = std::string(manifest);
    options.key_text = std::string(key);
    options.running_version = std::string(runtime::compiled_values().version);
    options.program = program;
    options.download_folder = download_folder;
    options.log = log;
    return make_launcher_updater(std::move(options));
  };
}

std::string file_failure_text(std::string_view what, const platform::PlatformError& error) {
  if (error.path.empty())
    return fmt::format("{}: {}", what, system_failure_text(error));
  auto file = platform::text_path(error.path);
  return fmt::format("{}: {}: {}", what, platform::path_text(file.make_preferred()),
                     system_failure_text(error));
}

ProgramFiles program_files_beside(const std::filesystem::path& program) {
  std::random_device device;
  const std::string suffix = fmt::format("{:08x}{:08x}", device(), device());
  const auto folder = program.parent_path();
  const std::string name = platform::path_text(program.filename());
  return {folder / platform::text_path("." + name + ".new-" + suffix),
          folder / platform::text_path("." + name + ".old-" + suffix)};
}

std::shared_ptr<runtime::LauncherUpdater> make_launcher_updater(UpdaterOptions options) {
  if (!reads_as_url(options.manifest_url)) {
    return nullptr;
  }
  return std::make_shared<Updater>(std::make_shared<const UpdaterOptions>(std::move(options)));
}

}  // namespace kovra::app
