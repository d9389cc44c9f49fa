#pragma once

// The download helper's binding to Steam's client library: loaded at run time from the Steam
// folder, its flat C interface bound by name, started with manual callback dispatch. Completion
// notices arrive as raw records, which are decoded here from their bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/snapshot/mods.h"
#include "core/steam/helper_protocol.h"
#include "platform/os/os_services.h"

namespace kovra::platform {

inline constexpr std::uint32_t kGameAppNumber = 221100;

// The entry points the helper calls, as the library exports them.
namespace steam_flat {
using InitFlat = int (*)(char* message_1024);
using Init = bool (*)();
using Shutdown = void (*)();
using ManualDispatchInit = void (*)();
using GetPipe = std::int32_t (*)();
using RunFrame = void (*)(std::int32_t pipe);
using GetNextCallback = bool (*)(std::int32_t pipe, void* message);
using FreeLastCallback = void (*)(std::int32_t pipe);
using GetApiCallResult = bool (*)(std::int32_t pipe, std::uint64_t call, void* out,
                                  std::int32_t size, std::int32_t expected_callback, bool* failed);
using Accessor = void* (*)();
using SubscribeItem = std::uint64_t (*)(void* ugc, std::uint64_t item);
using DownloadItem = bool (*)(void* ugc, std::uint64_t item, bool high_priority);
using GetItemState = std::uint32_t (*)(void* ugc, std::uint64_t item);
using GetItemDownloadInfo = bool (*)(void* ugc, std::uint64_t item, std::uint64_t* downloaded,
                                     std::uint64_t* total);
using LoggedOn = bool (*)(void* user);
}  // namespace steam_flat

// Callback ids of the records the helper reads.
inline constexpr std::int32_t kCallbackDownloadResult = 3406;
inline constexpr std::int32_t kCallbackCallCompleted = 703;
inline constexpr std::int32_t kCallbackSubscribeResult = 1313;
inline constexpr std::size_t kCallbackMessageSize = 24;
inline constexpr std::size_t kSubscribeResultSize = 16;

struct SteamApi {
  std::shared_ptr<LoadedLibrary> library;  // kept loaded for the life of the process
  steam_flat::Shutdown shutdown = nullptr;
  steam_flat::RunFrame run_frame = nullptr;
  steam_flat::GetNextCallback next_callback = nullptr;
  steam_flat::FreeLastCallback free_last_callback = nullptr;
  steam_flat::GetApiCallResult call_result = nullptr;
  steam_flat::SubscribeItem subscribe_item = nullptr;
  steam_flat::DownloadItem download_item = nullptr;
  steam_flat::GetItemState item_state = nullptr;
  steam_flat::GetItemDownloadInfo download_info = nullptr;
  steam_flat::LoggedOn logged_on = nullptr;
  void* ugc = nullptr;
  void* user = nullptr;
  std::uint32_t app_id = 0;
  std::int32_t pipe = 0;
};

// The callback message that GetNextCallback fills: callback id at 4, the payload's address at 8,
// its size at 16 (little-endian).
struct CallbackMessage {
  std::int32_t callback = 0;
  std::uint64_t payload = 0;  // the address of the payload
  std::int32_t size = 0;
  friend bool operator==(const CallbackMessage&, const CallbackMessage&) = default;
};

struct CallCompleted {
  std::uint64_t call = 0;
  std::int32_t callback = 0;  // the completed call's callback id
  friend bool operator==(const CallCompleted&, const CallCompleted&) = default;
};

[[nodiscard]] CallbackMessage decode_callback_message(
    std::span<const std::uint8_t, kCallbackMessageSize> bytes);
// A finished download (3406) of the app: app id at 0, item at 8, result at 16; none when shorter
// than 24 bytes or for another app.
[[nodiscard]] std::optional<core::SteamEvent> decode_download_result(
    std::span<const std::uint8_t> payload, std::uint32_t app_id);
// A completed asynchronous call (703): call handle at 0, its callback id at 8; none when shorter
// than 16 bytes.
[[nodiscard]] std::optional<CallCompleted> decode_call_completed(
    std::span<const std::uint8_t> payload);
// The result of a subscription call (1313): result at 0, item at 8.
[[nodiscard]] core::SteamEvent decode_subscribe_result(
    std::span<const std::uint8_t, kSubscribeResultSize> bytes);

// Loads "steam_api64.dll" from the Steam folder and starts it for the app. Unsupported, before any
// load, when the system has no loader for it or the folder is not an absolute path of an existing
// folder holding the file.
[[nodiscard]] std::expected<SteamApi, core::ModsJobProblem> load_steam_api(
    const OsServices& os, const std::filesystem::path& steam_dir, std::uint32_t app_id);

[[nodiscard]] bool steam_user_logged_on(const SteamApi& api);
[[nodiscard]] bool ugc_subscribe_item(const SteamApi& api, std::uint64_t item);
void ugc_download_item(const SteamApi& api, std::uint64_t item);
[[nodiscard]] std::uint32_t ugc_item_state(const SteamApi& api, std::uint64_t item);
[[nodiscard]] std::optional<std::pair<std::uint64_t, std::uint64_t>> ugc_item_download_info(
    const SteamApi& api, std::uint64_t item);
// Steam's completion notices since the last call, in the order Steam delivered them.
[[nodiscard]] std::vector<core::SteamEvent> pump_steam_callbacks(const SteamApi& api);
void steam_api_shutdown(const SteamApi& api);

// The helper's passes driven through the bound library.
class SteamApiPort final : public core::HelperSteamPort {
 public:
  explicit SteamApiPort(const SteamApi& api) : api_(api) {}
  bool user_logged_on() override { return steam_user_logged_on(api_); }
  std::vector<core::SteamEvent> pump_events() override { return pump_steam_callbacks(api_); }
  std::uint32_t item_state(std::uint64_t id) override { return ugc_item_state(api_, id); }
  bool subscribe_item(std::uint64_t id) override { return ugc_subscribe_item(api_, id); }
  void download_item(std::uint64_t id) override { ugc_download_item(api_, id); }
  std::optional<std::pair<std::uint64_t, std::uint64_t>> download_info(std::uint64_t id) override {
    return ugc_item_download_info(api_, id);
  }

 private:
  const SteamApi& api_;
};

}  // namespace kovra::platform
