#include "platform/os/programs.h"

#include <fmt/format.h>

#include "core/community/news_feed.h"
#include "platform/base/path_text.h"

namespace kovra::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxAddressBytes = 2048;

PlatformError not_an_https_address() {
  return PlatformError::of(ErrorKind::InvalidInput, "not an https address");
}

PlatformError handler_missing() {
  return PlatformError::of(ErrorKind::NotFound, "no program to open addresses on this system");
}

// Printable ASCII other than the blank, the double quote, "#" and the backslash.
bool is_link_char(char c) {
  return c > ' ' && c < 0x7F && c != '"' && c != '#' && c != '\\';
}

bool is_link_text(std::string_view text) {
  if (text.size() > kMaxAddressBytes)
    return false;
  for (const char c : text) {
    if (!is_link_char(c))
      return false;
  }
  return true;
}

bool is_allowed_scheme(std::string_view scheme) {
  return scheme == kSteamLinkScheme || scheme == kChatLinkScheme;
}

std::expected<void, PlatformError> open_with_handler(const OsServices& os,
                                                     std::string_view target) {
  auto command = os.places->open_with_handler(target);
  if (!command)
    return std::unexpected(handler_missing());
  return os.programs->spawn_detached(*command);
}

}  // namespace

std::expected<void, PlatformError> spawn_detached(const OsServices& os, const Command& command) {
  return os.programs->spawn_detached(command);
}

Command game_launch_command(const fs::path& game_dir, std::span<const std::string> arguments,
                            std::span<const fs::path> mod_dirs) {
  Command command{game_dir / "DayZ_BE.exe", {arguments.begin(), arguments.end()}, game_dir};
  if (!mod_dirs.empty()) {
    std::string mods = "-mod=";
    for (std::size_t i = 0; i < mod_dirs.size(); ++i) {
      if (i > 0)
        mods.push_back(';');
      mods += path_text(mod_dirs[i]);
    }
    command.args.push_back(std::move(mods));
  }
  return command;
}

bool is_openable_https_address(std::string_view address) {
  return core::check_news_link(address).has_value();
}

std::expected<void, PlatformError> open_https_url(const OsServices& os, std::string_view address,
                                                  std::chrono::milliseconds wait) {
  if (!is_openable_https_address(address))
    return std::unexpected(not_an_https_address());
  auto handler = os.places->open_with_handler(address);
  if (!handler)
    return std::unexpected(handler_missing());
  return os.programs->open_with(*handler, wait);
}

std::expected<void, PlatformError> open_link(const OsServices& os, std::string_view app_link,
                                             std::string_view fallback) {
  const std::size_t separator = app_link.find("://");
  if (separator != std::string_view::npos) {
    const std::string_view scheme = app_link.substr(0, separator);
    if (is_allowed_scheme(scheme) && is_link_text(app_link) &&
        os.registry->key_exists(RegistryRoot::ClassesRoot,
                                fmt::format("{}\\shell\\open\\command", scheme)))
      return open_with_handler(os, app_link);
  }
  return open_https_url(os, fallback);
}

std::optional<std::string> run_system_tool(const OsServices& os, std::string_view tool,
                                           std::vector<std::string> args) {
  auto program = os.places->system_tool(tool);
  if (!program)
    return std::nullopt;
  auto run = os.programs->run_hidden(Command{*program, std::move(args), std::nullopt});
  if (!run || run->exit_code != 0)
    return std::nullopt;
  return std::move(run->output);
}

}  // namespace kovra::platform
