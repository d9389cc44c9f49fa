#pragma once

// The parent's side of the download helper: this program started again in helper mode, which
// talks to Steam's client library and reports over its standard output in the helper line
// protocol. A reader thread keeps a bounded table of item states and a bounded queue of the other
// messages; the owner polls them and stops the child.

#include <chrono>
#include <condition_variable>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "core/steam/helper_protocol.h"
#include "platform/base/error.h"
#include "platform/os/os_services.h"

namespace kovra::platform {

inline constexpr std::size_t kHelperItemTable = 256;
inline constexpr std::size_t kHelperEventQueue = 1024;
inline constexpr std::size_t kHelperMaxLine = 512;
inline constexpr std::size_t kHelperReadBuffer = 8192;

// What the reader thread and the owner share.
struct HelperOutputState {
  std::mutex mutex;
  std::condition_variable ended;
  std::vector<core::HelperMessage::Item> items;
  std::vector<core::HelperMessage> events;
  bool output_ended = false;
};

// Applies one message to the tables (an item replaces the entry of its id; beyond the limits
// messages are dropped).
void apply_helper_message(HelperOutputState& state, core::HelperMessage message);

// Cuts the child's output into protocol lines: reads through an 8 KiB buffer, at most 512 bytes at
// a time, keeps only what follows the last marker (or the last 4 bytes, where a marker may begin),
// drops lines longer than 512 bytes from the marker on and lines that are not UTF-8, and applies
// every valid message. Returns when the output ends or fails.
void read_helper_output(ChildOutput& output, HelperOutputState& state);

struct HelperPoll {
  std::vector<core::HelperMessage> messages;
  bool finished = false;  // the output ended and the child exited
};

// Sleeps between the stop's questions; tests pass one that does not sleep.
using StopPause = std::function<void(std::chrono::milliseconds)>;

class WorkshopHelper {
 public:
  WorkshopHelper(std::shared_ptr<HelperOutputState> state, std::unique_ptr<ChildProcess> process,
                 std::unique_ptr<ChildInput> input, std::map<std::string, std::string> given_ids,
                 StopPause pause);
  WorkshopHelper(const WorkshopHelper&) = delete;
  WorkshopHelper& operator=(const WorkshopHelper&) = delete;
  // Stops the child.
  ~WorkshopHelper();

  // The items that changed since the previous poll (each once, in the order first seen) and then
  // the other messages in arrival order. Ids are given back as the caller spelled them.
  [[nodiscard]] HelperPoll poll();

  // Closes the child's input, waits up to about 2 s for it to end and then ends it. Never fails;
  // every call, also one made while another is under way, returns only once the child is gone.
  void stop();

  // Blocks until the child's output has ended (its messages can then all be polled).
  void wait_for_output_end();

 private:
  std::string caller_id(const std::string& id) const;

  std::shared_ptr<HelperOutputState> state_;
  std::mutex process_mutex_;
  std::unique_ptr<ChildProcess> process_;
  std::mutex input_mutex_;
  std::unique_ptr<ChildInput> input_;
  std::map<std::string, std::string> given_ids_;  // canonical id -> the caller's spelling
  StopPause pause_;
};

// The ids that are Workshop ids, the first 256 of them, in decimal without leading zeros (the form
// the helper writes back), each with the caller's spelling.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> helper_ids(
    std::span<const std::string> ids);

// Starts the running program as the helper for the Workshop items, in the Steam folder, with
// SteamAppId and SteamGameId set to the game's app id. Fails with "no mods" when no id is valid.
[[nodiscard]] std::expected<std::unique_ptr<WorkshopHelper>, PlatformError> start_workshop_helper(
    const OsServices& os, const std::filesystem::path& steam_dir, std::span<const std::string> ids,
    StopPause pause = {});

}  // namespace kovra::platform
