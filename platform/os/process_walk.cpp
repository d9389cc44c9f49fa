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
  std::unordered_map<std::uint32_t, Known> kept;
  kept.reserve(listed.size());
  std::vector<ProcessEntry> out;
  out.reserve(listed.size());
  for (const ListedProcess& process : listed) {
    auto node = known_.extract(process.pid);
    const bool same =
        !node.empty() && process.identity != 0 && node.mapped().identity == process.identity;
    Known entry =
        same ? std::move(node.mapped())
             : Known{.identity = process.identity, .image = {}, .first_seen = now, .read_at = now};
    const bool settled = now - entry.first_seen >= kYoung && now - entry.read_at < kRefresh;
    if (!same || !settled) {
      auto image = read_image(process.pid);
      if (!image) {
        continue;
      }
      entry.image = std::move(*image);
      entry.read_at = now;
    }
    out.push_back({process.pid, entry.image});
    kept.insert_or_assign(process.pid, std::move(entry));
  }
  known_ = std::move(kept);
  return out;
}

}  // namespace kovra::platform
