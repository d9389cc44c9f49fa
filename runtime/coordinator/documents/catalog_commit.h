#pragma once

// The trust in signed documents that the data directory carries: keeping a downloaded catalog when
// it is new, and committing accepted catalog and passport revisions to the rollback guard
// ("state/revisions.json") and the state. Every job here blocks and runs on the blocking pool (or
// in creation, before any task); they report outcomes as values and neither log nor publish.

#include "core/catalog/pointer.h"
#include "core/records/state_files.h"
#include "core/snapshot/errors.h"
#include "platform/base/error.h"
#include "platform/context/context.h"
#include "platform/storage/data_dir.h"
#include "runtime/coordinator/state/status_records.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kovra::runtime {

class Coordinator;

// "catalog.json" with its ".sig": none when the body is missing.
[[nodiscard]] std::expected<std::optional<platform::SignedFile>, platform::PlatformError>
read_stored_catalog(const std::filesystem::path& data_dir);

[[nodiscard]] core::SignedBody signed_body_of(const platform::SignedFile& file);

// The accepted revisions as the state holds them, and why "state/revisions.json" could not be read
// at start (then no revision may be committed: the guard on disk is unknown).
struct RevisionsCopy {
  core::Revisions revisions;
  std::optional<std::string> unavailable;
};

// Takes the state lock.
[[nodiscard]] RevisionsCopy copy_revisions(Coordinator& coordinator);

// Commits `revision`, accepted from the stored catalog, as the accepted catalog revision. `before`
// is what the acceptance was judged against: the same revision is not written again. Refused with
// STATE_UNAVAILABLE while the guard on disk is unknown or when it cannot be written, and with
// ROLLBACK when another run has accepted a higher revision meanwhile. Takes revisions_lock; the
// caller holds documents_lock.
[[nodiscard]] std::expected<void, core::DocumentError> commit_catalog_revision(
    Coordinator& coordinator, const RevisionsCopy& before, std::uint64_t revision);

// What became of a downloaded catalog.
struct CatalogStored {
  std::uint64_t revision = 0;
  bool operator==(const CatalogStored&) const = default;
};
// Nothing written: the stored catalog itself, or not newer than it or than the accepted revision.
struct CatalogUnchanged {
  bool operator==(const CatalogUnchanged&) const = default;
};
using CatalogStoreResult = std::variant<CatalogStored, CatalogUnchanged, PassportFetchStatus>;

// Judges the downloaded catalog against the stored one and the accepted revision and writes it as
// "catalog.json" when it is a new catalog to keep. The state is not changed: the revision is
// committed when the server list is loaded from the stored files. Takes documents_lock.
[[nodiscard]] CatalogStoreResult store_catalog_job(Coordinator& coordinator,
                                                   const platform::PlatformContext& context,
                                                   const platform::SignedFile& download);

// Commits a server's accepted passport revision: refused as ROLLBACK below the revision accepted
// before, and with STATE_UNAVAILABLE (nothing written) while the guard on disk is unknown; writes
// the passport to "state/passports" when `store` is set, then the revisions file, then the state.
// A failed write is STATE_UNAVAILABLE with its text. Takes revisions_lock; the caller holds
// documents_lock.
[[nodiscard]] std::expected<void, core::DocumentError> commit_passport_revision_job(
    Coordinator& coordinator, std::string_view server_id, std::uint64_t revision, bool store,
    const platform::PlatformContext& context, const platform::SignedFile& passport);

}  // namespace kovra::runtime
