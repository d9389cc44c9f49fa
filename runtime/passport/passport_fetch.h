#pragma once

// Fetching a server's signed passport from the data host: its pointer names the current revision,
// the passport and its signature lie beside the pointer. The fetch only reports what it found; the
// readiness evaluation accepts and keeps passports. The report is filed in the server's passport
// entry, which decides when to fetch again and whether the result is worth a log line.

#include "core/records/user_config.h"
#include "runtime/coordinator/state/status_records.h"
#include "runtime/passport/passport_port.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::runtime {

inline constexpr std::string_view kNoPointerText = "no pointer on the CDN";
inline constexpr std::string_view kNotOnCdnText = "not on the CDN";

// The pointer and, when there is something new, the passport with its signature. `accepted` is the
// accepted revision; `accepted_kept` says the stored passport of that revision was accepted again,
// so it need not be fetched.
[[nodiscard]] asio::awaitable<PassportFetchOutcome> fetch_passport_outcome(
    PassportPort port, core::Server server, std::string pointer_url, std::string passport_key,
    std::optional<std::uint64_t> accepted, bool accepted_kept);

// What filing a fetch's outcome asks of the caller.
struct PassportStatusUpdate {
  bool readiness_wake = false;
  std::optional<std::string> message;  // for "passport <server>: <message>"
  bool operator==(const PassportStatusUpdate&) const = default;
};

// Files the outcome in the server's entry; none when there is no entry or it waits for another
// fetch. A run of the same refusal is reported once.
[[nodiscard]] std::optional<PassportStatusUpdate> update_passport_status(
    std::map<std::string, PassportStatusEntry>& entries, std::string_view server_id,
    std::uint64_t fetch_seq, const PassportFetchOutcome& outcome, async::Clock::time_point now,
    const CoordinatorConfig& config);

// Under the state lock: files the outcome; then logs its message and wakes the readiness loop as
// it asks.
void file_passport_outcome(const PassportPort& port, std::string_view server_id,
                           std::uint64_t fetch_seq, const PassportFetchOutcome& outcome);

// The task: fetches and hands the outcome over.
[[nodiscard]] asio::awaitable<void> fetch_passport(PassportPort port, core::Server server,
                                                   std::string pointer_url,
                                                   std::string passport_key,
                                                   std::optional<std::uint64_t> accepted,
                                                   bool accepted_kept, std::uint64_t fetch_seq);

}  // namespace kovra::runtime
