#include "platform/steam/steam_client.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "core/encoding/utf8.h"
#include "core/records/text_ops.h"
#include "core/steam/steam_logs.h"
#include "platform/storage/files.h"
#include "platform/storage/log.h"

namespace kovra::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSteamKey = "Software\\Valve\\Steam";
constexpr std::string_view kActiveProcessKey = "Software\\Valve\\Steam\\ActiveProcess";
constexpr std::uint64_t kConnectionLogTail = 65536;

bool is_existing_file(const fs::path& path) {
  return is_regular_file_at(path);
}

bool is_folder(const fs::path& path) {
  return is_folder_at(path);
}

// UTF-16 code units to UTF-8, each unpaired surrogate replaced.
std::string utf16_to_utf8(const std::vector<char16_t>& units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      core::utf8_append(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00u));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      core::utf8_append(out, 0xFFFD);
    } else {
      core::utf8_append(out, unit);
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> registry_text(const RegistryValue& value) {
  if (value.type != kRegSz && value.type != kRegExpandSz && value.type != kRegMultiSz)
    return std::nullopt;
  std::vector<char16_t> units;
  for (std::size_t i = 0; i + 1 < value.bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(value.bytes[i]) |
                                          (static_cast<unsigned char>(value.bytes[i + 1]) << 8)));
  }
  while (!units.empty() && units.back() == 0)
    units.pop_back();
  if (value.type == kRegMultiSz)
    std::replace(units.begin(), units.end(), char16_t{0}, char16_t{'\n'});
  return utf16_to_utf8(units);
}

std::optional<fs::path> find_steam_dir(const OsServices& os,
                                       const std::optional<fs::path>& setting) {
  if (setting && is_folder(*setting))
    return *setting;
  std::vector<fs::path> candidates;
  if (auto value = os.registry->read_value(RegistryRoot::CurrentUser, kSteamKey, "SteamPath")) {
    if (auto text = registry_text(*value))
      candidates.push_back(text_path(*text));
  }
  candidates.push_back(os.places->default_steam_dir());
  for (const auto& folder : candidates) {
    // A relative folder would be looked up in the current folder, where anything may lie.
    if (folder.is_absolute() && is_existing_file(folder / "steam.exe"))
      return folder;
  }
  return std::nullopt;
}

Command shutdown_steam_command(const fs::path& steam_dir) {
  return Command{steam_dir / "steam.exe", {"-shutdown"}, std::nullopt};
}

std::optional<std::uint32_t> active_steam_user(const OsServices& os) {
  auto value = os.registry->read_value(RegistryRoot::CurrentUser, kActiveProcessKey, "ActiveUser");
  if (!value || value->bytes.size() != 4)
    return std::nullopt;
  const auto byte = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(value->bytes[i]));
  };
  if (value->type == kRegDword)
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
  if (value->type == kRegDwordBigEndian)
    return byte(3) | byte(2) << 8 | byte(1) << 16 | byte(0) << 24;
  return std::nullopt;
}

core::SteamSignInState steam_sign_in_state(const OsServices& os, const fs::path& steam_dir) {
  const std::string tail =
      read_text_tail(steam_dir / "logs" / "connection_log.txt", kConnectionLogTail);
  const core::SteamSignInState from_log = core::read_connection_log(tail);
  core::SteamSignInState from_registry = core::SteamSignInState::Unknown{};
  if (auto user = active_steam_user(os)) {
    if (*user != 0) {
      from_registry = core::SteamSignInState::SignedIn{};
    } else {
      from_registry = core::SteamSignInState::SignedOut{std::chrono::seconds(15)};
    }
  }
  return core::earlier_sign_in_reading(from_registry, from_log);
}

std::optional<std::vector<std::string>> list_running_processes(const OsServices& os) {
  auto images = os.processes->running_images();
  if (!images || images->empty())
    return std::nullopt;
  std::vector<std::string> out;
  out.reserve(images->size());
  for (const auto& image : *images)
    out.push_back(core::unicode_lower(image));
  return out;
}

bool holds_process(const std::vector<std::string>& running, std::string_view image) {
  return std::any_of(running.begin(), running.end(),
                     [&](const std::string& name) { return core::ascii_iequals(name, image); });
}

bool is_game_process(const std::vector<std::string>& running) {
  return holds_process(running, kGameImage);
}

bool is_steam_process(const std::vector<std::string>& running) {
  return holds_process(running, kSteamImage);
}

bool is_battleye_launcher_process(const std::vector<std::string>& running) {
  return holds_process(running, kBattleyeLauncherImage);
}

std::optional<std::vector<std::uint32_t>> find_process_ids(const OsServices& os,
                                                           std::string_view image) {
  auto snapshot = os.processes->snapshot();
  if (!snapshot)
    return std::nullopt;
  std::vector<std::uint32_t> ids;
  for (const auto& entry : *snapshot) {
    if (core::ascii_iequals(entry.image, image))
      ids.push_back(entry.pid);
  }
  return ids;
}

std::optional<GameWindowState> game_window_state(const OsServices& os, std::string_view image) {
  auto ids = find_process_ids(os, image);
  if (!ids)
    return std::nullopt;
  if (ids->empty())
    return GameWindowState::NoProcess;
  bool visible = false;
  bool hung = false;
  for (const auto& window : os.processes->top_level_windows()) {
    if (!window.visible || std::find(ids->begin(), ids->end(), window.pid) == ids->end())
      continue;
    visible = true;
    hung = hung || window.hung;
  }
  if (hung)
    return GameWindowState::Hung;
  return visible ? GameWindowState::Fine : GameWindowState::NoWindow;
}

}  // namespace kovra::platform
