#include "platform/os/process_walk.h"

namespace kovra::platform {

std::optional<std::vector<std::string>> image_names(
    std::optional<std::vector<ProcessEntry>> entries) {
  if (!entries)
    return std::nullopt;
  std::vector<std::string> names;
  names.reserve(entries->size());
  for (auto& entry : *entries)
    names.push_back(std::move(entry.image));
  return names;
}

std::vector<ProcessEntry> ProcessWalk::walk(
    std::span<const ListedProcess> listed, Clock::time_point now,
    const std::function<std::optional<std::string>(std::uint32_t pid)>& read_image) {
  // The kept names are updated where they lie, so that a walk at rest allocates no more than its
  // answer; what this walk did not list is forgotten at its end.
  const std::uint64_t walk = ++walks_;
  std::vector<ProcessEntry> out;
  out.reserve(listed.size());
  for (const ListedProcess& process : listed) {
    auto [at, added] = known_.try_emplace(process.pid);
    Known& entry = at->second;
    const bool same = !added && process.identity != 0 && entry.identity == process.identity;
    if (!same)
      entry = Known{.identity = process.identity, .image = {}, .first_seen = now, .read_at = now};
    const bool settled = now - entry.first_seen >= kYoung && now - entry.read_at < kRefresh;
    if (!same || !settled) {
      auto image = read_image(process.pid);
      if (!image) {
        entry.walk = 0;  // ended: forgotten below
        continue;
      }
      entry.image = std::move(*image);
      entry.read_at = now;
    }
    entry.walk = walk;
    out.push_back({process.pid, entry.image});
  }
  std::erase_if(known_, [walk](const auto& kept) { return kept.second.walk != walk; });
  return out;
}

}  // namespace kovra::platform
