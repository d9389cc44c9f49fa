#pragma once

// The instance documents' area of the coordinator state.

#include "core/catalog/instance_documents.h"
#include "core/snapshot/community.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kovra::runtime {

struct ShowcaseTarget {
  std::string instance_id;
  std::string showcase_key;
  std::string world_url;
  std::string status_url;
  bool operator==(const ShowcaseTarget&) const = default;
};

struct AdmissionTarget {
  std::string instance_id;
  std::string admission_url;
  bool operator==(const AdmissionTarget&) const = default;
};

// The selected server's instance documents: what the weather and admission loops read last.
struct InstanceDocsState {
  bool weather_round_held = false;  // as news_round_held, for the weather loop
  std::optional<ShowcaseTarget> weather_target;
  std::optional<AdmissionTarget> admission_target;
  // The weather as taken: unset while weather_published is absent; then none or a weather, with
  // the publishedAt of the world document it came from (0 when none came from a document).
  std::optional<core::Weather> weather_record;
  std::optional<std::uint64_t> weather_published;
  std::optional<core::StatusReading> status_record;  // absent: unset
  std::optional<core::AdmissionReading> admission_record;
  // The last line each document's loop logged, so a line repeats only after it changed.
  std::optional<std::string> weather_line;
  std::optional<std::string> status_line;
  std::optional<std::string> admission_line;
};

}  // namespace kovra::runtime
