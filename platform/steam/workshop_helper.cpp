/*
 * Starts this program again as a child that downloads Workshop items, and relays what it reports.
 * A detached thread runs read_helper_output, which cuts the child's output into lines and files
 * the messages in a HelperOutputState; poll() empties that state from the owner's side. The state
 * is shared by pointer, so the thread may outlive the WorkshopHelper. Ids travel to the child in
 * canonical form and are turned back into the caller's spelling by poll().
 */
#include "platform/steam/workshop_helper.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "core/encoding/utf8.h"
#include "platform/base/detached_thread.h"
#include "platform/storage/files.h"

namespace kovra::platform {

namespace {

// A marker cut in two by a read leaves at most its length minus one bytes in the first piece, so
// this must not be smaller than that.
constexpr std::size_t kMarkerTail = 4;
// Twenty questions with a pause of 100 ms after each give the child 2000 ms to end by itself.
constexpr int kStopQuestions = 20;
constexpr std::chrono::milliseconds kStopPause{100};

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim_line(std::string_view text) {
  while (!text.empty() && is_space(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && is_space(text.back()))
    text.remove_suffix(1);
  return text;
}

// "0042" becomes "42"; a text of zeros alone becomes "0" rather than an empty one.
std::string canonical_decimal(std::string_view digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? std::string("0") : std::string(digits.substr(first));
}

// The child's output through one fixed buffer.
class BufferedOutput {
 public:
  explicit BufferedOutput(ChildOutput& output) : output_(output) {}

  // Appends up to and including the next line feed, at most 512 bytes; false at the end of the
  // output or on a failure. `line_ended` tells whether a line feed was taken.
  bool read_piece(std::string& line, bool& line_ended) {
    // The buffer is refilled once it is used up, so bytes behind a line feed wait here for the
    // next call.
    if (pos_ == len_) {
      auto got = output_.read(std::span(buffer_.data(), buffer_.size()));
      if (!got || *got == 0)
        return false;
      pos_ = 0;
      len_ = *got;
    }
    const std::size_t limit = std::min(len_ - pos_, kHelperMaxLine);
    const char* start = buffer_.data() + pos_;
    const char* feed = std::find(start, start + limit, '\n');
    // Without a line feed the search stops at the end of the searched stretch; that stretch is
    // then handed over as a piece and the line goes on with the next call.
    line_ended = feed != start + limit;
    const std::size_t count = line_ended ? static_cast<std::size_t>(feed - start) + 1 : limit;
    line.append(start, count);
    pos_ += count;
    return true;
  }

 private:
  ChildOutput& output_;
  std::array<char, kHelperReadBuffer> buffer_{};
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
};

void keep_from_last_marker(std::string& line) {
  const std::size_t marker = line.rfind(core::kHelperMarker);
  if (marker != std::string::npos) {
    line.erase(0, marker);
  } else if (line.size() > kMarkerTail) {
    line.erase(0, line.size() - kMarkerTail);
  }
  if (line.size() > kHelperMaxLine)
    line.clear();
}

}  // namespace

void apply_helper_message(HelperOutputState& state, core::HelperMessage message) {
  std::lock_guard lock(state.mutex);
  if (auto* item = std::get_if<core::HelperMessage::Item>(&message.value)) {
    auto it = std::find_if(state.items.begin(), state.items.end(),
                           [&](const auto& known) { return known.id == item->id; });
    // A known item is updated in place, even when the table is full, so it keeps the position of
    // its first report since the last poll.
    if (it != state.items.end()) {
      it->downloaded = item->downloaded;
      it->total = item->total;
      it->phase = item->phase;
    } else if (state.items.size() < kHelperItemTable) {
      state.items.push_back(std::move(*item));
    }
    return;
  }
  if (state.events.size() < kHelperEventQueue)
    state.events.push_back(std::move(message));
}

void read_helper_output(ChildOutput& output, HelperOutputState& state) {
  BufferedOutput reader(output);
  std::string line;
  for (;;) {
    bool line_ended = false;
    // Text after the last line feed is dropped when the output ends, as it may be half a message.
    if (!reader.read_piece(line, line_ended))
      break;
    keep_from_last_marker(line);
    if (!line_ended)
      continue;
    // The encoding is checked on the complete line, since a piece may end in the middle of a
    // multi-byte character.
    if (core::utf8_valid(line)) {
      if (auto message = core::parse_helper_line(trim_line(line)))
        apply_helper_message(state, std::move(*message));
    }
    line.clear();
  }
  {
    // The flag changes under the mutex, so a thread in wait_for_output_end cannot test it and then
    // miss the notification.
    std::lock_guard lock(state.mutex);
    state.output_ended = true;
  }
  state.ended.notify_all();
}

WorkshopHelper::WorkshopHelper(std::shared_ptr<HelperOutputState> state,
                               std::unique_ptr<ChildProcess> process,
                               std::unique_ptr<ChildInput> input,
                               std::map<std::string, std::string> given_ids, StopPause pause)
    : state_(std::move(state)),
      process_(std::move(process)),
      input_(std::move(input)),
      given_ids_(std::move(given_ids)),
      pause_(std::move(pause)) {
  if (!pause_)
    pause_ = [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); };
}

WorkshopHelper::~WorkshopHelper() {
  stop();
}

std::string WorkshopHelper::caller_id(const std::string& id) const {
  auto it = given_ids_.find(id);
  return it == given_ids_.end() ? id : it->second;
}

HelperPoll WorkshopHelper::poll() {
  HelperPoll out;
  std::vector<core::HelperMessage::Item> items;
  std::vector<core::HelperMessage> events;
  bool ended = false;
  {
    std::lock_guard lock(state_->mutex);
    // The swap keeps the lock short and leaves both tables empty, so their limits apply anew after
    // each poll. The end flag is read under the same lock: when it is set, this poll holds the
    // last messages.
    items.swap(state_->items);
    events.swap(state_->events);
    ended = state_->output_ended;
  }
  for (auto& item : items) {
    item.id = caller_id(item.id);
    out.messages.emplace_back(std::move(item));
  }
  for (auto& event : events) {
    if (auto* error = std::get_if<core::HelperMessage::Error>(&event.value))
      error->id = caller_id(error->id);
    out.messages.push_back(std::move(event));
  }
  if (ended) {
    std::lock_guard lock(process_mutex_);
    // A state that cannot be determined counts as exited, so that the owner does not poll for
    // ever.
    const std::optional<bool> exited = process_->has_exited();
    out.finished = !exited || *exited;
  }
  return out;
}

void WorkshopHelper::stop() {
  // A stop that finds the input already closed still waits for the child: another stop may be
  // under way, and the caller relies on the child being gone. Once it is, the first question ends
  // the call.
  {
    std::lock_guard lock(input_mutex_);
    input_.reset();
  }
  for (int question = 0; question < kStopQuestions; ++question) {
    {
      // The lock is released before each pause, so poll() or another stop() can reach the process
      // in between.
      std::lock_guard lock(process_mutex_);
      const std::optional<bool> exited = process_->has_exited();
      if (!exited || *exited)
        return;
    }
    pause_(kStopPause);
  }
  // The lock is held until the child is gone, which makes a second stop() wait here or at its next
  // question.
  std::lock_guard lock(process_mutex_);
  process_->terminate_and_wait();
}

void WorkshopHelper::wait_for_output_end() {
  std::unique_lock lock(state_->mutex);
  state_->ended.wait(lock, [&] { return state_->output_ended; });
}

std::vector<std::pair<std::string, std::string>> helper_ids(std::span<const std::string> ids) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& id : ids) {
    // The limit counts accepted ids; rejected ones before them use up no place.
    if (out.size() == core::kHelperMaxItems)
      break;
    if (core::parse_workshop_id(id))
      out.emplace_back(canonical_decimal(id), id);
  }
  return out;
}

