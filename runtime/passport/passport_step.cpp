/*
 * Decides whether a server's passport is accepted and keeps it when it is new. The recorded
 * revision is copied out first, then the files are read, and a candidate is chosen: a hand-placed
 * or freshly fetched document goes before the stored one. The candidate is checked against the
 * recorded revision and, if the file or the revision changed, committed before it is reported as
 * accepted. With a passport address, the step also starts a fetch that is due but does not wait
 * for it; a later evaluation picks up the result as pending.
 */
#include "runtime/passport/passport_step.h"

#include "core/catalog/pointer.h"
#include "platform/storage/data_dir.h"
#include "runtime/coordinator/coordinator_ops.h"
#include "runtime/coordinator/documents/catalog_commit.h"
#include "runtime/coordinator/state/readiness_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/ops/document_jobs.h"
#include "runtime/ops/steam_reads.h"
#include "runtime/passport/passport_fetch_start.h"

#include <fmt/format.h>
#include <asio/this_coro.hpp>

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace kovra::runtime {

namespace {

using core::DocumentError;
using platform::SignedFile;

// A refusal carries no accepted passport, so the second member stays empty.
PassportStep rejected(DocumentError error) {
  return PassportStep{core::PassportState{core::PassportState::Rejected{std::move(error)}},
                      std::nullopt};
}

core::PassportContext check_context(const core::Server& server,
                                    std::optional<std::uint64_t> recorded) {
  return core::PassportContext{.server_id = server.id,
                               .passport_key = server.passport_key.value_or(""),
                               .min_revision = server.min_passport_revision,
                               .accepted_revision = recorded};
}

// The fetch state of a server with a passport address; a fetch that is due starts here.
PassportStatusView check_passport_status(const PassportPort& port, const asio::any_io_executor& ex,
                                         const core::Server& server,
                                         std::optional<std::uint64_t> recorded,
                                         bool stored_acceptable) {
  // Both optionals are dereferenced untested: the caller must have made sure that the server has
  // an address and a key.
  PassportCheck check = port.check_passport(server, *server.passport_url, *server.passport_key,
                                            recorded, stored_acceptable);
  if (check.fetch) {
    PassportFetchRequest& fetch = *check.fetch;
    start_passport_fetch(port, ex, std::move(fetch.server), std::move(fetch.passport_url),
                         std::move(fetch.passport_key), fetch.accepted_revision,
                         fetch.stored_accepted, fetch.fetch_serial);
  }
  // The move is explicit because a member of a local is not moved by a plain return.
  return std::move(check.view);
}

// A new signature over the same body counts as a difference too, so the stored pair is replaced as
// a whole.
bool differs(const std::optional<SignedFile>& stored, const SignedFile& candidate) {
  return !stored || stored->body != candidate.body || stored->sig != candidate.sig;
}

}  // namespace

asio::awaitable<PassportStep> evaluate_passport(PassportPort port, core::Server server) {
  if (!server.passport_key) {
    co_return PassportStep{core::PassportState{core::PassportState::None{}}, std::nullopt};
  }
  struct Recorded {
    std::optional<std::uint64_t> revision;
    std::optional<std::string> unavailable;
  };
  // The values are copied out because the awaits below run outside with_areas, where the list may
  // change.
  const Recorded recorded = port.with_areas([&](const PassportAreas& areas) {
    const auto& list = areas.server_list;
    const auto found = list.revisions.passports.find(server.id);
    return Recorded{
        found == list.revisions.passports.end() ? std::nullopt : std::optional(found->second),
        list.revisions_unavailable};
  });
  // Without the recorded revisions an older passport could not be told from a current one, so
  // nothing is accepted.
  if (recorded.unavailable) {
    co_return rejected(DocumentError::StateUnavailable{*recorded.unavailable});
  }

  const bool has_url = server.passport_url.has_value();
  auto reading = port.read_passports(server.id, has_url);
  OpResult<PassportPair> pair = co_await std::move(reading);
  if (!pair) {
    co_return rejected(DocumentError::Missing{});
  }

  const auto context = check_context(server, recorded.revision);
  std::optional<SignedFile> fresh;
  std::optional<DocumentError> last_error;
  bool outdated = false;
  if (!has_url) {
    if (!pair->hand_placed) {
      co_return rejected(DocumentError::Unreadable{pair->hand_placed.error()});
    }
    fresh = *pair->hand_placed;
  } else {
    // False if the stored file could not be read, is absent or does not pass. The fetch then does
    // not skip a pointer to the recorded revision and can replace the copy.
    const bool stored_acceptable =
        pair->stored && *pair->stored && port.accept_passport(**pair->stored, context).has_value();
    const auto ex = co_await asio::this_coro::executor;
    PassportStatusView view =
        check_passport_status(port, ex, server, recorded.revision, stored_acceptable);
    const auto note = current_newer_format_note(view.newer_format, recorded.revision.has_value(),
                                                recorded.revision.value_or(0));
    // A note below the recorded revision is history: a readable passport replaced it since.
    if (note) {
      // This refusal comes before a candidate is chosen, so it holds even if the stored passport
      // would pass.
      co_return rejected(DocumentError::UnknownSchema{note->first});
    }
    outdated = view.stale;
    last_error = view.last_error;
    if (view.pending_result && view.pending_result->documents) {
      const PassportDocuments& documents = *view.pending_result->documents;
      fresh = SignedFile{documents.passport, documents.signature};
    }
  }

  std::optional<SignedFile> stored;
  // A stored file that cannot be read matters only without a fresh one; otherwise stored stays
  // empty, which differs() treats as changed, and the fresh document is written.
  if (!pair->stored) {
    if (!fresh) {
      co_return rejected(DocumentError::Unreadable{pair->stored.error()});
    }
  } else {
    stored = *pair->stored;
  }

  // Both sides are lvalues of one type, so this binds to fresh or stored without a copy; neither
  // may be changed while candidate is in use.
  const std::optional<SignedFile>& candidate = fresh ? fresh : stored;
  if (!candidate) {
    // The most specific reason wins: the last refusal of a fetched document, then NotFetched if
    // the last fetch failed, then Missing.
    if (last_error) {
      co_return rejected(*last_error);
    }
    co_return rejected(outdated ? DocumentError{DocumentError::NotFetched{}}
                                : DocumentError{DocumentError::Missing{}});
  }
  auto accepted = port.accept_passport(*candidate, context);
  if (!accepted) {
    co_return rejected(std::move(accepted.error()));
  }

  const bool changed = fresh && differs(stored, *fresh);
  // An empty recorded revision differs from any number. If the stored file is unchanged but
  // nothing is recorded, the commit runs with store false and a revision to record; with 4
  // recorded, 4 accepted and the same file, there is no commit.
  if (changed || recorded.revision != accepted->revision) {
    PassportCommit commit{.server_id = server.id,
                          .passport_key = *server.passport_key,
                          .passport_url = server.passport_url,
                          .min_passport_revision = server.min_passport_revision,
                          .revision = accepted->revision,
                          .store = changed,
                          .document = *candidate};
    auto committing = port.commit_passport(std::move(commit));
    std::expected<void, DocumentError> kept = co_await std::move(committing);
    // A passport that passed the check is still refused if it could not be kept, so Accepted is
    // not reported for a failed commit. For a fetched document the next check is postponed as
    // well.
    if (!kept) {
      if (has_url && fresh) {
        port.postpone_passport_check(server.id, *server.passport_url, *server.passport_key,
                                     server.min_passport_revision);
      }
      co_return rejected(std::move(kept.error()));
    }
    if (changed) {
      port.log_line(
          fmt::format("passport {}: accepted revision {}", server.id, accepted->revision));
    }
  }

  core::PassportState state{core::PassportState::Accepted{
      .revision = accepted->revision, .build = accepted->build, .outdated = has_url && outdated}};
  // The accepted passport goes along with the state, so the caller need not parse the document
  // again.
  co_return PassportStep{std::move(state), std::move(*accepted)};
}

}  // namespace kovra::runtime
