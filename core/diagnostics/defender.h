#pragma once

// Windows Defender's operational records: the files a threat event names (1116 detected, 1117
// acted on) and the program that controlled folder access blocked (1123).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/snapshot/tagged.h"

namespace kovra::core {

struct DefenderEvent {
  struct Threat {
    std::vector<std::string> paths;  // never empty
    bool operator==(const Threat&) const = default;
  };
  struct Blocked {
    std::string process;  // the blocked program's path as the event writes it
    bool operator==(const Blocked&) const = default;
  };

  using Case = std::variant<Threat, Blocked>;
  Case value;

  DefenderEvent() = default;
  template <CaseOf<Case> C>
  DefenderEvent(C&& c) : value(std::forward<C>(c)) {}

  bool operator==(const DefenderEvent&) const = default;
};

// The number in the record's EventID element (attributes allowed); none when it is missing or
// not a plain decimal.
[[nodiscard]] std::optional<std::uint32_t> event_id_of(std::string_view xml);

// What one record reports; none for other events and for records without the data they need.
[[nodiscard]] std::optional<DefenderEvent> read_defender_events(std::string_view xml);

}  // namespace kovra::core
