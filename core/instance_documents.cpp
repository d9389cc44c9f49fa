/*
 * Names the documents kept for an instance and decides whether a status reading still gives a
 * usable restart time.
 */
#include "core/instance_documents.h"

#include "core/signed.h"

namespace kovra::core {
namespace {

constexpr std::uint64_t kFreshWindowSecs = 900;

}  // namespace

std::optional<std::string> world_document_path(std::string_view instance) {
  return instance_document_path(instance, "world.json");
}

std::optional<std::string> status_document_path(std::string_view instance) {
  return instance_document_path(instance, "status.json");
}

std::optional<std::string> admission_document_path(std::string_view instance) {
  return instance_document_path(instance, "admission.json");
}

std::optional<std::uint64_t> fresh_within_window(const StatusReading& reading, std::uint64_t now) {
  if (!reading.next_restart_at) return std::nullopt;
  // The smaller time is subtracted from the larger because an unsigned difference would wrap when
  // the observation lies ahead of now.
  const std::uint64_t age = now >= reading.observed_at ? now - reading.observed_at : reading.observed_at - now;
  if (age > kFreshWindowSecs) return std::nullopt;
  const std::uint64_t at = *reading.next_restart_at;
  // A restart due exactly at now no longer counts as ahead.
  if (at > now && at > reading.observed_at) return at;
  return std::nullopt;
}

}  // namespace kovra::core
