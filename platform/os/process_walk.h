#pragma once

// The running processes' names kept from one walk of the system's list to the next. Reading a
// name costs a few file reads; listing the ids costs next to nothing. So a walk reads the name of
// a process only when it has not seen that id with that identity (an id the system gives to a new
// process comes with a new identity), while the process is young (a shell's exec or a
// compatibility layer changes the name right after the start), and when the name was last read
// minutes ago (a later exec shows then). Reading every name again costs many times a walk that
// reads none, so that comes only every few minutes, and a late exec waits that long to show.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/os/os_services.h"

namespace kovra::platform {

struct ListedProcess {
  std::uint32_t pid = 0;
  std::uint64_t identity = 0;  // another process under the same id has another; 0 is unknown
};

// The names of the listed processes in their order; none without a list.
[[nodiscard]] std::optional<std::vector<std::string>> image_names(
    std::optional<std::vector<ProcessEntry>> entries);

class ProcessWalk {
 public:
  using Clock = std::chrono::steady_clock;
  // A process's name is read at every walk for this long after it was first seen, and then at
  // least every kRefresh.
  static constexpr Clock::duration kYoung = std::chrono::seconds(10);
  static constexpr Clock::duration kRefresh = std::chrono::minutes(5);

  // The listed processes with their names, in the order listed. A process whose name cannot be
  // read has ended during the walk and drops out; so does one no longer listed. An identity of 0
  // is never trusted: that name is read every time.
  [[nodiscard]] std::vector<ProcessEntry> walk(
      std::span<const ListedProcess> listed, Clock::time_point now,
      const std::function<std::optional<std::string>(std::uint32_t pid)>& read_image);

 private:
  struct Known {
    std::uint64_t identity = 0;
    std::string image;
    Clock::time_point first_seen;
    Clock::time_point read_at;
    std::uint64_t walk = 0;  // the last walk that listed it
  };
  std::unordered_map<std::uint32_t, Known> known_;
  std::uint64_t walks_ = 0;
};

}  // namespace kovra::platform
