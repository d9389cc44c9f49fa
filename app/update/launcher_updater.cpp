#include "app/update/launcher_updater.h"

#include "app/update/program_files.h"

#include "core/crypto/minisign.h"
#include "core/json/json.h"
#include "core/update/release_rules.h"
#include "platform/storage/files.h"
#include "runtime/async/cancel_signal.h"
#include "runtime/coordinator/config/compiled_config.h"
#include "runtime/ops/http_request.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <utility>
#include <variant>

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

class Updater;

class PackageInstall final : public runtime::PreparedInstall {
 public:
  PackageInstall(std::shared_ptr<const UpdaterOptions> options, Release release,
                 std::string package)
      : options_(std::move(options)), release_(std::move(release)), package_(std::move(package)) {}

  std::string run() override;

 private:
  std::shared_ptr<const UpdaterOptions> options_;
  Release release_;
  std::string package_;
};

// The package's signature by the update key, made for exactly this release's version.
std::expected<void, std::string> verify_package(const UpdaterOptions& options,
                                                const Release& release, std::string_view package) {
  const auto key = core::parse_minisign_key(options.key_text);
  if (!key) {
    return Failure("the update key is not a minisign public key");
  }
  const auto comment = core::verify_minisign(
      {reinterpret_cast<const unsigned char*>(package.data()), package.size()}, release.signature,
      *key);
  if (!comment) {
    return Failure(comment.error());
  }
  if (core::signed_version(*comment) != release.version) {
    return Failure(fmt::format("the update signature is not for version {}", release.version));
  }
  return {};
}

std::string PackageInstall::run() {
  if (auto verified = verify_package(*options_, release_, package_); !verified) {
    return verified.error();
  }
  if (auto replaced = replace_program(options_->program, package_, options_->start_program);
      !replaced) {
    return replaced.error();
  }
  options_->end_process();
  return "the launcher did not end after starting its new version";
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
    platform::HttpRequest request;
    request.url = release.url;
    request.accept = "application/octet-stream";
    request.limit = options_->package_limit;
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
    if (auto verified = verify_package(*options_, release, answer->body); !verified) {
      co_return Result(std::unexpect, std::move(verified.error()));
    }
    co_return Result(make_prepared_install(options_, std::move(release), std::move(answer->body)));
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
    if (!core::is_newer_version(release->version, options_->running_version)) {
      co_return std::optional<Release>{};
    }
    if (!core::is_next_to_manifest(options_->manifest_url, release->url)) {
      co_return Result(std::unexpect, "the release is not next to the manifest");
    }
    co_return std::optional<Release>(std::move(*release));
  }

  std::shared_ptr<const UpdaterOptions> options_;
};

}  // namespace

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
  std::fflush(nullptr);
  std::_Exit(0);
}

std::unique_ptr<runtime::PreparedInstall> make_prepared_install(
    std::shared_ptr<const UpdaterOptions> options, UpdateRelease release, std::string package) {
  return std::make_unique<PackageInstall>(std::move(options), std::move(release),
                                          std::move(package));
}

runtime::UpdaterFactory updater_factory(std::filesystem::path program) {
  return [program = std::move(program)](std::string_view manifest, std::string_view key) {
    UpdaterOptions options;
    options.manifest_url = std::string(manifest);
    options.key_text = std::string(key);
    options.running_version = std::string(runtime::compiled_values().version);
    options.program = program;
    return make_launcher_updater(std::move(options));
  };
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
