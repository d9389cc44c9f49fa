/*
 * Fetches a passport in two rounds, first the pointer, then the document and its signature
 * together, and turns what happened into one PassportFetchOutcome. A status in the outcome means
 * trouble; no status means the check succeeded, with documents if there is something new.
 * fetch_passport runs the fetch and then files the outcome in the server's entry under the serial
 * it was started with, so a superseded fetch changes nothing. The entry is shared state and is
 * touched here only inside with_areas; logging and waking come after that.
 */
#include "runtime/passport/passport_fetch.h"

#include "core/catalog/passport.h"
#include "runtime/async/waits.h"
#include "runtime/coordinator/state/server_list_state.h"

#include <fmt/format.h>

#include <utility>
#include <variant>

namespace kovra::runtime {

namespace {

using Document = std::expected<OptionalDocument, std::string>;

PassportFetchOutcome status_outcome(PassportFetchStatus status) {
  return {std::move(status), std::nullopt, 0};
}

PassportFetchOutcome passport_fetch_failed(std::string text) {
  return status_outcome({PassportFetchStatus::FetchFailed{std::move(text)}});
}

// Neither status nor documents: update_passport_status reads this as a successful check, which
// ends staleness and schedules the next check by passport_grace instead of passport_retry.
PassportFetchOutcome nothing_new() {
  return {};
}

// The pointer and the passport stand alone (owned address, no reference into the caller).
asio::awaitable<Document> fetch_owned(PassportPort port, std::string url, std::uint64_t limit) {
  auto fetching = port.fetch_document(url, limit);
  Document got = co_await std::move(fetching);
  co_return got;
}

}  // namespace

namespace {

// What the pointer says: an outcome already, or the passport of a revision to fetch.
struct PassportToFetch {
  core::PassportUrls urls;
  std::uint64_t revision = 0;
};
using PointerStep = std::variant<PassportFetchOutcome, PassportToFetch>;

// The order of the revision tests decides the answer. With revision 7 accepted, a pointer to 5 is
// nothing new even if the minimum is 6, because an older pointer is no news. With nothing
// accepted, the same pointer is refused as BelowMinimum{6, 5}.
PointerStep read_pointer_step(const Document& pointer, const core::Server& server,
                              std::string_view pointer_url, std::optional<std::uint64_t> accepted,
                              bool accepted_kept) {
  if (!pointer) {
    return passport_fetch_failed(pointer.error());
  }
  // A document has two layers: the outer one holds a fetch error, the inner one is empty when the
  // fetch worked but found no file. Both end as FetchFailed, with different texts.
  if (!*pointer) {
    return passport_fetch_failed(std::string(kNoPointerText));
  }
  const auto read = core::read_passport_pointer(**pointer);
  if (!read) {
    return status_outcome(passport_fetch_status("pointer", read.error()));
  }
  const std::uint64_t revision = read->revision;
  if (accepted && revision < *accepted) {
    return nothing_new();
  }
  if (revision < server.min_passport_revision) {
    return status_outcome({PassportFetchStatus::Rejected{
        core::DocumentError::BelowMinimum{server.min_passport_revision, revision}, "pointer"}});
  }
  // The accepted revision is fetched again when its stored copy did not pass: with accepted 7 and
  // accepted_kept false, a pointer to 7 goes on to the fetch.
  if (accepted && revision == *accepted && accepted_kept) {
    return nothing_new();
  }
  auto urls = core::passport_urls(pointer_url, revision);
  if (!urls) {
    return status_outcome(passport_fetch_status("pointer", urls.error()));
  }
  return PassportToFetch{std::move(*urls), revision};
}

// Fetch errors are tested first, then absence, then the content, so the dereferences further down
// are valid. If both fetches failed, only the passport's error is reported. The label, such as
// "passport-7" for revision 7, tells these reports from those about the pointer.
PassportFetchOutcome check_fetched(const Document& passport, const Document& signature,
                                   const core::Server& server, std::string_view passport_key,
                                   std::optional<std::uint64_t> accepted, std::uint64_t revision) {
  const std::string label = fmt::format("passport-{}", revision);
  if (!passport) {
    return passport_fetch_failed(fmt::format("{}: {}", label, passport.error()));
  }
  if (!signature) {
    return passport_fetch_failed(fmt::format("{}: {}", label, signature.error()));
  }
  if (!*passport || !*signature) {
    return passport_fetch_failed(fmt::format("{}: {}", label, kNotOnCdnText));
  }
  const core::PassportContext context{server.id, std::string(passport_key),
                                      server.min_passport_revision, accepted};
  // The body views the signature's text, so the signature must outlive the check.
  const core::SignedBody body{**passport, std::string_view(**signature)};
  const auto checked = core::check_passport_head(body, context, revision);
  if (!checked) {
    // An unknown schema gets a status of its own, because the entry keeps it as a note with its
    // revision, while other refusals are kept as last_error.
    if (const auto* unknown =
            std::get_if<core::DocumentError::UnknownSchema>(&checked.error().value)) {
      return status_outcome({PassportFetchStatus::PassportNewerFormat{revision, unknown->schema}});
    }
    return status_outcome({PassportFetchStatus::Rejected{checked.error(), label}});
  }
  // The parsed passport is not kept: the readiness evaluation checks the documents again.
  return {std::nullopt, PassportDocuments{**passport, **signature}, revision};
}

}  // namespace

asio::awaitable<PassportFetchOutcome> fetch_passport_outcome(PassportPort port, core::Server server,
                                                             std::string pointer_url,
                                                             std::string passport_key,
                                                             std::optional<std::uint64_t> accepted,
                                                             bool accepted_kept) {
  auto pointer_fetch = fetch_owned(port, pointer_url, kPointerBodyLimit);
  const Document pointer = co_await std::move(pointer_fetch);
  PointerStep step = read_pointer_step(pointer, server, pointer_url, accepted, accepted_kept);
  if (auto* done = std::get_if<PassportFetchOutcome>(&step)) {
    PassportFetchOutcome outcome = std::move(*done);
    co_return outcome;
  }
  // This reference points into step, which stays in the coroutine frame unchanged, so it is still
  // valid after the await below.
  const auto& wanted = std::get<PassportToFetch>(step);
  auto passport_fetch = fetch_owned(port, wanted.urls.passport, kPassportBodyLimit);
  auto signature_fetch = fetch_owned(port, wanted.urls.signature, kSignatureBodyLimit);
  // The two files are awaited as a pair, since check_fetched needs both to judge either.
  auto both = async::join_pair(std::move(passport_fetch), std::move(signature_fetch));
  const std::pair<Document, Document> fetched = co_await std::move(both);
  PassportFetchOutcome outcome =
      check_fetched(fetched.first, fetched.second, server, passport_key, accepted, wanted.revision);
  co_return outcome;
}

std::optional<PassportStatusUpdate> update_passport_status(
    std::map<std::string, PassportStatusEntry>& entries, std::string_view server_id,
    std::uint64_t fetch_seq, const PassportFetchOutcome& outcome, async::Clock::time_point now,
    const CoordinatorConfig& config) {
  const auto found = entries.find(std::string(server_id));
  // The serial ties an outcome to the fetch the entry waits for: if the entry is at 4, the outcome
  // of fetch 3 is ignored, and fetch_running stays set for fetch 4.
  if (found == entries.end() || found->second.fetch_serial != fetch_seq) {
    return std::nullopt;
  }
  PassportStatusEntry& entry = found->second;
  entry.fetch_running = false;
  PassportStatusUpdate update;

  if (outcome.status) {
    const PassportFetchStatus& status = *outcome.status;
    const bool was_stale = entry.stale;
    // The earlier values are copied before the entry changes, so that the comparison below can
    // tell a repeated refusal from a new one.
    const auto old_newer = entry.newer_format;
    const auto old_error = entry.last_error;
    entry.stale = true;
    // A status that is neither of these two, such as FetchFailed, leaves last_error and the note
    // as they were. In this whole branch pending_result is untouched, so documents fetched earlier
    // can still be used.
    if (const auto* rejected = std::get_if<PassportFetchStatus::Rejected>(&status.value)) {
      entry.last_error = rejected->error;
    } else if (const auto* newer =
                   std::get_if<PassportFetchStatus::PassportNewerFormat>(&status.value)) {
      // A note of a higher revision stays; an equal one is replaced.
      if (!entry.newer_format || entry.newer_format->second <= newer->revision) {
        entry.newer_format = NewerFormatNote{newer->schema, newer->revision};
      }
      entry.last_error.reset();
    }
    entry.next_check = async::saturating_add(now, config.passport_retry);
    // Only staleness, the note and last_error count as news. A first FetchFailed on an entry that
    // was not stale is logged; a second one changes none of the three and stays silent, though the
    // retry time has moved.
    if (was_stale && entry.newer_format == old_newer && entry.last_error == old_error) {
      return update;
    }
    update.message = "not fetched from the CDN: " + display_text(status);
    update.readiness_wake = true;
    return update;
  }

  const bool was_stale = entry.stale;
  entry.stale = false;
  bool newer_cleared = false;
  // Only a fetched passport above the noted revision clears the note: with a note for 8, documents
  // of revision 9 clear it and those of 8 do not. A result without documents never does.
  if (outcome.documents && entry.newer_format && outcome.revision > entry.newer_format->second) {
    entry.newer_format.reset();
    newer_cleared = true;
  }
  entry.last_error.reset();
  entry.next_check = async::saturating_add(now, config.passport_grace);
  // Documents still waiting are dropped: these are newer, or there is nothing new.
  entry.pending_result.reset();
  if (outcome.documents) {
    entry.pending_result = PassportFetchOutcome{std::nullopt, outcome.documents, outcome.revision};
  }
  if (newer_cleared) {
    update.message = "fetched from the CDN again";
  }
  // Readiness depends on the documents, the note and the stale flag, so a change in one of them
  // wakes it. A plain "nothing new" on an entry that was already current does not.
  update.readiness_wake = outcome.documents.has_value() || newer_cleared || was_stale;
  return update;
}

void file_passport_outcome(const PassportPort& port, std::string_view server_id,
                           std::uint64_t fetch_seq, const PassportFetchOutcome& outcome) {
  // The update is worked out inside with_areas and returned by value, so the log line and the wake
  // need no access to the areas.
  const auto now = port.clock().now();
  const auto update = port.with_areas([&](const PassportAreas& areas) {
    return update_passport_status(areas.server_list.passport_statuses, server_id, fetch_seq,
                                  outcome, now, port.config());
  });
  if (!update) {
    return;
  }
  if (update->message) {
    port.log_line(fmt::format("passport {}: {}", server_id, *update->message));
  }
  if (update->readiness_wake) {
    port.wake_readiness();
  }
}

asio::awaitable<void> fetch_passport(PassportPort port, core::Server server,
                                     std::string pointer_url, std::string passport_key,
                                     std::optional<std::uint64_t> accepted, bool accepted_kept,
                                     std::uint64_t fetch_seq) {
  // The id is copied first because server is moved into the fetch, and filing needs the id
  // afterwards.
  const std::string server_id = server.id;
  auto fetching = fetch_passport_outcome(port, std::move(server), std::move(pointer_url),
                                         std::move(passport_key), accepted, accepted_kept);
  // If this throws, nothing is filed, and the entry's running mark is left to the undo given when
  // the task was spawned.
  const PassportFetchOutcome outcome = co_await std::move(fetching);
  file_passport_outcome(port, server_id, fetch_seq, outcome);
}

}  // namespace kovra::runtime
