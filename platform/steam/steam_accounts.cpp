#include "platform/steam/steam_accounts.h"

#include <limits>

#include "core/community/news_covers.h"
#include "core/encoding/decimal.h"
#include "core/records/text_rules.h"
#include "platform/steam/steam_client.h"
#include "platform/storage/files.h"

namespace kovra::platform {

namespace fs = std::filesystem;

namespace {

std::optional<std::uint64_t> steam_number(std::string_view text) {
  return core::parse_plus_decimal(text, std::numeric_limits<std::uint64_t>::max());
}

}  // namespace

std::vector<core::LoginUser> read_login_users(const VdfValue& file) {
  std::vector<core::LoginUser> out;
  const VdfObject* top = file.object();
  if (top == nullptr)
    return out;
  const VdfNode* users = vdf_child(*top, "users");
  if (users == nullptr || users->value.object() == nullptr)
    return out;
  for (const VdfNode& entry : *users->value.object()) {
    auto id = steam_number(entry.key);
    const VdfObject* fields = entry.value.object();
    if (!id)
      continue;
    core::LoginUser user;
    user.steam_id = *id;
    if (fields != nullptr) {
      if (const std::string* name = vdf_child_text(*fields, "personaname"))
        user.persona_name = core::clean_display_text(*name);
      const std::string* recent = vdf_child_text(*fields, "mostrecent");
      user.most_recent = recent != nullptr && *recent == "1";
      if (const std::string* stamp = vdf_child_text(*fields, "timestamp"))
        user.timestamp = steam_number(*stamp).value_or(0);
    }
    out.push_back(std::move(user));
  }
  return out;
}

std::expected<std::optional<core::SteamAccount>, std::string> list_steam_accounts(
    const OsServices& os, const fs::path& steam_dir) {
  const auto active = active_steam_user(os);
  auto file = read_vdf_file(steam_dir / "config" / "loginusers.vdf");
  if (!file) {
    if (const auto* io = std::get_if<VdfIoError>(&file.error()); io && io->error.is_not_found())
      return std::nullopt;
    return std::unexpected("loginusers.vdf: " + vdf_error_text(file.error()));
  }
  const std::vector<core::LoginUser> users = read_login_users(*file);
  auto chosen = core::pick_login_user(users, active);
  if (!chosen)
    return std::nullopt;
  // The picture's name is the parsed id written again, so no text from the file reaches the path.
  const std::string id = std::to_string(chosen->steam_id);
  std::optional<std::string> avatar;
  auto bytes =
      read_file_limited(steam_dir / "config" / "avatarcache" / (id + ".png"), kAvatarReadLimit - 1);
  if (bytes && *bytes && (*bytes)->size() < kAvatarReadLimit)
    avatar = core::image_data_url(**bytes);
  return core::SteamAccount{id, chosen->persona_name, std::move(avatar), false};
}

}  // namespace kovra::platform