std::expected<std::unique_ptr<WorkshopHelper>, PlatformError> start_workshop_helper(
    const OsServices& os, const std::filesystem::path& steam_dir, std::span<const std::string> ids,
    StopPause pause) {
  const auto kept = helper_ids(ids);
  if (kept.empty())
    return std::unexpected(PlatformError::of(ErrorKind::InvalidInput, "no mods"));
  auto program = os.programs->this_code_path();
  if (!program)
    return std::unexpected(program.error());

  Command command{*program, {"--workshop-helper", path_text(steam_dir)}, steam_dir};
  std::map<std::string, std::string> given;
  for (const auto& [canonical, original] : kept) {
    command.args.push_back(canonical);
    // The first spelling of an id wins: for "42" and then "042" the child gets "42" twice, and its
    // reports come back as "42".
    given.emplace(canonical, original);
  }
  const std::vector<EnvironmentEntry> env = {{"SteamAppId", "221100"}, {"SteamGameId", "221100"}};
  auto child = os.programs->start_piped(command, env);
  if (!child)
    return std::unexpected(child.error());

  auto state = std::make_shared<HelperOutputState>();
  if (child->output) {
    try {
      // The thread owns the output and a share of the state, so it needs nothing from the
      // WorkshopHelper and ends when the output does.
      start_detached_thread([state, output = std::shared_ptr<ChildOutput>(std::move(
                                        child->output))] { read_helper_output(*output, *state); });
    } catch (const std::system_error& error) {
      // Nobody would read or stop it: end it now.
      child->input.reset();
      child->process->terminate_and_wait();
      return std::unexpected(PlatformError::from_error_code(error.code()));
    }
  } else {
    // Without an output there is nothing to read; the flag lets wait_for_output_end return at once
    // and leaves finished to the child's exit alone.
    std::lock_guard lock(state->mutex);
    state->output_ended = true;
  }
  return std::make_unique<WorkshopHelper>(std::move(state), std::move(child->process),
                                          std::move(child->input), std::move(given),
                                          std::move(pause));
}

}  // namespace kovra::platform
